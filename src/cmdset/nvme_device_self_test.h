// NVMe Device Self-test (admin opcode 14h).
#pragma once

#include <cstdint>

#include "record/drive_info.h"

// Self-test code of CDW10 that aborts the running test.
#define NVME_SELF_TEST_ABORT 0xF

// Starts (1 short, 2 extended, 3 vendor specific) or aborts (Fh) a device
// self-test of namespace uiNamespaceID.
int NVMERunSelfTest(PDRIVE_INFO pDrive, int nSelfTestType, uint32_t uiNamespaceID);
