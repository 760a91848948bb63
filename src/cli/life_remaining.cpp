/*
 * Works out the percentage of life a drive has left. For SATA and SAS drives, the type, the model
 * and the AHCI check choose between two sources: the unified SMART log, read in two calls, or a
 * walk over the SMART attributes already stored in the drive record. NVMe drives use the
 * percentage in their stored health data. Percentages used pass through one conversion that stops
 * at 0, while normalised values are taken as they are. Results go into the caller's variable,
 * which stays untouched when no source has a value.
 */
#include "cli/life_remaining.h"

#include <cstdlib>
#include <memory>

#include "base/buffer_utils.h"
#include "base/log.h"
#include "cmdset/ata_logs.h"
#include "drive/customer_detection.h"
#include "transport/device_handle.h"

namespace {

// The log lines of the life remaining name the public function.
const char kLifeModule[] = "GetSATAPrecentageLifeTime";

// SATA models whose life remaining comes from the unified SMART log.
bool KeepsUnifiedSmartLog(DRIVE_MODEL eModel) {
  switch (eModel) {
    case JV470: case S3R60: case S3R80: case S6K20ECO: case S6K20PRO: case S6K20MAX:
    case S6N30ECO: case S6N30PRO: case S6N30MAX: case S6N31: case S6N32: case RK710: case S3W50:
    case JV880: case S6T50MAX: case S6T50PRO: case S6T50BOOT: case S6V80MAX: case S6V80PRO:
    case S6V80BOOT:
      return true;
    // A SATA model missing from this list is read from its SMART attributes instead.
    default:
      return false;
  }
}

// Models whose life attribute (CAh/CCh) carries the life remaining as its
// normalised value rather than the percentage used as its raw value.
bool ShowsLifeAsNormalisedValue(DRIVE_MODEL eModel) {
  switch (eModel) {
    case RK590: case RK591: case RK592: case RK593: case RK594: case DASK1:
      return true;
    default:
      return false;
  }
}

constexpr uint8_t kAttributeLifeCurveA = 0xCA;
constexpr uint8_t kAttributeLifeCurveB = 0xCC;
constexpr uint8_t kAttributeMediaWearout = 0xE9;
constexpr uint8_t kAttributeSmiLife = 0xA9;
constexpr uint16_t kUnifiedAttributePercentUsed = 30;

// The unified-log method. False when the log could not be read.
bool ReadLifeFromUnifiedLog(PDRIVE_INFO pDrive, int* pnPercent) {
  int nSize = 0;
  int nStatus = GetRawUnifiedSMARTLog(pDrive, &nSize, nullptr);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(kLifeModule, LOGLEVEL_WARNING, "GetRawUnifiedSMARTLog failed for drive : %s",
               pDrive->strDriveId);
  }
  // The first call passes no buffer and only asks for the size, so insufficient memory is the
  // answer wanted here; any other status, even success, ends the read.
  if (nStatus != QPX_STATUS_INSUFFICIENT_MEMORY) {
    LogMessage(kLifeModule, LOGLEVEL_ERROR, "Unable to read Tolvin Unified SMART Log page");
    return false;
  }
  // The 16 header bytes must be there before the entry count is read.
  if (nSize < static_cast<int>(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT, aEntries))) return false;
  std::unique_ptr<unsigned char, FreeDeleter> pLog(static_cast<unsigned char*>(calloc(1, nSize)));
  if (!pLog) return false;
  nStatus = GetRawUnifiedSMARTLog(pDrive, &nSize, pLog.get());
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(kLifeModule, LOGLEVEL_ERROR, "Unable to read Unified SMART Log page");
    return false;
  }
  const auto* pHeader = reinterpret_cast<const UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT*>(pLog.get());
  // The entry count is bounded by the entries the log actually holds.
  const int nRoom = (nSize - static_cast<int>(offsetof(UNIFIED_SATA_SMART_ATTRIBUTE_CLIENT, aEntries))) /
                    static_cast<int>(sizeof(UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY));
  // With 512 bytes there is room for (512 - 16) / 16 = 31 entries, so a stated count of 40 still
  // reads only 31.
  const int nEntries = pHeader->usEntryCount < nRoom ? pHeader->usEntryCount : nRoom;
  for (int i = 0; i < nEntries; ++i) {
    const UNIFIED_SATA_SMART_ATTRIBUTE_ENTRY& entry = pHeader->aEntries[i];
    // The loop does not stop at a match, so the last entry with this id decides. Only the low 32
    // bits of its raw value count.
    if (entry.usAttributeId == kUnifiedAttributePercentUsed) {
      *pnPercent = LifeRemainingFromUsed(entry.ullDataValue & 0xFFFFFFFFull);
    }
  }
  // Also true when no entry matched; the caller's preset then remains.
  return true;
}

