// The firmware package: its catalogue "firmware.properties" (versions 1 and
// 2), the stage-folder scanner and the image scanner. Nothing here writes to
// a package.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "base/updater_request.h"

// One section of a version-2 catalogue.
typedef struct _COMMONINFOV2 {
  bool bFirmwareModelSet;
  bool bFirmwareTypeSet;
  bool bIsForceUpdate;
  uint32_t nCapacityList[UPDATER_MAX_CAPACITIES];
  char strFirmwareType[4];
  int32_t nCapacityCount;
  char strFormFactor[20];
  char strFolderName[20];      // section name = its image folder in the package
  char strDriveModels[100];    // model or comma-separated models, upper case
  char strPrecondition[100];
  char strExclude[100];
  char strDisplayVersion[20];
} COMMONINFOV2, *PCOMMONINFOV2;

// One stage folder: its name (at most 8 characters) and the revision id drawn
// from it (0 when the name yields none).
typedef struct _FIRMWAREREV {
  char strFirmwareRev[9];
  int32_t nFwRevId;
} FIRMWAREREV, *PFIRMWAREREV;

// One image file: the id that opens its name, how often it is downloaded in
// a row, the revision part of its name (may be empty) and the name itself,
// under which it is opened.
typedef struct _IMAGEFILE {
  int32_t nFileId;
  int32_t nDownloadCount;
  char strFWRev[10];
  char strFileName[32];
} IMAGEFILE, *PIMAGEFILE;

constexpr const char* FIRMWARE_PROPERTIES_FILE = "firmware.properties";

QPX_STATUS GetPackageVersion(PCOMMONINFO pClientUpdaterInfo, const char* strDataDirPath);
QPX_STATUS GetFirmwareProperties(PCOMMONINFO pClientUpdaterInfo, bool bMultiStage);
QPX_STATUS GetFirmwareListCount(PCOMMONINFO pClientUpdaterInfo, int* nFirmwareListCount, const char* strDataDirPath);
QPX_STATUS GetUpdatePackageDetails(PCOMMONINFO pClientUpdaterInfo, PCOMMONINFOV2 pClientUpdaterInfov2,
                                   const char* strDataDirPath, int* nFirmwareListCount);
// Reads the package: the section array of a version-2 package (the caller
// frees it with free()) or null for a version-1 package.
PCOMMONINFOV2 GetFWBINDetails(PCOMMONINFO pClientUpdaterInfo, QPX_STATUS* FWBINStatus, const char* strDataDirPath,
                              int* nFirmwareListCount);
// Single-stage (images in the folder) or multi-stage (stage folders with
// images); sets *bMultistage only for a multi-stage package.
QPX_STATUS ValidateFirmwareFolder(PCOMMONINFO pClientUpdaterInfo, bool* bMultistage);
bool IsMultiStageUpdate(const char* strFirmwareDir);
// The stage folders in byte order of their names; the caller frees the list
// with free(), also after a failure.
QPX_STATUS GetFirmwareList(const char* strFwDir, PFIRMWAREREV* pFirmwareList, int* pnFwCount);
// The image files in byte order of their names; freed by the caller.
QPX_STATUS GetFileList(const char* strFwDir, PIMAGEFILE* pImageList, int* pnImageCount);

// The revision id of a stage-folder name (0 when it yields none).
int32_t StageRevisionId(const char* strName);
// True and the image record when strName is an image file name.
bool ParseImageFileName(const char* strName, IMAGEFILE* pImage);
