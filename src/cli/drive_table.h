// The run's drive table: every drive of the host, or the one -n drive.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"

// Builds the table into gpAllQuveraDrives (all drives, or the -n drive when
// bIsDriveNameSet), points gpQuveraDrive at the named or the first drive,
// sets the drive-type flags and nDriveIndex (the row count). Every failure
// prints its block (or JSON error with bIsJSONConsoleSet) and answers its
// status; the run then ends without a command. bSkipNamespaceCheck (the
// test mode) lets a -n name of an NVMe namespace or partition through.
QPX_STATUS BuildDriveTable(PCOMMONVARIABLES pRecord, bool bSkipNamespaceCheck);

// Reports the rows whose NVMe driver is missing (28) or disabled (57): a
// status block each, or in JSON mode numbered "Error_<n>" members printed
// together. A listing of PCIe details or firmware slots cannot be given
// without the driver: it ends at the first missing driver with that status
// (28); otherwise the answer is 0.
QPX_STATUS ReportDriverFailures(const COMMONVARIABLES* pRecord, const struct _ALL_DRIVE_INFO* pTable);

// Marks the NVMe rows of the models that keep a controller-initiated
// telemetry record (a panic dump) when that record holds data.
void MarkPanicDumpDrives();

// A run over every drive whose table has no row for some drives found:
// says so once ("70 drives were found, only 64 are listed" on the console,
// or as a JSON error with bJson) and answers true, also when it has been
// said. False, saying nothing, when every drive has its row and in a
// one-drive run. A command over the whole table calls it before its final
// status block and counts the drives left out as a failure.
bool SayDrivesLeftOut(bool bJson);

// The run's status after its command: when the table left drives out and
// the command has not said so, says it here, as a status block of 4
// (Insufficient Buffer) in place of a success, else beside the command's
// own failure, whose status stands.
QPX_STATUS SettleDrivesLeftOut(QPX_STATUS eStatus, bool bJson);

// Frees the table and clears gpAllQuveraDrives and gpQuveraDrive.
void FreeDriveTable();
