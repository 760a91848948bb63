// Values of the maker's NVMe drives that the listing reads besides the drive
// record: the power value (power limit or power state), the power threshold
// kept in the vendor area of the identify data, and the SMBus states.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"

#pragma pack(push, 1)

// The vendor-specific area of the identify controller data (bytes
// 3072-4095) as the maker's NVMe models lay it out.
typedef struct _HOLVENARK_CNTRL_INFO_VS {
  uint8_t ucVUReserved[29];    // 0
  uint8_t ucTCEEnabled;        // 29
  uint8_t ucIsHot;             // 30
  uint8_t ucIsPCEnabled;       // 31: power control enabled
  uint8_t ucPwrThreshold;      // 32: power threshold
  uint8_t ucCredit[2];         // 33
  uint8_t ucThroughput[2];     // 35
  uint8_t ucTcBeClosed;        // 37
  uint8_t ucPcBeClosed;        // 38
  uint8_t ucVendorUnique[985]; // 39
} HOLVENARK_CNTRL_INFO_VS, *PHOLVENARK_CNTRL_INFO_VS;

#pragma pack(pop)

static_assert(sizeof(HOLVENARK_CNTRL_INFO_VS) == 1024, "vendor area is 1024 bytes");
static_assert(offsetof(HOLVENARK_CNTRL_INFO_VS, ucIsPCEnabled) == 31, "power control flag at 31");
static_assert(offsetof(HOLVENARK_CNTRL_INFO_VS, ucPwrThreshold) == 32, "power threshold at 32");
static_assert(sizeof(HOLVENARK_CNTRL_INFO_VS) == sizeof(NVME_IDD_CNTL_DATA::ucVendorUnique),
              "the layout covers the identify vendor area");

// NVMe features the listing reads.
constexpr uint32_t NVME_FEATURE_POWER_MANAGEMENT = 0x02;
constexpr uint32_t NVME_FEATURE_TEMPERATURE_THRESHOLD = 0x04;
constexpr uint32_t NVME_FEATURE_POWER_LIMIT = 0xC6;  // vendor feature of P8M60MAX and P8M60PRO

// Time-out of an SMBus state query, in seconds.
constexpr int NVME_SMBUS_QUERY_TIMEOUT_S = 20;

// P8M60MAX and P8M60PRO.
bool IsP8M60Model(DRIVE_MODEL eModel);
// The models whose power value is a power limit: 3004-3006, 3014, 3015, 3017.
bool IsPowerLimitModel(DRIVE_MODEL eModel);
// The models with SMBus access: 3002-3006, 3009-3011, 3014, 3015, 3017.
bool IsSMBusModel(DRIVE_MODEL eModel);

// The power value: Get Features of the power limit (P8M60 models) or of the
// power management feature, CDW11 0.
QPX_STATUS ReadNVMEPowerValue(PDRIVE_INFO pDrive, uint32_t* puiPowerValue);

// Replaces the low byte of the power value by the identify data's power
// threshold when power control is enabled; else the value becomes 0.
void ApplyPowerThreshold(const DRIVE_INFO* pDrive, uint32_t* puiPowerValue);

// "Disabled" for a non-zero SMBus state, else "Enabled".
const char* SMBusStateText(unsigned int uiState);

// The SMBus state texts of a model with SMBus access (callers check the
// model and the driver): the VPD state for a 2.5in drive, then the NVMe-MI
// state, each "N/A" unless its query succeeds. 0, or the status of the
// later failing query.
QPX_STATUS ReadSMBusStates(PDRIVE_INFO pDrive, const char* strFormfactor, const char** pstrVPDSMBUS,
                           const char** pstrNVMESMBUS);
