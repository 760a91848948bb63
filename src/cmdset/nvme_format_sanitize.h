// NVMe commands that erase or test the media: Format NVM (80h, also the
// vendor resize of the Tosk family), Sanitize (84h) and Device Self-test
// (14h). Each completion is judged.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

#define NVME_ADMIN_SANITIZE 0x84
#define NVME_ADMIN_DEVICE_SELF_TEST 0x14
#define NVME_FORMAT_TIMEOUT_S 1200
#define NVME_SANITIZE_TIMEOUT_S 10

typedef enum _NVME_SANITIZE_OPS {
  NVME_SANITIZE_BLOCKERASE = 0,
  NVME_CRYPTO_SCRAMBLE = 1,
  NVME_OVERWRITE = 2,
} NVME_SANITIZE_OPS;

// Format NVM of namespaceID with CDW10 = commandWord (LBAF bits 3-0, MSET 4,
// PI 7-5, PIL 8, SES 11-9).
int NVMEFormatNVM(PDRIVE_INFO pDrive, uint32_t namespaceID, uint32_t commandWord);
// Format NVM with the new maximum LBA in CDW11 (low) and CDW12 (high).
int NVMEResizeTOSK(PDRIVE_INFO pDrive, uint32_t uiNamespaceID, uint32_t commandWord10, unsigned long long ullNewMaxLBA);
// Device Self-test of nSelfTestType (1 short, 2 extended, 15 abort; 3, the
// vendor test, is sent as 0Eh) on uiNamespaceID. A drive already testing
// answers 77.
int NVMERunSelfTest(PDRIVE_INFO pDrive, int nSelfTestType, uint32_t uiNamespaceID);
// Starts a sanitize (needs VER 1.3 and the action's SANICAP bit, else 18):
// block erase CDW10 = 2, crypto scramble 4, overwrite 3 with the pass count
// (usOverwrite, 4 bits) in bits 7-4, bInvert in bits 15-8 and uiPattern in
// CDW11. Progress is in the sanitize status log (81h).
int NVMESanitize(PDRIVE_INFO pDrive, unsigned short usOverwrite, bool bInvert, uint32_t uiPattern,
                 NVME_SANITIZE_OPS SanitizeOption);
