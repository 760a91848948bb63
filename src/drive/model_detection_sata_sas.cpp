#include "drive/model_detection_sata_sas.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/text_utils.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_sanitize.h"
#include "cmdset/scsi_commands.h"
#include "record/scsi_layouts.h"
#include "catalogue/model_catalogue.h"
#include "drive/part_number_text.h"
#include "transport/ata_passthrough.h"
#include "transport/device_handle.h"

namespace {

// ---- Identify data -------------------------------------------------------------

// Identify words and bits read for the identity.
constexpr int kWordTrustedComputing = 48;     // bit 0: trusted computing supported
constexpr int kWordSanitize = 59;             // bit 12: sanitize feature set supported
constexpr int kWordSataCapabilities = 76;     // bits 1-3: generations 1-3 supported
constexpr int kWordSataCurrentSpeed = 77;     // bits 1-2: negotiated speed
constexpr int kWordCommandSets = 82;          // bit 1: security feature set supported
constexpr int kWordCommandSetsEnabled = 85;   // bit 0: SMART enabled
constexpr int kWordMaxLba48 = 100;            // words 100-103: 48-bit sector count
constexpr int kWordSectorSizeInfo = 106;      // bit 12: logical sector longer than 256 words
constexpr int kWordLogicalSectorSize = 117;   // words 117-118: logical sector size in words
constexpr int kWordSecurityStatus = 128;      // bit 2: security locked

constexpr unsigned char kAtaSanitizeDevice = 0xB4;  // SANITIZE STATUS EXT (features 0)

// One identify word, read byte by byte: the data may sit unaligned inside a
// packed drive record.
unsigned short IdentifyWord(const unsigned short* pIdentifyData, int nWord) {
  const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pIdentifyData) + 2 * nWord;
  return static_cast<unsigned short>(pBytes[0] | (pBytes[1] << 8));
}

bool IdentifyBit(const unsigned short* pIdentifyData, int nWord, int nBit) {
  return (IdentifyWord(pIdentifyData, nWord) >> nBit) & 1;
}

// ---- Text fields -----------------------------------------------------------------

enum TrimKind { TRIM_NONE, TRIM_TRAILING, TRIM_BOTH };

// Copies nCount bytes of drive text into the record field strField of
// nFieldSize bytes: the text ends at its first zero byte, is trimmed as asked
// and cleaned, and is cut to fit the field with its terminator.
void StoreDriveText(char* strField, size_t nFieldSize, const void* pSource, size_t nCount,
                    TrimKind eTrim) {
  char strText[256] = {};
  if (nCount > sizeof(strText) - 1) nCount = sizeof(strText) - 1;
  memcpy(strText, pSource, nCount);
  if (eTrim == TRIM_BOTH) TrimStartingAndTrailingWhiteSpaces(strText);
  if (eTrim == TRIM_TRAILING) TrimTrailingWhiteSpaces(strText);
  RemoveNonAlphaNumericCharacters(strText);
  size_t nLength = strlen(strText);
  if (nLength > nFieldSize - 1) nLength = nFieldSize - 1;
  memset(strField, 0, nFieldSize);
  memcpy(strField, strText, nLength);
}

bool Contains(const char* strText, const char* strPart) { return strstr(strText, strPart) != nullptr; }

// ---- Model rules ---------------------------------------------------------------

// Consumer model-number markers, in the order they are tested; the first
// contained marker decides.
struct ModelMarker {
  const char* strMarker;
  DRIVE_MODEL eModel;
};