// The attribute method: the life attribute of the drive's family.
void ReadLifeFromAttributes(PDRIVE_INFO pDrive, int* pnPercent) {
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  const DRIVE_MODEL eModel = pDrive->eModel;
  for (const SATA_SMART_ATTRIBUTE& attribute : pDrive->SataDriveInfo.aSmartAttributes) {
    const uint8_t ucId = attribute.ucAttributeId;
    // The first of these two attributes in table order ends the walk, whatever follows it.
    if (ucId == kAttributeLifeCurveB || ucId == kAttributeLifeCurveA) {
      if (ShowsLifeAsNormalisedValue(eModel)) {
        *pnPercent = attribute.ucValue;
      } else {
        // Word 0 is the low part and word 1 the part above 16 bits. Words 7 and 0 mean 7 used, so
        // 93 remain; any nonzero word 1 exceeds 100 and gives 0.
        const unsigned long long ullUsed =
            attribute.nDataValue[0] | (static_cast<unsigned long long>(attribute.nDataValue[1]) << 16);
        *pnPercent = LifeRemainingFromUsed(ullUsed);
      }
      return;
    }
    if (eCustomer == ZORVEK && eModel == H930 && ucId == kAttributeMediaWearout) {
      *pnPercent = attribute.ucValue;
      return;
    }
    // This branch does not return, so a CAh or CCh attribute further on replaces the value.
    if ((eModel == RK130 || eModel == RK280) && ucId == kAttributeSmiLife) {
      // The SMI controllers keep the life in the first raw byte.
      *pnPercent = attribute.nDataValue[0] & 0xFF;
    }
  }
}

}  // namespace

int LifeRemainingFromUsed(unsigned long long ullPercentUsed) {
  // The comparison is made before the cast to int, so a huge raw value cannot overflow: 30 gives
  // 70, while 100 and 255 give 0.
  return ullPercentUsed >= 100 ? 0 : 100 - static_cast<int>(ullPercentUsed);
}

bool GetSATAPrecentageLifeTime(PDRIVE_INFO pDrive, int* nPercentLifeRemaining) {
  if (pDrive == nullptr || nPercentLifeRemaining == nullptr) return false;
  const bool bIsSata = pDrive->eDriveType == SATA;
  if (bIsSata && pDrive->eModel == UNSUPPORTED_MODEL) return true;
  // Drives that are not SATA skip the model list and depend on the AHCI check alone.
  if (!bIsSata || KeepsUnifiedSmartLog(pDrive->eModel)) {
    bool bAHCIMode = false;
    if (CheckForAhciMode(pDrive, bAHCIMode) != QPX_STATUS_SUCCESS) {
      LogMessage(kLifeModule, LOGLEVEL_ERROR, "Failed to determine AHCI mode!\n");
    }
    // In AHCI mode the log's answer is final: a failed read does not fall back to the attributes.
    if (bAHCIMode) return ReadLifeFromUnifiedLog(pDrive, nPercentLifeRemaining);
  }
  ReadLifeFromAttributes(pDrive, nPercentLifeRemaining);
  return true;
}

// pDrive must not be null. NVMe lets the percentage used exceed 100, which gives 0 here.
int GetNVMELifeRemaining(const DRIVE_INFO* pDrive) {
  return LifeRemainingFromUsed(pDrive->NVMEDriveInfo.sSmart.ucPercentageUsed);
}
