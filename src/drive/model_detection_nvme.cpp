/*
 * Derives a drive's model and its PCI device identifier from the model number, using ordered rule
 * tables where the first match wins. Both public functions take the product code out of the model
 * number and try a head table, then the P8S90PRO case, then later tables, and last the "WK" brand
 * numbers. They meet in the record's nDeviceId: GetPCIDeviceIDMPN writes it, and
 * GetNVMEDriveModelMPN reads it where the model number alone does not settle the model. Where the
 * identifier is to come from the first, it must therefore run before the second.
 */
#include "drive/model_detection_nvme.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/qpx_config.h"
#include "drive/part_number_text.h"

namespace {

using namespace qpxconfig;

// One ordered rule: true when the part number's product code equals strCode,
// or the model number contains strText1 or strText2 (null members take no
// part). The first true rule gives its value.
template <typename T>
struct PartNumberRule {
  // Compared as a whole, whereas the two texts below may stand anywhere in the model number. The
  // texts are case-sensitive.
  const char* strCode;
  const char* strText1;
  const char* strText2;
  T value;
};

template <typename T, size_t N>
bool ApplyRules(const PartNumberRule<T> (&rules)[N], const char* strCode, const char* strModelNumber,
                T* pValue) {
  // Table order is part of the rules, since a number can satisfy several rows. When no row
  // matches, *pValue keeps its value.
  for (const auto& rule : rules) {
    // The test for an empty code lets a number without a product code match by its texts alone.
    bool bMatch = (rule.strCode && strCode[0] != '\0' && strcmp(rule.strCode, strCode) == 0) ||
                  (rule.strText1 && strstr(strModelNumber, rule.strText1)) ||
                  (rule.strText2 && strstr(strModelNumber, rule.strText2));
    if (bMatch) {
      *pValue = rule.value;
      return true;
    }
  }
  return false;
}

typedef PartNumberRule<DRIVE_MODEL> ModelRule;
typedef PartNumberRule<uint16_t> DeviceIdRule;

// ---- Model rules ---------------------------------------------------------------

const ModelRule kModelRulesHead[] = {
    {kNvmeProductCodeP8M60PRO, nullptr, nullptr, P8M60PRO},
    {kNvmeProductCodeP8M60MAX, nullptr, nullptr, P8M60MAX},
    {kNvmeProductCodeP4G10MAX, nullptr, nullptr, P4G10MAX},
    {kNvmeProductCodeP4G10ECO, nullptr, nullptr, P4G10ECO},
    {nullptr, "R83K2175F46", nullptr, P8M60PRO},
    {nullptr, "T6824GW", nullptr, P8S90PRO},
    {nullptr, "T6371GX", "T6395GX", P4J30PRO},
    {kNvmeProductCodeP4L60MAX, nullptr, nullptr, P4L60MAX},
    {kNvmeProductCodeP4L60PRO, nullptr, nullptr, P4L60PRO},
    {kNvmeProductCodeP4L75PRO, nullptr, nullptr, P4L75PRO},
    {kNvmeProductCodeP4L75MAX, nullptr, nullptr, P4L75MAX},
    {kNvmeProductCodeP9H60MAX, nullptr, nullptr, P9H60MAX},
    {kNvmeProductCodeP9H60PRO, nullptr, nullptr, P9H60PRO},
    {kNvmeProductCodeP5Y70, nullptr, nullptr, P5Y70},
    {kNvmeProductCodeP1X80, nullptr, nullptr, P1X80},
    {kNvmeProductCodeP4J30ECO, nullptr, nullptr, P4J30ECO},
    {kNvmeProductCodeP4J30PRO, nullptr, nullptr, P4J30PRO},
    {kNvmeProductCodeP4J30MAX, nullptr, nullptr, P4J30MAX},
    {kNvmeProductCodeP8P70ECO, nullptr, nullptr, P8P70ECO},
    {kNvmeProductCodeP8P70PRO, nullptr, nullptr, P8P70PRO},
    {kNvmeProductCodeP8P70MAX, nullptr, nullptr, P8P70MAX},
    {nullptr, "Quvera 1X80 ", nullptr, P1X80},
    {nullptr, "Quvera 1X80S ", nullptr, P1X80S},
    {kNvmeProductCodeP1X90, "Quvera 1X90", "Quvera_1U70", P1X90},
    {kNvmeProductCodeY3W2, nullptr, nullptr, Y3W2},
    {kNvmeProductCodeP8S90MAX, nullptr, nullptr, P8S90MAX},
};

// After the P8S90PRO rule.
const ModelRule kModelRulesMiddle[] = {
    {kNvmeProductCodeP1U70IT, nullptr, nullptr, P1U70IT},
    {kNvmeProductCodeP1Z40, nullptr, nullptr, P1Z40},
    {kNvmeProductCodeP2Q60, "Quvera 2Q60", "Quvera_2Q60", P2Q60},
    {kNvmeProductCodeP1W30, "Corvanel", nullptr, P1W30},
    {kNvmeProductCodeP1W50, nullptr, nullptr, P1W50},
    {kNvmeProductCodeP1W50BGA, nullptr, nullptr, P1W50BGA},
    {kNvmeProductCodeY9, nullptr, nullptr, Y9},
    {kNvmeProductCodeP1Z60, nullptr, nullptr, P1Z60},
    {kNvmeProductCodeY2S, nullptr, nullptr, Y2S},
};

// After the device-identifier rule of the P1Z40V.
const ModelRule kModelRulesTail[] = {
    {kNvmeProductCodeP1Z40V, "Quvera 1Z40V", nullptr, P1Z40V},
    {nullptr, "Quvera 1Z40", "Bellwin Y2", P1Z40},
};

// ---- Device-identifier rules ---------------------------------------------------------

const DeviceIdRule kDeviceIdRulesHead[] = {
    {kNvmeProductCodeP8M60PRO, nullptr, nullptr, kPciDeviceIdP8M60PRO},
    {kNvmeProductCodeP8M60MAX, nullptr, nullptr, kPciDeviceIdP8M60MAX},
    {kNvmeProductCodeP4G10MAX, nullptr, nullptr, kPciDeviceIdP4G10MAX},
    {kNvmeProductCodeP4G10ECO, nullptr, nullptr, kPciDeviceIdP4G10ECO},
    {kNvmeProductCodeP4L60MAX, nullptr, nullptr, kPciDeviceIdP4L60MAX},
    {kNvmeProductCodeP4L60PRO, nullptr, nullptr, kPciDeviceIdP4L60PRO},
    {kNvmeProductCodeP4L75MAX, nullptr, nullptr, kPciDeviceIdP4L75MAX},
    {kNvmeProductCodeP4L75PRO, nullptr, nullptr, kPciDeviceIdP4L75PRO},
    {kNvmeProductCodeP9H60MAX, nullptr, nullptr, kPciDeviceIdP9H60MAX},
    {kNvmeProductCodeP9H60PRO, nullptr, nullptr, kPciDeviceIdP9H60PRO},
    {kNvmeProductCodeP5Y70, nullptr, nullptr, kPciDeviceIdP5Y70},
    {kNvmeProductCodeP1X80, nullptr, nullptr, kPciDeviceIdP1X80},
    {kNvmeProductCodeP1X90, nullptr, nullptr, kPciDeviceIdP1X90},
    {kNvmeProductCodeY3W2, nullptr, nullptr, kPciDeviceIdY3W2},
    {kNvmeProductCodeP4J30ECO, nullptr, nullptr, kPciDeviceIdP4J30ECO},
    {kNvmeProductCodeP4J30PRO, nullptr, nullptr, kPciDeviceIdP4J30PRO},
    {kNvmeProductCodeP4J30MAX, nullptr, nullptr, kPciDeviceIdP4J30MAX},
    {kNvmeProductCodeP8P70ECO, nullptr, nullptr, kPciDeviceIdP8P70ECO},
    {kNvmeProductCodeP8P70PRO, nullptr, nullptr, kPciDeviceIdP8P70PRO},
    {kNvmeProductCodeP8P70MAX, nullptr, nullptr, kPciDeviceIdP8P70MAX},
};

// After the P8S90PRO rule.
const DeviceIdRule kDeviceIdRulesTail[] = {
    {kNvmeProductCodeP8S90MAX, nullptr, nullptr, kPciDeviceIdP8S90MAX},
    {kNvmeProductCodeP1U70IT, nullptr, nullptr, kPciDeviceIdP1X90},
    {nullptr, "Quvera 1X80", nullptr, kPciDeviceIdP1X80},
    {kNvmeProductCodeP1Z40, nullptr, nullptr, kPciDeviceIdP1Z40},
    {kNvmeProductCodeP1W30, "Corvanel", nullptr, kPciDeviceIdP1W30},
    {kNvmeProductCodeP1Z60, nullptr, nullptr, kPciDeviceIdP1Z60},
    {kNvmeProductCodeY2S, nullptr, nullptr, kPciDeviceIdY2S},
    // P2Q60 (maker) and Y9 (brand) share one device identifier.
    {kNvmeProductCodeP2Q60, "Quvera 2Q60", "Quvera_2Q60", kPciDeviceIdP2Q60},
    {kNvmeProductCodeY9, nullptr, nullptr, kPciDeviceIdP2Q60},
    {kNvmeProductCodeP1W50, nullptr, nullptr, kPciDeviceIdP1W50},
    {kNvmeProductCodeP1W50BGA, nullptr, nullptr, kPciDeviceIdP1W50BGA},
    {kNvmeProductCodeP1Z40V, "Quvera 1Z40V", nullptr, kPciDeviceIdP1Z40V},
    {nullptr, "Quvera 1Z40", nullptr, kPciDeviceIdP1Z40},
    {nullptr, "Bellwin Y2", nullptr, kPciDeviceIdP1Z40Brand},
};

// Firmware revisions that tell the brand's Y3 part numbers apart.
const DeviceIdRule kBrandY3FirmwareRules[] = {
    {nullptr, "Y5WN", nullptr, kPciDeviceIdY3},
    {nullptr, "Y4WN", nullptr, kPciDeviceIdY3W2},
    {nullptr, "Y4QY", nullptr, kPciDeviceIdP1X90},
};

// ---- Shared steps ---------------------------------------------------------------

// A P8S90PRO code on these model numbers belongs to a P1U70IT.
bool IsP1U70ITVariant(const char* strModelNumber) {
  size_t nLength = strlen(strModelNumber);
  // The length tests keep both index reads inside the string. A 'B' as the sixth character decides
  // alone; otherwise the seventh must be K, L or M.
  if (nLength > 5 && strModelNumber[5] == 'B') return true;
  return nLength > 6 && (strModelNumber[6] == 'K' || strModelNumber[6] == 'L' || strModelNumber[6] == 'M');
}

const char kBrandPrefix[] = "WK";

// A brand part number "WK<capacity><rest>" read as "WK%d%s": strRest (of
// nRestSize bytes) receives the word after the number, or stays empty when
// no number follows the prefix.
void ReadBrandPartNumber(const char* strModelNumber, char* strRest, size_t nRestSize) {
  strRest[0] = '\0';
  // The prefix is skipped without being checked, so callers must have compared it already.
  const char* pNumber = strModelNumber + strlen(kBrandPrefix);
  char* pEnd = nullptr;
  // Only the end position matters and the capacity is discarded. For "WK960Y3AB" the scan stops at
  // 'Y' and strRest becomes "Y3AB".
  strtol(pNumber, &pEnd, 10);
  // Without digits strtol leaves pEnd at its start; strRest is then empty, which callers treat as
  // neither Y3 nor Y2.
  if (pEnd == pNumber) return;
  while (isspace(static_cast<unsigned char>(*pEnd))) pEnd++;
  size_t n = 0;
  // Stops one byte early to leave room for the terminator, so a longer word is cut.
  while (pEnd[n] != '\0' && !isspace(static_cast<unsigned char>(pEnd[n])) && n + 1 < nRestSize) {
    strRest[n] = pEnd[n];
    n++;
  }
  strRest[n] = '\0';
}

}  // namespace