const ModelMarker kConsumerMarkers[] = {
    {"WK120RK130SSD1", RK130},  {"WK250RK130SSD1", RK130},  {"WK500RK130SSD1", RK130},
    {"WK1000RK130SSD1", RK130}, {"WK240RK280SSD1", RK280},  {"WK480RK280SSD1", RK280},
    {"WK960RK280SSD1", RK280},  {"WK120RK350SSD1", RK350},  {"WK240RK350SSD1", RK350},
    {"WK480RK350SSD1", RK350},  {"JV310", JV310},           {"JV470", JV470},
    {"JV620", JV620},           {"WK1000R4SSD", DASK1},     {"WK2000R4SSD", DASK1},
    {"WK120RK590SSD1", RK590},  {"WK240RK590SSD1", RK590},  {"WK480RK590SSD1", RK590},
    {"WK1000RK590SSD1", RK590}, {"WK2000RK590SSD1", RK590}, {"RK590", RK590},
    {"G620", G620M},            {"K8-WK", K260},
};

const char kMakerName[] = "Quvera";
const char kJV240Marker[] = "JV240";
// A JV240 model number that begins with this text belongs to an H840.
const char kH840BrandModelNumber[] = "Bellwin_WK128JV240SSD1";
// The one S3R80 model number that carries the S3R60 product code.
const char kS3R80ModelNumber[] = "QVFDZUV402KRN-3GT8WELPC";
// The firmware revision that marks an RK590 whatever the rest says.
const char kRK590Firmware[] = "K9WN052";

// The model of a product code by the product-code table, UNKNOWN_QUVERA_MODEL
// when no row holds it (the code still marks a part number of the maker).
DRIVE_MODEL LookUpProductCode(const char* strCode) {
  DRIVE_MODEL eModel = GetDriveModelFromProductCode(strCode);
  return eModel == UNSUPPORTED_MODEL ? UNKNOWN_QUVERA_MODEL : eModel;
}

// The JV240 rule: a JV240 model number of the H840 brand variant is an H840.
DRIVE_MODEL ApplyJV240Rule(const char* strModelNumber) {
  return strncmp(strModelNumber, kH840BrandModelNumber, strlen(kH840BrandModelNumber)) == 0 ? H840
                                                                                          : JV240;
}

// The model of a model number without a product code, by its markers.
// *pbJV240Rule tells whether the JV240 rule decided.
DRIVE_MODEL GetModelFromMarkers(const char* strModelNumber, bool* pbJV240Rule) {
  *pbJV240Rule = false;
  bool bMakerName = Contains(strModelNumber, kMakerName);
  if (bMakerName) {
    if (Contains(strModelNumber, "H820") || Contains(strModelNumber, "K370")) {
      if (Contains(strModelNumber, "H820IT")) return H820IT;
      if (Contains(strModelNumber, "H820DC")) return H820DC;
      return H820;
    }
    if (Contains(strModelNumber, "H870")) return H870;
    if (Contains(strModelNumber, "H840")) return H840;
    if (Contains(strModelNumber, "H930")) return H930;
  }
  if (Contains(strModelNumber, kJV240Marker)) {
    *pbJV240Rule = true;
    return ApplyJV240Rule(strModelNumber);
  }
  for (const auto& marker : kConsumerMarkers) {
    if (Contains(strModelNumber, marker.strMarker)) return marker.eModel;
  }
  if (bMakerName || Contains(strModelNumber, "FDZUK")) return UNKNOWN_QUVERA_MODEL;
  return UNSUPPORTED_MODEL;
}

// ---- Sanitize probe ---------------------------------------------------------------

