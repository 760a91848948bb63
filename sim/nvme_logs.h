// The log pages and features of a simulated NVMe controller, as Get Log Page
// (02h), Get Features (0Ah) and Set Features (09h) reach them. Each is served
// by the first entry, of the sets listed in sim/handler_tables.cpp, with its
// identifier that answers.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/nvme_controller.h"

namespace sim {

// The whole log into *pLog; false when the controller has no such log (the
// command then completes with Invalid Log Page). The request is given for
// the log-specific field (CDW10 bits 11:8) and the namespace.
typedef bool (*NVME_LOG_FN)(const DRIVE_REF& drive, const NVME_REQUEST& request, std::vector<uint8_t>* pLog);

struct NVME_LOG_PAGE {
  uint8_t ucLogId;  // 0 with pfnLog serving any identifier (the entry's raw logs)
  NVME_LOG_FN pfnLog;
};

struct NVME_LOG_SET {
  const NVME_LOG_PAGE* pLogs;
  size_t nCount;
};

// One feature: its default value, the data its Get and Set Features carry
// (0 for none), and whether Set Features may change and save it.
struct NVME_FEATURE {
  uint8_t ucFid;
  uint32_t (*pfnDefault)(const DRIVE_REF& drive);
  uint32_t uiDataLength;
  bool bChangeable;
  bool bSaveable;
  // Data of Get Features (null: zeroes).
  void (*pfnData)(const DRIVE_REF& drive, std::vector<uint8_t>* pData);
};

struct NVME_FEATURE_SET {
  const NVME_FEATURE* pFeatures;
  size_t nCount;
};

// The SMART / health log (02h) of a drive entry, from its "smart" values;
// also the health record of the DASK2's USB bridge.
std::vector<uint8_t> NvmeHealthLog(const cJSON* pDrive);

// The device self-test in progress (nvme_self_test.cpp): the current
// operation (0 none) and its completion in percent, for log 06h.
void NvmeSelfTestState(const cJSON* pDrive, uint8_t* pOperation, uint8_t* pCompletion);
// The code and result of the last device self-test that ended: result 1
// when aborted, else the drive's "self_test_outcome" (0 by default). False
// while none ended, and for the outcome "none" (no entry is kept).
bool NvmeSelfTestResult(const cJSON* pDrive, uint8_t* pCode, uint8_t* pResult);

// Status code types and the codes the log and feature handlers use.
const uint8_t kNvmeSctCommandSpecific = 1;
const uint8_t kNvmeScInvalidLogPage = 0x09;
const uint8_t kNvmeScFeatureNotSaveable = 0x0D;

}  // namespace sim
