// One NVMe feature of a drive (-L -f <id>): current, default and saved value.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"

// One read of one feature (cleared before use).
typedef struct _GET_FEATURE_INFO {
  bool bGfSelectSupport;      // the default, saved and capabilities selects were all read
  int nNamespaceId;           // namespace of the read (0 for controller features)
  uint32_t uiCurVal;          // completion dword 0 of select 0 (current)
  uint32_t uiDefVal;          // select 1 (default)
  uint32_t uiSavedVal;        // select 2 (saved)
  uint32_t uiCapVal;          // select 3 (supported capabilities)
  unsigned char* pCurBuf;     // data of the current, default and saved reads; null without data
  unsigned char* pDefBuf;
  unsigned char* pSavBuf;
  unsigned char ucNumPS;      // NPSS of the controller (0-based), for feature 0Ch
  unsigned char ucThresTypeSelect;  // feature 04h: 0 over-, 1 under-temperature threshold
  unsigned char ucThresTempSelect;  // feature 04h: temperature sensor 0-8
} GET_FEATURE_INFO, *PGET_FEATURE_INFO;

// Shows feature fid (1-255) of the drive as a table. 0, 6 for a feature the
// table does not know ("Feature Id not supported"), 44 when the drive
// rejects the field ("Feature Id not supported by drive/driver"), or the
// status of the last read, which is returned without a message.
QPX_STATUS DisplayNvmeGetFeatureData(PDRIVE_INFO pDrive, unsigned int fid);

// Reads the current value, and the default, saved and capability values
// when the controller supports the select field (ONCS bit 4), into pInfo
// (whose buffers the caller sets). The status of the current read; a failing
// further select only leaves bGfSelectSupport false.
QPX_STATUS NvmeGetFeatureInfo(PDRIVE_INFO pDrive, unsigned int fid, int nNsId, uint32_t uiCDW11,
                              PGET_FEATURE_INFO pInfo);

// Prints the heading (once per process) and the table of one read.
void DisplayGetFeatureInfo(unsigned int fid, const GET_FEATURE_INFO* pInfo);
