// The firmware revision listing (-F without an operation): one row per drive
// of the run, NVMe drives with the revision of their active slot.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/command_statuses.h"
#include "manage/firmware_command.h"
#include "manage/firmware_slot_log.h"
#include "record/drive_info.h"

namespace {

const char kListingFailed[] = "Getting the firmware version is failed";
constexpr int kMinimumNameWidth = 14;
constexpr int kRevisionGap = 8;      // columns between the widest name and the revisions
constexpr int kHeaderGap = 3;

typedef struct _LISTING_ROW {
  PDRIVE_INFO pDrive;
  QPX_STATUS eStoredStatus;
} LISTING_ROW;

typedef struct _LISTING_COUNTS {
  int nFailures;
  int nBusy;
  QPX_STATUS eLastStatus;  // the last failure; no later row clears it
} LISTING_COUNTS;

bool IsNamedRun() { return gcDriveName[0] != '\0'; }

// Row i: the -n drive (its fill succeeded, or the run would have ended), or
// row i of the table with the status of filling it.
LISTING_ROW RowAt(int i) {
  if (IsNamedRun()) return {gpQuveraDrive, QPX_STATUS_SUCCESS};
  return {&gpAllQuveraDrives->aDriveInfo[i], gpAllQuveraDrives->aDriveStatus[i]};
}

bool IsBusy(const LISTING_ROW& row) { return row.pDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY; }

bool HasStoredFailure(const LISTING_ROW& row) {
  return row.eStoredStatus != QPX_STATUS_SUCCESS && row.eStoredStatus != QPX_STATUS_DRIVE_IS_BUSY;
}

void CountFailure(LISTING_COUNTS* pCounts, QPX_STATUS eStatus) {
  ++pCounts->nFailures;
  pCounts->eLastStatus = eStatus;
}

// First pass: reports failed and busy rows, and widens the name column.
int ReportUnlistableRows(int nNumDrives, LISTING_COUNTS* pCounts) {
  int nWidth = kMinimumNameWidth;
  for (int i = 0; i < nNumDrives; ++i) {
    const LISTING_ROW row = RowAt(i);
    if (HasStoredFailure(row)) {
      PrintErrorMessageCommon(row.eStoredStatus, row.pDrive->strDriveId, kListingFailed, gbIsSuppressSet, gfp);
      CountFailure(pCounts, row.eStoredStatus);
    } else if (IsBusy(row)) {
      const std::string strLine = std::string("\nDrive ") + row.pDrive->strDriveId +
                                  " is busy with another operation, unable to retrieve data\n";
      DisplayResultCommon(strLine.c_str(), gbIsSuppressSet, gfp);
      PrintErrorMessageCommon(QPX_STATUS_DRIVE_IS_BUSY, nullptr, kListingFailed, gbIsSuppressSet, gfp);
      ++pCounts->nBusy;
      pCounts->eLastStatus = QPX_STATUS_DRIVE_IS_BUSY;
    } else {
      const int nLength = static_cast<int>(strlen(row.pDrive->strDriveId));
      if (nLength > nWidth) nWidth = nLength;
    }
  }
  return nWidth;
}

// The revision shown for a drive: the active slot's of an NVMe drive (read
// from its slot log), else the record's. 0, or the failed read's status.
int RevisionOf(PDRIVE_INFO pDrive, char* strRevision, size_t nSize) {
  memset(strRevision, 0, nSize);
  if (pDrive->eDriveType != NVME) {
    snprintf(strRevision, nSize, "%.*s", static_cast<int>(sizeof(pDrive->strFirmwareRev)),
             pDrive->strFirmwareRev);
    return QPX_STATUS_SUCCESS;
  }
  FIRMWARE_SLOT_INFO_LOG sLog;
  const int nStatus = ReadFirmwareSlotLog(pDrive, &sLog);
  if (nStatus == QPX_STATUS_SUCCESS) ActiveSlotRevision(sLog, strRevision, nSize);
  return nStatus;
}

void PrintLine(const char* strName, const char* strRevision, int nColumn) {
  const int nPad = static_cast<int>(strlen(strRevision)) + nColumn - static_cast<int>(strlen(strName));
  char strLine[640];
  snprintf(strLine, sizeof(strLine), "%s%*s\n", strName, nPad, strRevision);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}

// Second pass: the table of the rows the first pass left.
void PrintTable(int nNumDrives, int nWidth, LISTING_COUNTS* pCounts) {
  const int nColumn = nNumDrives <= 0 ? kMinimumNameWidth + kRevisionGap : nWidth + kRevisionGap;
  char strHeader[640];
  snprintf(strHeader, sizeof(strHeader), "%s%*s\n", "Device Name", nWidth + kHeaderGap, "FW-Rev");
  DisplayResultCommon(strHeader, gbIsSuppressSet, gfp);
  for (int i = 0; i < nNumDrives; ++i) {
    const LISTING_ROW row = RowAt(i);
    if (IsBusy(row) || (!IsNamedRun() && row.eStoredStatus != QPX_STATUS_SUCCESS)) continue;
    char strRevision[20];
    const int nStatus = RevisionOf(row.pDrive, strRevision, sizeof(strRevision));
    // A drive whose slot log cannot be read has no line and counts as failed.
    if (nStatus != QPX_STATUS_SUCCESS) {
      CountFailure(pCounts, static_cast<QPX_STATUS>(nStatus));
      continue;
    }
    PrintLine(row.pDrive->strDriveId, strRevision, nColumn);
  }
}

QPX_STATUS FinalStatus(const LISTING_COUNTS& counts) {
  if (counts.nBusy > 0) {
    return counts.nFailures + counts.nBusy <= 1 ? QPX_STATUS_DRIVE_IS_BUSY
                                                 : QPX_STATUS_MULTIPLE_DRIVES_FAILED;
  }
  if (counts.nFailures > 1) return QPX_STATUS_MULTIPLE_DRIVES_FAILED;
  return counts.eLastStatus;
}

}  // namespace

QPX_STATUS GetFirmwareVersionDetails(int nNumDrives) {
  LISTING_COUNTS counts = {0, 0, QPX_STATUS_SUCCESS};
  const int nWidth = ReportUnlistableRows(nNumDrives, &counts);
  if (nNumDrives > 0 && counts.nBusy == nNumDrives) return counts.eLastStatus;
  PrintTable(nNumDrives, nWidth, &counts);
  const QPX_STATUS eStatus = FinalStatus(counts);
  const char* strName = IsNamedRun() ? gpQuveraDrive->strDriveId : nullptr;
  PrintErrorMessageCommon(eStatus, strName,
                          eStatus == QPX_STATUS_SUCCESS ? "Firmware version retrieved successfully" : kListingFailed,
                          gbIsSuppressSet, gfp);
  return eStatus;
}
