// Helpers shared by the drive-setting operations of the manage command.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Prints the status block of gpQuveraDrive: strSuccess when eStatus is 0,
// else strFailure; returns eStatus.
QPX_STATUS ReportManageResult(QPX_STATUS eStatus, const char* strSuccess, const char* strFailure);
// The same for pDrive.
QPX_STATUS ReportDriveResult(const DRIVE_INFO* pDrive, QPX_STATUS eStatus, const char* strSuccess,
                             const char* strFailure);

// The line of a command the drive does not take.
extern const char kNotSupportedForDrive[];

// Prints kNotSupportedForDrive (no status block) and answers
// QPX_STATUS_COMMAND_NOT_SUPPORTED.
QPX_STATUS ReportNotSupportedForDrive();

// True for an NVMe drive on a driver that passes neither Set Features nor
// namespace formatting and creation (the Windows 10 inbox and the Intel RST
// drivers).
bool IsLimitedHostDriver(const DRIVE_INFO* pDrive);

// True when -r is set or the user answers yes to AreYouSurePrompt.
bool ManageUserConfirms();