// Sends SANITIZE STATUS and sets bSanitizeSupport when the drive answers with
// any register set (or is attached over USB); an HBA that returns no sense
// data answers with all registers zero. Returns the probe's status.
QPX_STATUS ProbeSanitizeSupport(PDRIVE_INFO pDrive, bool bAHCIMode) {
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  ATA_TASKFILE taskFile = {};
  ATA_TASKFILE previousTaskFile = {};
  if (bAHCIMode) {
    // The same read as the sanitize check of the SATA fill: sent once.
    status = static_cast<QPX_STATUS>(SendSanitizeStatusExt(pDrive, nullptr, &taskFile, &previousTaskFile));
    if (status != QPX_STATUS_SUCCESS) {
      // Behind this controller an I/O error with the registers untouched
      // means the probe could not be answered, not that it failed.
      if (status == QPX_STATUS_IO_ERROR && taskFile.output.ucStatus == kAtaSanitizeDevice &&
          pDrive->SataDriveInfo.eRAIDController == AVAGO) {
        status = QPX_STATUS_SUCCESS;
      }
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get sanitize status");
    }
  }
  const unsigned char* pRegisters = reinterpret_cast<const unsigned char*>(&taskFile);
  bool bAnyRegister = false;
  for (size_t i = 0; i < sizeof(taskFile); i++) bAnyRegister = bAnyRegister || pRegisters[i] != 0;
  if (bAnyRegister || pDrive->SataDriveInfo.bUSBSATADevice) {
    pDrive->SataDriveInfo.bSanitizeSupport = true;
  } else {
    LogMessage(__func__, LOGLEVEL_INFO,
               "Drive %s is behind an HBA which does not return sense data. Marking drive as not "
               "supporting sanitize!",
               pDrive->strDriveId);
  }
  return status;
}

// ---- INQUIRY ------------------------------------------------------------------------

constexpr unsigned short kInquiryLength = 136;
constexpr unsigned char kSerialNumberPage = 0x80;
constexpr unsigned short kSerialNumberPageLength = 24;
constexpr size_t kInquiryVendorSerialOffset = 36;   // SAS models: serial number, 24 characters
constexpr size_t kInquiryVendorSerialLength = 24;
constexpr size_t kInquiryTcgByte = 114;             // '6': TCG Enterprise supported
constexpr unsigned short kDask2DetailsLength = 4096;
constexpr size_t kDask2ModelOffset = 24;            // model number, 40 characters
constexpr size_t kDask2ModelLength = 40;
constexpr size_t kDask2FirmwareOffset = 64;         // firmware revision, 8 characters
constexpr size_t kDask2FirmwareLength = 8;
constexpr unsigned short kDask2InfoBlockLength = 528;

bool IsEnterpriseSasModel(DRIVE_MODEL eModel) { return eModel >= W724DC && eModel <= W759DC; }

// Identity of the portable drive behind its USB bridge.
QPX_STATUS FillDask2Identity(PDRIVE_INFO pDrive, unsigned char* pBuffer) {
  memset(pBuffer, 0, kDask2DetailsLength);
  GetDask2Details(pDrive, pBuffer, kDask2DetailsLength);
  StoreDriveText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev),
                 pBuffer + kDask2FirmwareOffset, kDask2FirmwareLength, TRIM_TRAILING);
  StoreDriveText(pDrive->strModelNumber, sizeof(pDrive->strModelNumber),
                 pBuffer + kDask2ModelOffset, kDask2ModelLength, TRIM_TRAILING);
  memset(pBuffer, 0, kDask2DetailsLength);
  QPX_STATUS status = static_cast<QPX_STATUS>(
      GetReadInfoBlockDask2(pDrive, pBuffer, kDask2InfoBlockLength));
  const READ_INFO_BLOCK_DASK2* pInfo = reinterpret_cast<const READ_INFO_BLOCK_DASK2*>(pBuffer);
  // The length byte comes from the bridge: never read past the serial field.
  size_t nSerialLength = pInfo->ucLengthforSerial;
  if (nSerialLength > sizeof(pInfo->ucSerialNum)) nSerialLength = sizeof(pInfo->ucSerialNum);
  StoreDriveText(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), pInfo->ucSerialNum,
                 nSerialLength, TRIM_TRAILING);
  memset(pBuffer, 0, kDask2DetailsLength);
  pDrive->eTCGStatus = TCG_STATUS_NOT_SUPPORTED;
  pDrive->eTCGSSC = TCG_SSC_NONE;
  return status;
}

