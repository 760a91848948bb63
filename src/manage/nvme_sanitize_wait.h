// Following an NVMe sanitize to its end through the Sanitize Status log
// (81h): the drive works in the background after the command completes.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"
#include "record/nvme_layouts.h"

// The poll's status for a log read: 32 (still in progress) while SSTAT bits
// 2-0 are 2; 0 for 1 (completed) and 4 (completed without deallocation);
// 24 for 3 (failed), 0 (never sanitized) and any other value.
QPX_STATUS SanitizeLogResult(const NVME_SANITIZE_LOG& log);

// How long the poll waits, in seconds: twice the drive's estimate for the
// operation (ETBE block erase, ETCE crypto erase, ETFO overwrite) plus ten
// minutes, or the SATA sanitize bound when the drive gives none (0 or
// FFFFFFFFh).
unsigned int SanitizePollBoundSeconds(const NVME_SANITIZE_LOG& log, FORMATOPTIONS eOption);

// Reads log 81h every 5 seconds until the sanitize is no longer in progress
// or the bound has passed: SanitizeLogResult's status at the end (32 past
// the bound, with its line printed), or the read's failure.
QPX_STATUS WaitForNvmeSanitizeEnd(PDRIVE_INFO pDrive, FORMATOPTIONS eOption);
