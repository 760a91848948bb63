// Pieces shared by the namespace command's operations: formatted lines
// through the run's printer, the closing status block, and the namespace
// rows of the drive record.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Formats into a 1,024-byte buffer (longer text is cut) and prints it with
// the run's suppress flag and output file.
void PrintNamespaceText(const char* strFormat, ...) __attribute__((format(printf, 1, 2)));

// The status block of nStatus with strSuccess (status 0) or strFailure;
// answers nStatus.
QPX_STATUS FinishNamespaceOperation(int nStatus, const char* strName, const char* strSuccess, const char* strFailure);

// The namespace records in use (at most the 256 the record holds).
int NamespaceRows(const DRIVE_INFO* pDrive);