// Serial number of another maker's SCSI drive from its unit serial number
// page. Not-ready is logged and not returned.
QPX_STATUS FillSerialFromVpd(PDRIVE_INFO pDrive) {
  unsigned char aPage[kSerialNumberPageLength] = {};
  QPX_STATUS status = static_cast<QPX_STATUS>(
      GetInquiryData(pDrive, kSerialNumberPage, aPage, kSerialNumberPageLength));
  if (status == QPX_STATUS_DEVICE_NOT_READY) {
    LogMessage(__func__, LOGLEVEL_DEBUG,
               "Failed to get Serial Number from Inquiry data for non-quvera drive %s. Status = %d",
               pDrive->strDriveId, status);
    return QPX_STATUS_SUCCESS;
  }
  if (status != QPX_STATUS_SUCCESS) return status;
  const INQ_SERIAL_NUM_VPD* pVpd = reinterpret_cast<const INQ_SERIAL_NUM_VPD*>(aPage);
  if (pVpd->ucPageCode == kSerialNumberPage) {
    StoreDriveText(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), pVpd->strSerialNumber,
                   sizeof(pVpd->strSerialNumber), TRIM_TRAILING);
  }
  return status;
}

// ---- SMART data --------------------------------------------------------------------

constexpr size_t kJV620VariantOffset = 406;  // NAND generation of a JV620, 3 bytes
constexpr size_t kRK590VariantOffset = 435;  // NAND generation of an RK590, 3 bytes

struct SmartVariant {
  DRIVE_MODEL eFamily;
  size_t nOffset;
  const char* strGeneration;  // compared as 3 bytes
  DRIVE_MODEL eModel;
};

const SmartVariant kSmartVariants[] = {
    {JV620, kJV620VariantOffset, "T41", JV621}, {JV620, kJV620VariantOffset, "T85", JV624},
    {RK590, kRK590VariantOffset, "T41", RK591}, {RK590, kRK590VariantOffset, "R53", RK592},
    {RK590, kRK590VariantOffset, "T61", RK593}, {RK590, kRK590VariantOffset, "T85", RK594},
};

constexpr int kSmartDataSize = 512;

}  // namespace

void CopyIdentifyString(const unsigned short* pIdentifyData, int nWord, int nChars, char* strOut) {
  memcpy(strOut, reinterpret_cast<const unsigned char*>(pIdentifyData) + 2 * nWord, nChars);
  strOut[nChars] = '\0';
  ConvertATAString(strOut, nChars);
}

DRIVE_MODEL GetDriveModel(const unsigned short* identifyData) {
  if (!identifyData) return UNSUPPORTED_MODEL;
  char strModelNumber[48] = {};
  char strPartNumber[IDD_PART_NUMBER_CHARS + 1] = {};
  CopyIdentifyString(identifyData, IDD_MODEL_NUMBER_WORD, IDD_MODEL_NUMBER_CHARS, strModelNumber);
  CopyIdentifyString(identifyData, IDD_PART_NUMBER_WORD, IDD_PART_NUMBER_CHARS, strPartNumber);

  // The product code: from the part number words when they hold a part
  // number, else from a part number inside the model number.
  char strCode[MPN_CODE_SIZE] = {};
  if (BeginsWithPartNumber(strPartNumber)) {
    CopyPartNumberField(strPartNumber, MPN_PRODUCT_CODE_OFFSET, MPN_CODE_SIZE - 1, strCode);
  } else {
    GetPartNumberCode(strModelNumber, MPN_PRODUCT_CODE_OFFSET, strCode);
  }

  DRIVE_MODEL eModel = UNSUPPORTED_MODEL;
  bool bJV240Rule = false;
  if (strCode[0] != '\0') {
    eModel = LookUpProductCode(strCode);
    if (eModel == S3R60) {
      char strTrimmed[sizeof(strModelNumber)];
      memcpy(strTrimmed, strModelNumber, sizeof(strTrimmed));
      TrimTrailingWhiteSpaces(strTrimmed);
      if (strcmp(strTrimmed, kS3R80ModelNumber) == 0) eModel = S3R80;
    } else if (eModel == JV240) {
      bJV240Rule = true;
      eModel = ApplyJV240Rule(strModelNumber);
    }
  } else {
    eModel = GetModelFromMarkers(strModelNumber, &bJV240Rule);
  }

  // Firmware refinement.
  char strFirmware[IDD_FIRMWARE_REV_CHARS + 1] = {};
  CopyIdentifyString(identifyData, IDD_FIRMWARE_REV_WORD, IDD_FIRMWARE_REV_CHARS, strFirmware);
  char strCleanFirmware[sizeof(strFirmware)];
  memcpy(strCleanFirmware, strFirmware, sizeof(strFirmware));
  TrimStartingAndTrailingWhiteSpaces(strCleanFirmware);
  RemoveNonAlphaNumericCharacters(strCleanFirmware);
  if (strcmp(strCleanFirmware, kRK590Firmware) == 0) return RK590;
  if (!bJV240Rule && eModel == H820IT && strncmp(strFirmware, "QL", 2) == 0) return H820ITL;
  return eModel;
}

