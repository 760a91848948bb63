// The streamed logs of a debug-data package: the logs of drives built on the
// partner vendor's controller (Solvarin) and those of the Drevik family.
// Both are read in 4096-byte pieces at offset 0, one piece after another,
// through one buffer; a piece that opens with DEADBEEFh (little-endian) marks
// the end of a log and is never written.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// The end mark of a streamed log.
constexpr unsigned int kStreamedLogEndMark = 0xDEADBEEFu;
// Bytes of one piece of a streamed log.
constexpr int kStreamedLogPieceBytes = 4096;

// Appends log nLog, piece by piece up to its end mark, to
// <strOutputDir>/<strFileName> (made at the first piece; none when the first
// piece is the end mark). A log that never ends is cut after
// qpxconfig::kDrevikLogMaxReads pieces with a WARNING. 0, the status of a
// failed read (the pieces so far stay) or 8 for a file failure.
QPX_STATUS GetDrevikLog(PDRIVE_INFO pDrive, const char* strOutputDir, unsigned int nLog,
                        const char* strFileName);
// GetDrevikLog with uiMaxReads pieces as the cap.
QPX_STATUS AppendStreamedLog(PDRIVE_INFO pDrive, const char* strOutputDir, unsigned int nLog,
                             const char* strFileName, unsigned int uiMaxReads);
// Each row of the Drevik table (FBh, FDh, F6h-FAh, FCh, FEh, FFh) to its
// nvmelog_<XX>.bin; a failed log is logged and the next one read.
void GetDrevikLogs(PDRIVE_INFO pDrive, const char* strOutputDir);

// The partner readers: each writes its log to <strOutputDir>/nvmelog_<XX>.bin.
// 18 for a drive that is not an NVMe drive of the partner's models, else 0,
// 16, 8 or the status of a failed read.
QPX_STATUS GetTrimValueSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);           // F7h
QPX_STATUS GetChunkInfoLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);        // F9h
QPX_STATUS GetBackgroundScanLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);   // FAh
QPX_STATUS FirmwareErrorStatsLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);  // FBh
QPX_STATUS GrownBadBlockLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);       // FCh
QPX_STATUS EventLogHistorySolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);        // FDh
QPX_STATUS LastEventLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);           // FEh
QPX_STATUS FlashInfoLogSolvarin(PDRIVE_INFO pDrive, const char* strOutputDir);           // FFh
// The eight readers in that order; each failure is logged and the next one
// runs.
void GetSolvarinLogs(PDRIVE_INFO pDrive, const char* strOutputDir);

// Reads and discards pieces of log nLogID until one opens with the end mark
// or llMaxSize bytes are used up (both 0); the status of a failed read.
QPX_STATUS ResetSolvarinLog(PDRIVE_INFO pDrive, int nLogID, long long llMaxSize);
