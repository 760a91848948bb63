/*
 * Appends drives to the fixed-size table and keeps counting those that do not fit, so nDrivesFound
 * can exceed the rows held. nDriveCount is clamped to 0 through MAX_DRIVES before it indexes the
 * array or decides fullness.
 */
#include "drive/drive_table_rows.h"

#include <cstring>

int DriveRowCount(const ALL_DRIVE_INFO* pDriveInfo) {
  if (pDriveInfo->nDriveCount < 0) return 0;
  return pDriveInfo->nDriveCount < MAX_DRIVES ? pDriveInfo->nDriveCount : MAX_DRIVES;
}

bool IsDriveTableFull(const ALL_DRIVE_INFO* pDriveInfo) { return DriveRowCount(pDriveInfo) >= MAX_DRIVES; }

PDRIVE_INFO AddDriveRow(PALL_DRIVE_INFO pDriveInfo, const DRIVE_INFO& drive, QPX_STATUS eStatus) {
  ++pDriveInfo->nDrivesFound;
  if (IsDriveTableFull(pDriveInfo)) return nullptr;
  const int nRow = DriveRowCount(pDriveInfo);
  memcpy(&pDriveInfo->aDriveInfo[nRow], &drive, sizeof drive);
  pDriveInfo->aDriveStatus[nRow] = eStatus;
  pDriveInfo->nDriveCount = nRow + 1;
  return &pDriveInfo->aDriveInfo[nRow];
}
