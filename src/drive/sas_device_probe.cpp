// The classification of a SCSI device as a SAS drive of the maker, a RAID
// controller's volume, the maker's portable drive behind its USB bridge, or
// (anything else) a SATA drive.
#include <cstring>
#include <string>

#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "record/scsi_layouts.h"
#include "config/qpx_config.h"
#include "drive/drive_info_sas.h"

namespace {

typedef struct _SAS_MODEL_KEY {
  const char* strKey;
  DRIVE_MODEL eModel;
} SAS_MODEL_KEY;

// Model texts of the maker's SAS drives, in the order they are looked for.
const SAS_MODEL_KEY kSasModelTexts[] = {
    {"W758DC", W758DC}, {"W736DC", W736DC}, {"W724DC", W724DC}, {"W759DC", W759DC}};

// Product codes of the maker's part number ("QVFD" and 11 characters on).
const SAS_MODEL_KEY kSasProductCodes[] = {
    {qpxconfig::kSasProductCodeW758DC, W758DC},
    {qpxconfig::kSasProductCodeW736DC, W736DC},
    {qpxconfig::kSasProductCodeW724DC, W724DC},
    {qpxconfig::kSasProductCodeW759DC, W759DC},
};

// Vendor identifications of RAID controllers whose volumes answer as SCSI disks.
const char* const kRaidVolumeVendors[] = {"LSI", "AVAGO", "VARN", "Intel", "Adaptec", "ASR", "JX"};

constexpr const char kPartNumberMark[] = "QVFD";
constexpr size_t kProductCodeOffset = 11;  // from the start of "QVFD"
constexpr size_t kProductCodeLength = 2;
constexpr const char kPortableDriveProduct[] = "Bellwin R4";
constexpr unsigned short kInfoBlockReadLength = 528;
constexpr uint16_t kPortableDriveProductId = 0x5602;
constexpr uint16_t kPortableDriveDeviceId = 0x5013;

bool VendorBeginsWith(const INQUIRY_STD_DATA& inquiry, const char* strPrefix) {
  const size_t nLength = strlen(strPrefix);
  return nLength <= sizeof inquiry.strVendor && memcmp(inquiry.strVendor, strPrefix, nLength) == 0;
}

// The inquiry text from the product identification on, up to its first NUL.
std::string ProductText(const INQUIRY_STD_DATA& inquiry) {
  const char* pStart = inquiry.strProductID;
  const size_t nMax = sizeof inquiry - offsetof(INQUIRY_STD_DATA, strProductID);
  return std::string(pStart, strnlen(pStart, nMax));
}

bool IsRaidVolume(const INQUIRY_STD_DATA& inquiry) {
  for (const char* strVendor : kRaidVolumeVendors) {
    if (VendorBeginsWith(inquiry, strVendor)) return true;
  }
  return false;
}

void MarkSas(PDRIVE_INFO pDrive, DRIVE_MODEL eModel, int* pIsSASDrive) {
  pDrive->eDriveType = SAS;
  pDrive->eModel = eModel;
  *pIsSASDrive = 1;
}

// A SAS drive of a known SAS model; without one the device is taken as SATA.
void MarkSasModelOrSata(PDRIVE_INFO pDrive, DRIVE_MODEL eModel, int* pIsSASDrive) {
  if (eModel != UNSUPPORTED_MODEL) {
    MarkSas(pDrive, eModel, pIsSASDrive);
  } else {
    pDrive->eDriveType = SATA;
  }
}

// The portable drive answers through its USB bridge, whose info block names it.
QPX_STATUS ClassifyPortableDrive(PDRIVE_INFO pDrive, int* pIsSASDrive) {
  unsigned char ucBlock[kInfoBlockReadLength] = {};
  const int nStatus = GetReadInfoBlockDask2(pDrive, ucBlock, sizeof ucBlock);
  READ_INFO_BLOCK_DASK2 block;
  memcpy(&block, ucBlock, sizeof block);
  if (nStatus == QPX_STATUS_SUCCESS && block.usVID == qpxconfig::kPciVendorIdUsbBridge &&
      block.usPID == kPortableDriveProductId && block.usDID == kPortableDriveDeviceId) {
    MarkSas(pDrive, DASK2, pIsSASDrive);
  } else {
    pDrive->eDriveType = SATA;
  }
  return static_cast<QPX_STATUS>(nStatus);
}

}  // namespace

DRIVE_MODEL SasModelFromProductText(const std::string& strProduct) {
  for (const SAS_MODEL_KEY& key : kSasModelTexts) {
    if (strProduct.find(key.strKey) != std::string::npos) return key.eModel;
  }
  return UNSUPPORTED_MODEL;
}

DRIVE_MODEL SasModelFromProductCode(const std::string& strProduct) {
  const size_t nMark = strProduct.find(kPartNumberMark);
  if (nMark == std::string::npos || nMark + kProductCodeOffset + kProductCodeLength > strProduct.size()) {
    return UNSUPPORTED_MODEL;
  }
  const std::string strCode = strProduct.substr(nMark + kProductCodeOffset, kProductCodeLength);
  for (const SAS_MODEL_KEY& key : kSasProductCodes) {
    if (strCode == key.strKey) return key.eModel;
  }
  return UNSUPPORTED_MODEL;
}

QPX_STATUS IsSASDrive(PDRIVE_INFO pDrive, int* pIsSASDrive) {
  if (pDrive == nullptr || pIsSASDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *pIsSASDrive = 0;
  unsigned char ucData[sizeof(INQUIRY_STD_DATA)] = {};
  const int nStatus = GetInquiryData(pDrive, 0, ucData, sizeof ucData);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to get Inquiry data for drive %s. Status = %d",
               pDrive->strDriveId, nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  INQUIRY_STD_DATA inquiry;
  memcpy(&inquiry, ucData, sizeof inquiry);
  const std::string strProduct = ProductText(inquiry);

  if (VendorBeginsWith(inquiry, "QUVERA")) {
    MarkSasModelOrSata(pDrive, SasModelFromProductText(strProduct), pIsSASDrive);
    return QPX_STATUS_SUCCESS;
  }
  if (strProduct.find(kPartNumberMark) != std::string::npos) {
    MarkSasModelOrSata(pDrive, SasModelFromProductCode(strProduct), pIsSASDrive);
    return QPX_STATUS_SUCCESS;
  }
  if (IsRaidVolume(inquiry)) {
    MarkSas(pDrive, UNSUPPORTED_MODEL, pIsSASDrive);
    return QPX_STATUS_SUCCESS;
  }
  if (strProduct.find(kPortableDriveProduct) != std::string::npos) {
    return ClassifyPortableDrive(pDrive, pIsSASDrive);
  }
  pDrive->eDriveType = SATA;
  return QPX_STATUS_SUCCESS;
}