QPX_STATUS ReadIdentifyIntoRecord(const char* strFunction, PDRIVE_INFO pDrive) {
  unsigned short ausIdentify[256] = {};
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(GetIdentifyDeviceData(pDrive, ausIdentify));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(strFunction, LOGLEVEL_ERROR, "Failed to get identify info from %s", pDrive->strDriveId);
    return eStatus;
  }
  static_assert(sizeof(ausIdentify) == sizeof(pDrive->SataDriveInfo.usIdentifyData), "256 identify words");
  memcpy(pDrive->SataDriveInfo.usIdentifyData, ausIdentify, sizeof(ausIdentify));
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetDriveInfoFromIdentify(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType == SATA && (pDrive->SataDriveInfo.eRAIDController == JX_RAID ||
                                     pDrive->SataDriveInfo.eRAIDController == UNKNOWN_CONTROLLER)) {
    return QPX_STATUS_SUCCESS;
  }
  // An aligned copy of the identify words kept in the packed record.
  unsigned short aIdentify[256];
  memcpy(aIdentify, pDrive->SataDriveInfo.usIdentifyData, sizeof(aIdentify));

  uint64_t ullSectorSize = 512;
  if (IdentifyBit(aIdentify, kWordSectorSizeInfo, 12)) {
    ullSectorSize = 2ull * (IdentifyWord(aIdentify, kWordLogicalSectorSize) +
                            65536ull * IdentifyWord(aIdentify, kWordLogicalSectorSize + 1));
  }
  uint64_t ullSectors = 0;
  for (int i = 3; i >= 0; i--) ullSectors = (ullSectors << 16) | IdentifyWord(aIdentify, kWordMaxLba48 + i);
  pDrive->SataDriveInfo.uiLogicalSectorSize = static_cast<uint32_t>(ullSectorSize);
  pDrive->ullTotalCapacity = ullSectors * ullSectorSize;
  pDrive->SataDriveInfo.bSMARTEnabled = IdentifyBit(aIdentify, kWordCommandSetsEnabled, 0);

  // Serial number without any blank, inner ones included.
  char strText[IDD_MODEL_NUMBER_CHARS + 1];
  CopyIdentifyString(aIdentify, IDD_SERIAL_NUMBER_WORD, IDD_SERIAL_NUMBER_CHARS, strText);
  char strSerial[IDD_SERIAL_NUMBER_CHARS + 1] = {};
  size_t nSerial = 0;
  for (size_t i = 0; strText[i] != '\0'; i++) {
    if (!isspace(static_cast<unsigned char>(strText[i]))) strSerial[nSerial++] = strText[i];
  }
  StoreDriveText(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), strSerial, nSerial,
                 TRIM_NONE);
  CopyIdentifyString(aIdentify, IDD_FIRMWARE_REV_WORD, IDD_FIRMWARE_REV_CHARS, strText);
  StoreDriveText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), strText,
                 IDD_FIRMWARE_REV_CHARS, TRIM_BOTH);
  CopyIdentifyString(aIdentify, IDD_MODEL_NUMBER_WORD, IDD_MODEL_NUMBER_CHARS, strText);
  StoreDriveText(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), strText,
                 IDD_MODEL_NUMBER_CHARS, TRIM_BOTH);

  bool bAHCIMode = false;
  QPX_STATUS status = static_cast<QPX_STATUS>(CheckForAhciMode(pDrive, bAHCIMode));
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to determine AHCI mode!\n");
    return status;
  }
  if (pDrive->eDriveType != SATA) return QPX_STATUS_SUCCESS;

  unsigned short usSpeed = IdentifyWord(aIdentify, kWordSataCurrentSpeed);
  if ((usSpeed & 0x6) == 0x6) {
    pDrive->SataDriveInfo.sSataCurrentLinkSpeed = SATA_GEN3;
  } else if (usSpeed & 0x4) {
    pDrive->SataDriveInfo.sSataCurrentLinkSpeed = SATA_GEN2;
  } else if (usSpeed & 0x2) {
    pDrive->SataDriveInfo.sSataCurrentLinkSpeed = SATA_GEN1;
  }
  unsigned short usCapabilities = IdentifyWord(aIdentify, kWordSataCapabilities);
  if (usCapabilities & 0x8) {
    pDrive->SataDriveInfo.sSataMaxLinkSpeed = SATA_GEN3;
  } else if (usCapabilities & 0x4) {
    pDrive->SataDriveInfo.sSataMaxLinkSpeed = SATA_GEN2;
  } else if (usCapabilities & 0x2) {
    pDrive->SataDriveInfo.sSataMaxLinkSpeed = SATA_GEN1;
  }

  if (!IdentifyBit(aIdentify, kWordTrustedComputing, 0)) {
    if (pDrive->eTCGStatus > TCG_STATUS_DISABLED) return QPX_STATUS_SUCCESS;
  } else if (!IdentifyBit(aIdentify, kWordCommandSets, 1)) {
    pDrive->eTCGStatus = TCG_STATUS_ACTIVATED;
    return QPX_STATUS_SUCCESS;
  } else {
    pDrive->eTCGStatus = TCG_STATUS_DISABLED;
  }

  if (!IdentifyBit(aIdentify, kWordSanitize, 12) || IdentifyBit(aIdentify, kWordSecurityStatus, 2)) {
    return QPX_STATUS_SUCCESS;
  }
  return ProbeSanitizeSupport(pDrive, bAHCIMode);
}

