// Logs a self-test is configured and followed with: the ATA SMART selective
// self-test log (log address 09h), the offsets of the SCSI self-test results
// log page (10h) and of the NVMe device self-test log (log 06h).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// ATA SMART selective self-test log, 512 bytes; the 8-bit sum of all bytes
// is zero.
typedef struct _SATA_SMART_LOG_PAGE_9 {
  uint16_t rev;                          // 0: data structure revision (1)
  uint64_t LBAa1, LBAa2;                 // 2: span 1 start, end
  uint64_t LBAb1, LBAb2;                 // 18: span 2
  uint64_t LBAc1, LBAc2;                 // 34: span 3
  uint64_t LBAd1, LBAd2;                 // 50: span 4
  uint64_t LBAe1, LBAe2;                 // 66: span 5
  uint8_t ucReserved82[256];             // 82
  uint8_t ucVendorSpecific338[154];      // 338
  uint64_t cLBAutest;                    // 492: current LBA under test
  uint16_t cSPANutest;                   // 500: current span under test
  uint16_t feature;                      // 502: feature flags
  uint8_t ucVendorSpecific504[4];        // 504
  uint16_t self_test_pending_time;       // 508: minutes
  uint8_t ucReserved510;                 // 510
  uint8_t checksum;                      // 511
} SATA_SMART_LOG_PAGE_9, *PSATA_SMART_LOG_PAGE_9;

#pragma pack(pop)

static_assert(sizeof(SATA_SMART_LOG_PAGE_9) == 512, "selective self-test log is one sector");
static_assert(offsetof(SATA_SMART_LOG_PAGE_9, LBAa1) == 2, "first span at 2");
static_assert(offsetof(SATA_SMART_LOG_PAGE_9, cLBAutest) == 492, "current LBA at 492");
static_assert(offsetof(SATA_SMART_LOG_PAGE_9, feature) == 502, "feature flags at 502");
static_assert(offsetof(SATA_SMART_LOG_PAGE_9, self_test_pending_time) == 508, "pending time at 508");
static_assert(offsetof(SATA_SMART_LOG_PAGE_9, checksum) == 511, "checksum at 511");

// SCSI self-test results log page (10h): 4-byte page header, then 20
// parameters of 20 bytes; parameter 0001h is the most recent test.
constexpr unsigned int SCSI_SELFTEST_LOG_PAGE = 0x10;
constexpr unsigned int SCSI_SELFTEST_LOG_SIZE = 404;
constexpr unsigned int SCSI_SELFTEST_PARAM_OFFSET = 4;
constexpr unsigned int SCSI_SELFTEST_PARAM_SIZE = 20;
constexpr unsigned int SCSI_SELFTEST_PARAM_COUNT = 20;
constexpr unsigned int SCSI_SELFTEST_RESULT_BYTE = 4;  // in a parameter: bits 3-0 result, 7-5 code
constexpr uint8_t SCSI_SELFTEST_RESULT_IN_PROGRESS = 0x0F;

// NVMe device self-test log (log 06h).
constexpr unsigned char NVME_LOG_DEVICE_SELF_TEST = 0x06;
constexpr unsigned int NVME_DST_LOG_SIZE = 568;
constexpr unsigned int NVME_DST_CURRENT_OPERATION = 0;   // bits 3-0: the test that runs, 0 none
constexpr unsigned int NVME_DST_CURRENT_COMPLETION = 1;  // percent done