void GetNVMEDriveModelMPN(PDRIVE_INFO pDrive) {
  if (!pDrive) return;
  const char* M = pDrive->strModelNumber;
  char strCode[MPN_CODE_SIZE];
  GetPartNumberCode(M, MPN_PRODUCT_CODE_OFFSET, strCode);
  DRIVE_MODEL eModel = UNSUPPORTED_MODEL;

  // Two texts in this table differ by their ending: "Quvera 1X80 " has a trailing blank, so it
  // does not match a "Quvera 1X80S " number, which has its own row.
  if (ApplyRules(kModelRulesHead, strCode, M, &eModel)) {
    pDrive->eModel = eModel;
  } else if (strCode[0] != '\0' && strcmp(strCode, kNvmeProductCodeP8S90PRO) == 0) {
    // This code is settled here because it stands for two models; the middle table is not
    // consulted for it.
    pDrive->eModel = IsP1U70ITVariant(M) ? P1U70IT : P8S90PRO;
  } else if (ApplyRules(kModelRulesMiddle, strCode, M, &eModel)) {
    pDrive->eModel = eModel;
  } else if (pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId == kPciDeviceIdP1Z40V) {
    // The identifier counts only after the code and text rules above found nothing, so it cannot
    // override a model they name.
    pDrive->eModel = P1Z40V;
  } else if (ApplyRules(kModelRulesTail, strCode, M, &eModel)) {
    // The row for "Quvera 1Z40V" stands before the one for "Quvera 1Z40", because the shorter text
    // is contained in the longer and would otherwise claim those drives.
    pDrive->eModel = eModel;
  } else if (strncmp(M, kBrandPrefix, strlen(kBrandPrefix)) != 0) {
    pDrive->eModel = UNSUPPORTED_MODEL;
  } else {
    // As large as the model number field, so the word after the capacity fits uncut.
    char strRest[sizeof(pDrive->strModelNumber)];
    ReadBrandPartNumber(M, strRest, sizeof(strRest));
    if (strncmp(strRest, "Y3", 2) == 0) {
      // Y3 part numbers cover several models that the text does not separate, so the identifier
      // chooses. One that is none of the four below leaves eModel as it was on entry.
      uint16_t usDeviceId = pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId;
      if (usDeviceId == kPciDeviceIdY3W2) {
        pDrive->eModel = Y3W2;
      } else if (usDeviceId == kPciDeviceIdY3) {
        pDrive->eModel = Y3;
      } else if (usDeviceId == kPciDeviceIdP1X90) {
        pDrive->eModel = P1X90;
      } else if (usDeviceId == kPciDeviceIdR7) {
        pDrive->eModel = R7;
      }
    } else {
      // Brand numbers without a readable capacity also arrive here, with an empty strRest, and get
      // UNKNOWN_QUVERA_MODEL.
      pDrive->eModel = strncmp(strRest, "Y2", 2) == 0 ? Y2S : UNKNOWN_QUVERA_MODEL;
    }
  }
}