QPX_STATUS GetDriveInfoFromInquiry(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Large enough for the inquiry data and the bridge's detail block.
  static_assert(kDask2DetailsLength >= kInquiryLength, "one buffer serves every read");
  unsigned char aBuffer[kDask2DetailsLength] = {};
  QPX_STATUS status = static_cast<QPX_STATUS>(GetInquiryData(pDrive, 0, aBuffer, kInquiryLength));
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to get Inquiry data for drive %s. Status = %d",
               pDrive->strDriveId, status);
    return status;
  }
  INQUIRY_STD_DATA inquiry;
  memcpy(&inquiry, aBuffer, sizeof(inquiry));

  if (IsEnterpriseSasModel(pDrive->eModel)) {
    StoreDriveText(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber),
                   aBuffer + kInquiryVendorSerialOffset, kInquiryVendorSerialLength, TRIM_TRAILING);
    // Vendor and product identification together form the model number.
    StoreDriveText(pDrive->strModelNumber, sizeof(pDrive->strModelNumber),
                   aBuffer + offsetof(INQUIRY_STD_DATA, strVendor),
                   sizeof(inquiry.strVendor) + sizeof(inquiry.strProductID), TRIM_BOTH);
    if (aBuffer[kInquiryTcgByte] == '6') {
      pDrive->eTCGStatus = TCG_STATUS_DISABLED;
      pDrive->eTCGSSC = TCG_SSC_ENTERPRISE;
    }
  } else if (pDrive->eModel == DASK2) {
    return FillDask2Identity(pDrive, aBuffer);
  } else {
    StoreDriveText(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), inquiry.strProductID,
                   sizeof(inquiry.strProductID), TRIM_BOTH);
    status = FillSerialFromVpd(pDrive);
  }
  StoreDriveText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), inquiry.strProductRevision,
                 sizeof(inquiry.strProductRevision), TRIM_NONE);
  return status;
}

