/*
 * Works out a drive's nominal gigabytes from text first and from its byte count last.
 * GetDriveCapacityUsingMPN drives the chain: it looks for a part number in the model number, then
 * turns to the identify data for SATA, the INQUIRY data for SAS, or the byte count for other
 * drives. A part number found on the way yields a short capacity code, which CapacityFromString
 * turns into gigabytes. The IDEMA functions stand apart from that chain and convert between byte
 * or sector counts and marketed gigabytes.
 */
#include "drive/capacity_part_number.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/part_number_text.h"

namespace {

// Capacity codes with "T", each compared over its own length, first match.
struct CapacityCode {
  const char* strCode;
  int nGigabytes;
};

// Because only the entry's own length is compared, text after a code is ignored: "13T" also
// matches "13T0". A new code that begins with an existing one must stand before it, or the shorter
// one wins.
const CapacityCode kCapacityCodes[] = {
    {"1TA", 1000},  {"1T0", 1024},  {"1T1", 1050},  {"1T2", 1200},  {"1T4", 1400},
    {"1T6", 1600},  {"1T8", 1800},  {"1T9", 1920},  {"2TA", 2000},  {"2T0", 2048},
    {"2T1", 2050},  {"2T4", 2400},  {"3T2", 3200},  {"3T3", 3300},  {"3T6", 3600},
    {"3T8", 3840},  {"4TA", 4000},  {"6T4", 6400},  {"6T5", 6500},  {"7T2", 7200},
    {"7T6", 7680},  {"8TA", 8000},  {"11TA", 11000}, {"12T8", 12800}, {"13T", 13000},
    {"15T", 15360},
};

constexpr size_t kMpnLength = sizeof(QUVERA_MPN);
constexpr unsigned long long kBytesPerGigabyte = 1000000000ull;

// IDEMA: the sector count of a nominal capacity (1,953,504 per gigabyte and
// a fixed part), and the LBA counts of a 50 GB drive and per further gigabyte.
constexpr unsigned long long kIdemaSectorsPerGigabyte = 1953504ull;
// The two pairs of 512-byte constants agree: 50 x 1,953,504 + 21,168 = 97,696,368, the base count
// of a 50 GB drive. Change them together.
constexpr unsigned long long kIdemaSectorsBase = 21168ull;
constexpr double kIdemaMinimumBytes = 80000000000.0;
constexpr double kIdemaBase512 = 97696368.0;
constexpr double kIdemaStep512 = static_cast<double>(kIdemaSectorsPerGigabyte);
constexpr double kIdemaBase4096 = 12212046.0;
constexpr double kIdemaStep4096 = 244188.0;
constexpr double kIdemaBaseGigabytes = 50.0;

// INQUIRY: a part number in the vendor-specific bytes.
constexpr unsigned short kInquiryLength = 136;
constexpr size_t kInquiryPartNumberOffset = 96;

const char kSasModelPrefix[] = "QUVERA  W7";

// Saturates instead of wrapping, so an oversized number reads as INT_MAX.
int ClampToInt(long long llValue) {
  if (llValue > INT_MAX) return INT_MAX;
  if (llValue < INT_MIN) return INT_MIN;
  return static_cast<int>(llValue);
}

// The number at the start of strText as "%d" reads it; false (nothing
// written) when no number is there.
bool ReadNumber(const char* strText, int* pnValue) {
  char* pEnd = nullptr;
  // Base 10 is fixed, so leading zeros do not mean octal, and reading stops at the first character
  // that is not a digit: "0480G" gives 480.
  long long llValue = strtoll(strText, &pEnd, 10);
  if (pEnd == strText) return false;
  *pnValue = ClampToInt(llValue);
  return true;
}

// Fills *sMPN with 13 characters of the part number at pStart (zero-filled
// where the text ends) and strCapacity with its capacity code.
void DecodePartNumber(const char* pStart, QUVERA_MPN* sMPN, char* strCapacity) {
  char strMpn[kMpnLength + 1];
  CopyPartNumberField(pStart, 0, kMpnLength, strMpn);
  memset(sMPN, 0, sizeof(*sMPN));
  // The struct has no room for a terminator, so only the characters present are copied over the
  // zero fill.
  memcpy(sMPN, strMpn, strlen(strMpn));
  // A "T" in third place means two digits stand before it, and the code runs on into cNandType:
  // "12T8" is taken whole, while "7T6" ends after three characters.
  size_t nCapacityLength = sMPN->strCapacity[2] == 'T' ? 4 : 3;
  CopyPartNumberField(strMpn, MPN_CAPACITY_OFFSET, nCapacityLength, strCapacity);
}

// Brand models whose capacity is the number after "WK" in the model number.
bool IsBrandWKModel(DRIVE_MODEL eModel) {
  switch (eModel) {
    case RK130:
    case RK280:
    case RK350:
    case JV620:
    case JV621:
    case JV624:
    case RK710:
    case JV880:
    case RK590:
    case RK591:
    case RK592:
    case RK593:
    case RK594:
      return true;
    default:
      return false;
  }
}

// Brand models whose capacity is the number after "Bellwin_WK".
bool IsBrandBellwinModel(DRIVE_MODEL eModel) {
  // The ranges depend on the order of the DRIVE_MODEL values. Inserting or moving a model inside
  // one of them changes which drives match.
  return (eModel >= JV240 && eModel <= JV470) || eModel == JV620 || eModel == RK710 ||
         (eModel >= JV880 && eModel <= RK591) || (eModel >= JV621 && eModel <= JV624);
}

// Fractions are dropped: 480,103,981,056 bytes give 480.
int GigabytesOf(unsigned long long ullBytes) {
  return ClampToInt(static_cast<long long>(ullBytes / kBytesPerGigabyte));
}

QPX_STATUS GetSasCapacity(PDRIVE_INFO pDrive, char* strCapacity, int* nCapacity) {
  // Zeroed so that bytes the drive does not supply read as an empty part number and the later
  // choices apply.
  unsigned char aInquiry[kInquiryLength] = {};
  QPX_STATUS status = static_cast<QPX_STATUS>(GetInquiryData(pDrive, 0, aInquiry, kInquiryLength));
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to get Inquiry data for drive %s. Status = %d",
               pDrive->strDriveId, status);
    return status;
  }
  const char* pPartNumber = reinterpret_cast<const char*>(aInquiry) + kInquiryPartNumberOffset;
  const char* strModelNumber = pDrive->strModelNumber;
  const char* pHyphen = strchr(strModelNumber, '-');
  if (pPartNumber[0] != '\0' && strncmp(pPartNumber, "QVFD", 4) == 0) {
    memcpy(strCapacity, pPartNumber + MPN_CAPACITY_OFFSET, 3);
    strCapacity[3] = '\0';
    // Overrides the 0 the caller stored, unless the code has a "T" and is not in the list.
    CapacityFromString(nCapacity, strCapacity);
  } else if (strncmp(strModelNumber, kSasModelPrefix, strlen(kSasModelPrefix)) == 0 && pHyphen) {
    // The prefix holds no hyphen, so the first one found lies after it; the digits that follow it
    // are the gigabytes.
    ReadNumber(pHyphen + 1, nCapacity);
  } else {
    // Here strCapacity is still as the caller cleared it, so the result is 0 gigabytes.
    CapacityFromString(nCapacity, strCapacity);
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

unsigned int GetLogicalSectorSize(PDRIVE_INFO pDrive) {
  if (!pDrive) return 512;
  switch (pDrive->eDriveType) {
    case SAS:
      return pDrive->SASDriveInfo.uiBlockSize;
    case NVME:
      return pDrive->NVMEDriveInfo.aNamespaces[0].usLBADataSize;
    case SATA:
      return pDrive->SataDriveInfo.uiLogicalSectorSize;
    default:
      return 512;
  }
}

// Subtracts the sector count of a 50 GB drive, divides the rest by the sectors per gigabyte and
// adds the 50 back. For 480,103,981,056 bytes in 512-byte sectors: 937,703,088 - 97,696,368 =
// 840,006,720, which divided by 1,953,504 is 430, so 480. With 4,096-byte sectors the same byte
// count also gives 480.
double GetCapacityFromIDEMA(unsigned long long ullDriveTotalCapacity, unsigned int uiSectorSize) {
  double dBytes = static_cast<double>(ullDriveTotalCapacity);
  if (dBytes < kIdemaMinimumBytes) return dBytes / kBytesPerGigabyte;
  if (uiSectorSize == 512) return (dBytes / 512.0 - kIdemaBase512) / kIdemaStep512 + kIdemaBaseGigabytes;
  if (uiSectorSize == 4096) {
    return (dBytes / 4096.0 - kIdemaBase4096) / kIdemaStep4096 + kIdemaBaseGigabytes;
  }
  return 0;
}

bool GetMPNFromModel(QUVERA_MPN* sMPN, const char* strModelNumber, char* strCapacity) {
  if (!sMPN || !strModelNumber || !strCapacity) return false;
  const char* pStart = FindPartNumber(strModelNumber);
  if (!pStart) return false;
  DecodePartNumber(pStart, sMPN, strCapacity);
  return true;
}

// The result tells the caller who finishes the job: false means strCapacity still has to go
// through CapacityFromString, true means nothing is left to decode. A null argument also gives
// true, with nothing written.
bool GetMPNFromIDD(const unsigned short* pIDDData, QUVERA_MPN* sMPN, char* strCapacity,
                   const char* strModelNumber, unsigned long long ullTotalCapacity,
                   DRIVE_MODEL eModel, int* nCapacity) {
  if (!pIDDData || !sMPN || !strCapacity || !strModelNumber || !nCapacity) return true;
  char strPartNumber[IDD_PART_NUMBER_CHARS + 1];
  CopyIdentifyString(pIDDData, IDD_PART_NUMBER_WORD, IDD_PART_NUMBER_CHARS, strPartNumber);
  if (BeginsWithPartNumber(strPartNumber)) {
    DecodePartNumber(strPartNumber, sMPN, strCapacity);
    return false;
  }
  if (strncmp(strModelNumber, "WK", 2) == 0) {
    // A "WK" model outside the list does not fall back to the byte count; *nCapacity keeps the
    // caller's value.
    if (IsBrandWKModel(eModel)) ReadNumber(strModelNumber + 2, nCapacity);
    return true;
  }
  const char kBellwinPrefix[] = "Bellwin_WK";
  // Unlike the "WK" case, a model outside this list goes on to the byte count below.
  if (strncmp(strModelNumber, kBellwinPrefix, strlen(kBellwinPrefix)) == 0 &&
      IsBrandBellwinModel(eModel)) {
    ReadNumber(strModelNumber + strlen(kBellwinPrefix), nCapacity);
    return true;
  }
  *nCapacity = GigabytesOf(ullTotalCapacity);
  return true;
}

void CapacityFromString(int* nCapacity, const char* strCapacity) {
  if (!nCapacity || !strCapacity) return;
  if (strchr(strCapacity, 'T')) {
    for (const auto& code : kCapacityCodes) {
      if (strncmp(strCapacity, code.strCode, strlen(code.strCode)) == 0) {
        *nCapacity = code.nGigabytes;
        return;
      }
    }
    // An unlisted code keeps the caller's value, which is why GetDriveCapacityUsingMPN stores 0
    // beforehand.
    return;
  }
  // A code without "T" is decimal gigabytes; no digits read as 0.
  *nCapacity = 0;
  ReadNumber(strCapacity, nCapacity);
}

// Widened before multiplying, since the product outgrows 32 bits: 7,680 gigabytes give
// 15,002,931,888 sectors. For 480 the result is 937,703,088.
unsigned long long IdemaSectorCount(int nGigabytes) {
  return static_cast<unsigned long long>(nGigabytes) * kIdemaSectorsPerGigabyte + kIdemaSectorsBase;
}

QPX_STATUS GetDriveCapacityUsingMPN(PDRIVE_INFO pDrive, int* nCapacity) {
  if (!pDrive || !nCapacity) return QPX_STATUS_INVALID_PARAMETER;
  *nCapacity = 0;
  char strCapacity[MPN_CAPACITY_TEXT_SIZE] = {};
  QUVERA_MPN sMPN;
  // A part number in the model number settles the matter for every interface, without sending the
  // drive a command.
  if (GetMPNFromModel(&sMPN, pDrive->strModelNumber, strCapacity)) {
    CapacityFromString(nCapacity, strCapacity);
    return QPX_STATUS_SUCCESS;
  }
  switch (pDrive->eDriveType) {
    case SATA: {
      unsigned short aIdentify[256];
      memcpy(aIdentify, pDrive->SataDriveInfo.usIdentifyData, sizeof(aIdentify));
      if (!GetMPNFromIDD(aIdentify, &sMPN, strCapacity, pDrive->strModelNumber,
                         pDrive->ullTotalCapacity, pDrive->eModel, nCapacity)) {
        CapacityFromString(nCapacity, strCapacity);
      }
      return QPX_STATUS_SUCCESS;
    }
    case SAS:
      return GetSasCapacity(pDrive, strCapacity, nCapacity);
    default:
      *nCapacity = GigabytesOf(pDrive->ullTotalCapacity);
      return QPX_STATUS_SUCCESS;
  }
}
