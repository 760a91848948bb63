/*
 * Maps a drive record to a customer code through model tables and prefix rules. GetDriveCustomer
 * reads the firmware type only if IsFirmwareTypeNeededForCustomer says the rules will look at it,
 * then hands the text, or null, to GetCustomerFromFirmwareType, which branches on the drive type.
 * SAS drives are decided by firmware revision alone, NVMe drives by model and for some models the
 * type, SATA drives by the brand tables first and then by enterprise or legacy type codes. The
 * deciding rules take the record as const and keep no state, so the same input gives the same
 * customer.
 */
#include "drive/customer_detection.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "drive/firmware_type.h"

namespace {

// Firmware-revision prefixes of the UZR variants of the SAS drives.
const char* const aUZRFirmware[] = {"716F", "5034", "5142", "5C19", "502B", "502E", "5C1C"};


// The consumer families of the SATA drives: all of the brand.
const MODEL_SPAN kSataConsumerModels[] = {
    {JV240, RK280}, {RK350, RK350}, {JV620, JV620}, {RK710, RK710}, {JV880, RK591}, {JV621, DASK1},
};

// The enterprise SATA models, whose firmware type names the customer.
const MODEL_SPAN kSataEnterpriseModels[] = {
    {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, S6N32},
    {S3W50, S3W50},    {S6T50MAX, S6T50BOOT}, {S6V80MAX, S6V80BOOT},
};

// Enterprise models with the wider set of customer codes.
const MODEL_SPAN kSataWideCodeModels[] = {{S6K20ECO, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, S6N32}};

const MODEL_SPAN kSataS6T50Models[] = {{S6T50MAX, S6T50BOOT}};
const MODEL_SPAN kSataS6N3xModels[] = {{S6N31, S6N32}};
const MODEL_SPAN kSataTrevalsenModels[] = {{S6N30ECO, S6N30MAX}, {S6T50MAX, S6T50BOOT}};

// NVMe models whose firmware type names the customer.
const MODEL_SPAN kNvmeTypedModels[] = {{P1X80, P1X80}, {Y8, Y8}, {P1X80S, P1X80S}};

// NVMe models of the brand.
const MODEL_SPAN kNvmeBrandModels[] = {{Y3, Y3}, {Y3W2, Y3W2}, {R7, R7}, {Y6, Y6}, {Y2S, Y2S}, {Y9, Y9}};

// An H840 with this model number is the brand's drive.
const char kH840BrandModelNumber[] = "Bellwin_WK128JV240SSD1";

bool IsBrandH840(const DRIVE_INFO* pDrive) {
  // The comparison covers only the length of the constant, so a model number with more characters
  // after it still counts as the brand's.
  return pDrive->eModel == H840 &&
         strncmp(pDrive->strModelNumber, kH840BrandModelNumber, strlen(kH840BrandModelNumber)) == 0;
}

// True when the first characters of strType equal one of the codes, each
// compared over its own length.
bool TypeIsOneOf(const char* strType, std::initializer_list<const char*> codes) {
  for (const char* strCode : codes) {
    // A code longer than strType cannot match, because the comparison meets the terminating zero
    // first: "QJ" matches "QJ1" but not "Q".
    if (strncmp(strType, strCode, strlen(strCode)) == 0) return true;
  }
  return false;
}

DRIVE_CUSTOMER GetSasCustomer(const DRIVE_INFO* pDrive) {
  for (const char* strPrefix : aUZRFirmware) {
    // Only the start of the revision counts, so "5C19" followed by further characters gives UZR; a
    // revision that matches no prefix falls to QUVERA.
    if (strncmp(pDrive->strFirmwareRev, strPrefix, strlen(strPrefix)) == 0) return UZR;
  }
  return QUVERA;
}

DRIVE_CUSTOMER GetNvmeCustomer(const DRIVE_INFO* pDrive, const char* strType) {
  if (IsModelInRanges(pDrive->eModel, kNvmeTypedModels)) {
    // A type that could not be read leaves these models at QUVERA; the prefix tests below need a
    // real string.
    if (!strType) return QUVERA;
    if (TypeIsOneOf(strType, {"VR"})) return VARN;
    if (TypeIsOneOf(strType, {"JXS"})) return JXI;
    return QUVERA;
  }
  return IsModelInRanges(pDrive->eModel, kNvmeBrandModels) ? BELLWIN : QUVERA;
}

// The enterprise rules over the upper-cased firmware type; first match.
DRIVE_CUSTOMER GetSataEnterpriseCustomer(const DRIVE_INFO* pDrive, const char* strType) {
  DRIVE_MODEL eModel = pDrive->eModel;
  // G selects the models that accept the wider code set. On other enterprise models a type such as
  // "85" falls through to the final QUVERA.
  bool G = IsModelInRanges(eModel, kSataWideCodeModels);
  bool bUZR = strstr(pDrive->strModelNumber, "UZR") != nullptr;
  bool bZOR = strstr(pDrive->strModelNumber, "ZOR") != nullptr;

  // For the G models a mark in the model number is enough by itself, and UZR is tested before
  // ZORVEK: a model number with "UZR" and the type "ZR" gives UZR.
  if (G && (bUZR || TypeIsOneOf(strType, {"QJ", "QH", "QK", "48"}))) return UZR;
  // Here both the mark and the code are required; with only one of them the later rules decide.
  if (IsModelInRanges(eModel, kSataS6T50Models) && bUZR && TypeIsOneOf(strType, {"QL"})) return UZR;
  if (G && (bZOR || TypeIsOneOf(strType, {"ZR", "QC", "QD", "75", "D4"}))) return ZORVEK;
  if (TypeIsOneOf(strType, {"QA", "QY"})) return QUVERA;
  if (G && TypeIsOneOf(strType, {"F0", "2E"})) return QUVERA;
  if (IsModelInRanges(eModel, kSataS6N3xModels) && TypeIsOneOf(strType, {"AL", "AK", "HK"})) return QUVERA;
  if (TypeIsOneOf(strType, {"VR", "VN"})) return VARN;
  if (G && TypeIsOneOf(strType, {"9E", "AD"})) return VARN;
  if (TypeIsOneOf(strType, {"WN"})) return BELLWIN;
  if (TypeIsOneOf(strType, {"ZK"})) return ZORVEK;
  // The three-character codes must stand before the plain "JX" rule, which is a prefix of them
  // all: placed after it, "JXC" and "JXG" would both end as JXA.
  if (TypeIsOneOf(strType, {"JXC", "JXI", "JXT", "JX0", "JXF"})) return JXI;
  if (TypeIsOneOf(strType, {"JXG"})) return JXE;
  if (TypeIsOneOf(strType, {"JX"})) return JXA;
  if (G && TypeIsOneOf(strType, {"CD", "33"})) return JXE;
  if (G && TypeIsOneOf(strType, {"85"})) return JX;
  if (IsModelInRanges(eModel, kSataTrevalsenModels) && TypeIsOneOf(strType, {"RL"})) return TREVALSEN;
  // An unmatched enterprise type gives QUVERA, whereas an unmatched legacy type gives UNKNOWN.
  return QUVERA;
}

// The older SATA models name the customer in the second character of their
// firmware type.
DRIVE_CUSTOMER GetSataLegacyCustomer(const DRIVE_INFO* pDrive, const char* strType) {
  // The second character is read only when the first is not the terminator. An empty type gives a
  // zero character, which reaches the default case.
  char c = strType[0] != '\0' ? strType[1] : '\0';
  // This exception has to come before the switch, where 'F' means TREVALSEN for the other models.
  if (pDrive->eModel == H820DC && c == 'F') return QUVERA;
  switch (c) {
    case '0':
    case 'K':
      return QUVERA;
    case '2':
    case 'H':
      return JXI;
    case '3':
    case 'L':
      return ZORVEK;
    case '4':
    case '9':
      return UZA;
    case '5':
    case 'G':
      return JXE;
    case '6':
      return UZR;
    case '8':
      return VARN;
    case 'F':
      return TREVALSEN;
    default:
      return UNKNOWN;
  }
}

DRIVE_CUSTOMER GetSataCustomer(const DRIVE_INFO* pDrive, const char* strType) {
  // Brand drives are settled before the type is looked at, so a null type does no harm here.
  // IsFirmwareTypeNeededForCustomer tests the same two conditions; change both together.
  if (IsBrandH840(pDrive) || IsModelInRanges(pDrive->eModel, kSataConsumerModels)) return BELLWIN;
  if (!strType) return QUVERA;
  if (IsModelInRanges(pDrive->eModel, kSataEnterpriseModels)) {
    char strUpper[8] = {};
    // At most seven characters are copied, so the last zero of the buffer stays as terminator.
    for (size_t i = 0; i + 1 < sizeof(strUpper) && strType[i] != '\0'; i++) {
      // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
      // first.
      strUpper[i] = static_cast<char>(toupper(static_cast<unsigned char>(strType[i])));
    }
    return GetSataEnterpriseCustomer(pDrive, strUpper);
  }
  return GetSataLegacyCustomer(pDrive, strType);
}

}  // namespace

