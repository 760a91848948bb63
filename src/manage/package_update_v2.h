// The version-2 package driver.
#pragma once

#include "base/status.h"
#include "base/updater_request.h"
#include "manage/package_catalogue.h"
#include "record/drive_info.h"

// Updates the drives by the sections of a version-2 catalogue.
QPX_STATUS CheckForUpdates(PALL_DRIVE_INFO pAllQuveraDrives, PCOMMONINFO pClientUpdaterInfo,
                           PCOMMONINFOV2 pSections, int nSectionCount);