QPX_STATUS RefreshFirmwareRevision(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType == SATA) {
    unsigned short aIdentify[256] = {};
    const QPX_STATUS status = static_cast<QPX_STATUS>(GetIdentifyDeviceData(pDrive, aIdentify));
    if (status != QPX_STATUS_SUCCESS) return status;
    char strText[IDD_FIRMWARE_REV_CHARS + 1];
    CopyIdentifyString(aIdentify, IDD_FIRMWARE_REV_WORD, IDD_FIRMWARE_REV_CHARS, strText);
    StoreDriveText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), strText, IDD_FIRMWARE_REV_CHARS,
                   TRIM_BOTH);
    return QPX_STATUS_SUCCESS;
  }
  if (pDrive->eDriveType != SAS) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  unsigned char aBuffer[kDask2DetailsLength] = {};
  if (pDrive->eModel == DASK2) {
    const QPX_STATUS status = static_cast<QPX_STATUS>(GetDask2Details(pDrive, aBuffer, kDask2DetailsLength));
    if (status != QPX_STATUS_SUCCESS) return status;
    StoreDriveText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), aBuffer + kDask2FirmwareOffset,
                   kDask2FirmwareLength, TRIM_TRAILING);
    return QPX_STATUS_SUCCESS;
  }
  const QPX_STATUS status = static_cast<QPX_STATUS>(GetInquiryData(pDrive, 0, aBuffer, kInquiryLength));
  if (status != QPX_STATUS_SUCCESS) return status;
  StoreDriveText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev),
                 aBuffer + offsetof(INQUIRY_STD_DATA, strProductRevision),
                 sizeof(INQUIRY_STD_DATA::strProductRevision), TRIM_NONE);
  return QPX_STATUS_SUCCESS;
}

DRIVE_MODEL GetModelFromSmartData(DRIVE_MODEL eModel, const unsigned char* pSmartData) {
  if (!pSmartData) return eModel;
  for (const auto& variant : kSmartVariants) {
    if (variant.eFamily == eModel && memcmp(pSmartData + variant.nOffset, variant.strGeneration, 3) == 0) {
      return variant.eModel;
    }
  }
  return eModel;
}

QPX_STATUS GetActualSMIDriveModel(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eModel != JV620 && pDrive->eModel != RK590) return QPX_STATUS_SUCCESS;
  unsigned char aSmartData[kSmartDataSize] = {};
  QPX_STATUS status = static_cast<QPX_STATUS>(AtaSMARTReadData(pDrive, aSmartData));
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read smart data, status = %d\n", status);
    return status;
  }
  pDrive->eModel = GetModelFromSmartData(pDrive->eModel, aSmartData);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetFirmwareMajorMinorVersion(const char* strRevision, int* pnMajor, int* pnMinor) {
  if (!strRevision || !pnMajor || !pnMinor || strlen(strRevision) < 6) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  char strMajor[3] = {strRevision[1], strRevision[2], '\0'};
  char strMinor[3] = {strRevision[4], strRevision[5], '\0'};
  *pnMajor = static_cast<int>(strtol(strMajor, nullptr, 10));
  *pnMinor = static_cast<int>(strtol(strMinor, nullptr, 10));
  return QPX_STATUS_SUCCESS;
}