bool IsFirmwareTypeNeededForCustomer(const DRIVE_INFO* pDrive) {
  if (!pDrive || pDrive->eModel == UNSUPPORTED_MODEL) return false;
  switch (pDrive->eDriveType) {
    case NVME:
      // Must name the same models as the typed branch of GetNvmeCustomer, or the type would be
      // read in vain or be missing when the rules want it.
      return IsModelInRanges(pDrive->eModel, kNvmeTypedModels);
    case SATA:
      return !IsBrandH840(pDrive) && !IsModelInRanges(pDrive->eModel, kSataConsumerModels);
    default:
      return false;
  }
}

DRIVE_CUSTOMER GetCustomerFromFirmwareType(const DRIVE_INFO* pDrive, const char* strFirmwareType) {
  if (!pDrive || pDrive->eModel == UNSUPPORTED_MODEL) return UNKNOWN;
  switch (pDrive->eDriveType) {
    case SAS:
      return GetSasCustomer(pDrive);
    case NVME:
      return GetNvmeCustomer(pDrive, strFirmwareType);
    case SATA:
      return GetSataCustomer(pDrive, strFirmwareType);
    default:
      // A drive type outside the three gives QUVERA; UNKNOWN is returned here only for no record
      // or an unsupported model.
      return QUVERA;
  }
}

void GetDriveCustomer(PDRIVE_INFO pDrive, DRIVE_CUSTOMER* customer) {
  if (!customer) return;
  if (!pDrive) {
    *customer = UNKNOWN;
    return;
  }
  char strFirmwareType[4] = {};
  const char* pType = nullptr;
  // The left condition is tested first, so no firmware type is read for a drive whose customer
  // does not depend on it. On failure pType stays null, which the rules take as "not read".
  if (IsFirmwareTypeNeededForCustomer(pDrive) && GetFirmwareType(pDrive, strFirmwareType) == 0) {
    pType = strFirmwareType;
  }
  *customer = GetCustomerFromFirmwareType(pDrive, pType);
}
