// Stand-in until the version-2 driver is built: a version-2 package is
// refused with the status block of 18 and nothing is downloaded. It removes
// an extraction folder as the driver will.
#include "manage/package_update_v2.h"

#include "base/file_utils.h"
#include "base/log.h"

QPX_STATUS CheckForUpdates(PALL_DRIVE_INFO, PCOMMONINFO pClientUpdaterInfo, PCOMMONINFOV2, int) {
  PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, nullptr, pClientUpdaterInfo->bIsSuppressSet,
                          pClientUpdaterInfo->fpLog);
  if (pClientUpdaterInfo->bIsZipFileSet && RemoveExtractedDirectory(pClientUpdaterInfo->strFwdir) != 1)
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to remove the directory %s", pClientUpdaterInfo->strFwdir);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}