// Replaces an identifier already in the record, even with 0 when nothing matches. The exception is
// a Y3 brand number whose firmware revision is not listed, which keeps the old value.
void GetPCIDeviceIDMPN(PDRIVE_INFO pDrive) {
  if (!pDrive) return;
  const char* M = pDrive->strModelNumber;
  char strCode[MPN_CODE_SIZE];
  GetPartNumberCode(M, MPN_PRODUCT_CODE_OFFSET, strCode);
  uint16_t usDeviceId = 0;

  if (ApplyRules(kDeviceIdRulesHead, strCode, M, &usDeviceId)) {
    pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = usDeviceId;
  } else if (strCode[0] != '\0' && strcmp(strCode, kNvmeProductCodeP8S90PRO) == 0) {
    // The extra text test belongs to this path only: in the model path the head table already
    // catches "Quvera_1U70" and gives P1X90, which agrees with the identifier chosen here.
    bool bP1U70IT = IsP1U70ITVariant(M) || strstr(M, "Quvera_1U70");
    pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = bP1U70IT ? kPciDeviceIdP1X90 : kPciDeviceIdP8S90PRO;
  } else if (ApplyRules(kDeviceIdRulesTail, strCode, M, &usDeviceId)) {
    pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = usDeviceId;
  } else if (strncmp(M, kBrandPrefix, strlen(kBrandPrefix)) != 0) {
    // 0 marks a drive that no rule identified.
    pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = 0;
  } else {
    char strRest[sizeof(pDrive->strModelNumber)];
    ReadBrandPartNumber(M, strRest, sizeof(strRest));
    if (strncmp(strRest, "Y3", 2) == 0) {
      // The empty code switches off code matching, and the firmware revision takes the place of
      // the model number as the searched text. A revision containing "Y5WN" gives kPciDeviceIdY3,
      // from which GetNVMEDriveModelMPN then derives Y3.
      if (ApplyRules(kBrandY3FirmwareRules, "", pDrive->strFirmwareRev, &usDeviceId)) {
        pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = usDeviceId;
      }
    } else {
      // Mirrors the model path: Y2 numbers get the Y2S identifier, and other brand numbers,
      // including those without a capacity, get 0.
      pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = strncmp(strRest, "Y2", 2) == 0 ? kPciDeviceIdY2S : 0;
    }
  }
}
