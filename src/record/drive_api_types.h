// Argument kinds of the public drive API that the command line also carries
// in its run option record.
#pragma once

#include <cstdint>

// Kind of a SMART self-test (the -t value); 0-5 are the ATA off-line and
// captive tests, 6 the NVMe vendor-specific test.
typedef enum _SMART_SELF_TEST : int32_t {
  SHORT_SELF_TEST = 0,
  EXTENDED_SELF_TEST = 1,
  CONVEYANCE_SELF_TEST = 2,
  SHORT_SELF_TEST_CAPTIVE = 3,
  EXTENDED_SELF_TEST_CAPTIVE = 4,
  CONVEYANCE_SELF_TEST_CAPTIVE = 5,
  VU_SELF_TEST = 6,
} SMART_SELF_TEST;

// Scope of a debug-data collection (the -P -l value).
typedef enum _DEBUG_DATA_LEVEL : int32_t {
  DEBUG_DATA_ALL = 0,
  DEBUG_DATA_TELEMETRY = 1,
  DEBUG_DATA_CTRL = 2,
  DEBUG_DATA_OS = 3,
} DEBUG_DATA_LEVEL;

// Progress of a running self-test: in progress (non-zero) and percent done.
typedef struct _SELF_TEST_PROGRESS {
  int nSelftestInProgress;
  uint16_t usPercentComplete;
} SELF_TEST_PROGRESS, *PSELF_TEST_PROGRESS;

static_assert(sizeof(SELF_TEST_PROGRESS) == 8, "self-test progress is 8 bytes");

// The LBA spans of a SATA selective self-test; a pair of zeros marks a span
// that is not tested.
typedef struct _SATA_SELECTIVE_SELF_TEST_CONFIG {
  uint64_t StartingLBATestSpan1;
  uint64_t EndngLBATestSpan1;
  uint64_t StartingLBATestSpan2;
  uint64_t EndngLBATestSpan2;
  uint64_t StartingLBATestSpan3;
  uint64_t EndngLBATestSpan3;
  uint64_t StartingLBATestSpan4;
  uint64_t EndngLBATestSpan4;
  uint64_t StartingLBATestSpan5;
  uint64_t EndngLBATestSpan5;
} SATA_SELECTIVE_SELF_TEST_CONFIG, *PSATA_SELECTIVE_SELF_TEST_CONFIG;

static_assert(sizeof(SATA_SELECTIVE_SELF_TEST_CONFIG) == 80, "five spans of two LBAs");

// Why a support check answered as it did.
typedef enum _SUPPORT_REASON : int32_t {
  CMD_SUPPORTED = 0,
  CMD_SUPPORTED_SYSTEM_WILL_REBOOT = 1,
  SUPPORT_CHECK_FAILED = 2,
  CMD_NOT_SUPPORTED = 3,
  CMD_NOT_SUPPORTED_DRIVE_VENDOR = 4,
  DRIVE_IS_MOUNTED = 5,
  DRIVE_IS_IN_RAID = 6,
  TCG_IS_ENABLED = 7,
  DRIVE_IS_IN_IDE_MODE = 8,
  AHCI_CHECK_FAILED = 9,
  DRIVE_HAS_PROTECTED_VOLUME = 10,
  UNABLE_TO_CHECK_BIT_LOCKER = 11,
  TCG_NOT_SUPPORTED = 12,
  DEBUG_DATA_INVALID_DRIVE_TYPE = 13,
  CANNOT_DETERMINE_BOOT_DRIVE = 14,
  CMD_NOT_SUPPORTED_NOT_BOOT_DRIVE = 15,
  CMD_NOT_SUPPORTED_NON_SATA = 16,
  DRIVE_IS_OFFLINE = 17,
  DRIVE_IS_BOOT_DRIVE = 18,
  CMD_NOT_SUPPORTED_WIN8_ABOVE = 19,
  CMD_NOT_SUPPORTED_NON_NVME = 20,
  CMD_NOT_SUPPORTED_WIN10 = 21,
  CMD_NOT_SUPPORTED_INTEL_AND_WINDOWS10_INBOX_DRIVER = 22,
  DRIVE_IS_USB_CONNECTED = 23,
  CMD_NOT_SUPPORTED_INTEL_RST_DRIVER = 24,
  CMD_NOT_SUPPORTED_NVME_MGMT = 25,
  CMD_NOT_SUPPORTED_NO_NAMESPACE = 26,
  CMD_NOT_SUPPORTED_MULTIPLE_NAMESPACE = 27,
} SUPPORT_REASON;

// The answer of a support check: whether the feature can be used now, and why.
typedef struct _FEATURE_SUPPORT {
  bool bIsSupported;
  SUPPORT_REASON eReason;
} FEATURE_SUPPORT, *PFEATURE_SUPPORT;
