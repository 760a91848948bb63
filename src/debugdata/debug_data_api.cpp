/*
 * Validates a debug-data request, then runs the collection on a private copy of the path.
 */
#include "debugdata/debug_data_api.h"

#include <cstdio>

#include "debugdata/debug_data_collector.h"
#include "drive/drive_enumeration.h"

QPX_STATUS QPXGetDebugData(PDRIVE_INFO pDrive, const char* strFilePath, DEBUG_DATA_LEVEL eLevel, int nDTS,
                           char* strPackagePath) {
  if (!pDrive || !strFilePath || eLevel < DEBUG_DATA_ALL || eLevel > DEBUG_DATA_OS)
    return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eModel == UNSUPPORTED_MODEL ||
      (pDrive->eDriveType != SATA && pDrive->eDriveType != SAS && pDrive->eDriveType != NVME))
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  const QPX_STATUS eValid = IsDriveValid(pDrive, true);
  if (eValid != QPX_STATUS_SUCCESS) return eValid;
  char strPath[QPX_DEBUG_DATA_PATH_SIZE] = {};
  snprintf(strPath, sizeof(strPath), "%s", strFilePath);
  const QPX_STATUS status = GetDebugData(pDrive, strPath, eLevel, nDTS);
  // The caller may pass one buffer as both strFilePath and strPackagePath, as the debug-data
  // command does: the input was copied into strPath first, so this late write cannot disturb it.
  if (strPackagePath) snprintf(strPackagePath, QPX_DEBUG_DATA_PATH_SIZE, "%s", strPath);
  return status;
}
