// The drive operations of the erase and format commands: each prints its
// progress text, runs the drive API call with the progress dots and prints
// its result.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// ATA security erase with the password; result text by status.
QPX_STATUS PerformSecureErase(char* strPassword, PDRIVE_INFO pDrive);

// TCG PSID revert; refused (18) for a drive in security lock.
QPX_STATUS PerformPSIDRevert(PDRIVE_INFO pDrive, char* strPSID);

// Sanitize block erase, crypto scramble, overwrite (and the operations no
// command line selects): namespace or boot checks, progress text, the erase
// and, on NVMe, the sanitize's end; then the result text.
QPX_STATUS FormatDrive(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);

// The erase of FormatDrive through the drive API by interface; prints its
// failure line and returns the API status.
QPX_STATUS ORBXFormatDrive(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);

// Dataset management deallocation of the ranges of the record's file, after
// the namespace checks; the caller prints the result.
QPX_STATUS DataSetMgmtDeallocate(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);

// The namespace checks of an NVMe drive before its media is changed: every
// valid namespace with a host device must be unmounted (all are checked
// before any path is freed), then its host path is freed. Prints and logs
// the first failure and returns its status.
QPX_STATUS CheckNamespacesFree(PDRIVE_INFO pDrive);
