/*
 * Updates drive firmware from an image file, by separate routes for NVMe firmware, NVMe boot
 * partitions and SATA drives. Each route measures the file, refuses sizes the transfer cannot
 * carry and loads the image into memory before the download starts, so a bad file is found while
 * the drive still has its old firmware. The NVMe routes then download and, on request, activate.
 * The SATA route also depends on whether the controller runs in IDE or AHCI mode, reads the
 * drive's identity again afterwards, and ends with a vendor-unique lock on the models that take
 * one. Fixed waits between the steps are part of the sequence.
 */
#include "drive/firmware_image_update.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_microcode.h"
#include "cmdset/nvme_firmware.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/nvme_boot_partition.h"
#include "drive/qpx_api.h"
#include "platform/platform.h"
#include "transport/device_handle.h"
#include "vu/sata_vu_unlock.h"
#include "transport/nvme_operation_lock.h"

namespace {

constexpr unsigned int kSecondMs = 1000;
constexpr unsigned int kP8M60WaitMs = 70 * kSecondMs;
constexpr unsigned int kSataPadding = 256;
constexpr size_t kOlderImageMarkFromEnd = 516;
constexpr uint32_t kOlderImageMark = 0xFEEDFACEu;
constexpr char kTrimRangesFile[] = "lbaRanges.cfg";

// The buffer comes from calloc, so it must be released with free and not with delete. Ownership by
// this type covers the early returns.
typedef std::unique_ptr<unsigned char, decltype(&free)> IMAGE_BUFFER;

enum IMAGE_READ { IMAGE_READ_OK, IMAGE_NO_MEMORY, IMAGE_NOT_OPENED, IMAGE_NOT_READ };

// Reads nImageSize bytes of the file into a zeroed buffer of nBufferSize
// bytes (at least nImageSize).
IMAGE_READ ReadImage(const char* strPath, unsigned int nImageSize, unsigned int nBufferSize, IMAGE_BUFFER* pBuffer) {
  // Zeroing matters when nBufferSize exceeds nImageSize: the bytes past the image are sent to the
  // drive as padding. The buffer stays with pBuffer even when the open or the read fails.
  pBuffer->reset(static_cast<unsigned char*>(calloc(nBufferSize, 1)));
  if (!*pBuffer) return IMAGE_NO_MEMORY;
  FILE* fp = fopen(strPath, "rb");
  if (!fp) return IMAGE_NOT_OPENED;
  // Reading in units of one byte makes the result a byte count, so a file that has become shorter
  // since it was measured is reported as IMAGE_NOT_READ.
  const size_t nRead = fread(pBuffer->get(), 1, nImageSize, fp);
  fclose(fp);
  return nRead == nImageSize ? IMAGE_READ_OK : IMAGE_NOT_READ;
}

// The whole image of an NVMe firmware or boot file: 19 for file failures.
QPX_STATUS ReadNvmeImage(const char* strPath, unsigned int nImageSize, IMAGE_BUFFER* pBuffer) {
  switch (ReadImage(strPath, nImageSize, nImageSize, pBuffer)) {
    case IMAGE_READ_OK:
      return QPX_STATUS_SUCCESS;
    case IMAGE_NO_MEMORY:
      return QPX_STATUS_MALLOC_FAILED;
    case IMAGE_NOT_OPENED:
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to open %s!", strPath);
      return QPX_STATUS_SYSTEM_ERROR;
    case IMAGE_NOT_READ:
      break;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read %u bytes from %s", nImageSize, strPath);
  return QPX_STATUS_SYSTEM_ERROR;
}

// The outcome is only printed. Nothing is returned, so a failed deallocate request does not stop
// the update that follows.
void TrimBeforeUpdate(PDRIVE_INFO pDrive) {
  printf("\nDataset management deallocate request is sent to the controller. Please wait for status!");
  char strFile[sizeof kTrimRangesFile];
  memcpy(strFile, kTrimRangesFile, sizeof kTrimRangesFile);
  const QPX_STATUS eStatus = QPXDataSetMgmtNVME(pDrive, strFile);
  if (eStatus != QPX_STATUS_SUCCESS) {
    printf("STATUS:Failed with ERROR:%d\n", eStatus);
  } else {
    printf("STATUS:SUCCESS");
  }
}

bool IsBehindBridgeOrRaid(const DRIVE_INFO* pDrive) {
  return pDrive->sAvagoRaidInfo.bIsMegaRAID || pDrive->SataDriveInfo.bUSBSATADevice;
}

// The waits after a download, then the identity read again.
QPX_STATUS SettleAfterDownload(PDRIVE_INFO pDrive) {
  // The waits add up. A directly attached G620M gets 5 + 1 = 6 seconds, one behind a USB bridge or
  // RAID controller 15 + 5 + 1 = 21, the other listed models 5 + 1 = 6, and the rest 1.
  const DRIVE_MODEL eModel = pDrive->eModel;
  const bool bIndirect = IsBehindBridgeOrRaid(pDrive);
  if (eModel == G620M) PlatformSleepMs((bIndirect ? 15 : 5) * kSecondMs);
  if (eModel == H820 || eModel == H820DC || eModel == JV240 || eModel == RK130 || eModel == RK280 ||
      eModel == RK350 || (eModel == G620M && bIndirect))
    PlatformSleepMs(5 * kSecondMs);
  PlatformSleepMs(kSecondMs);
  // The download has already succeeded here, yet a failure to read or interpret the identity
  // becomes the result of the whole update. An error from this step therefore does not mean that
  // the image was rejected.
  QPX_STATUS eStatus = ReadIdentifyIntoRecord(__func__, pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = GetDriveInfoFromIdentify(pDrive)) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to update drive details after firmware update!\n");
  return eStatus;
}

// Steps of the SATA update between the mode check and the final lock.
QPX_STATUS DownloadSataImage(PDRIVE_INFO pDrive, const char* strPath, int nOverride, bool bIdeMode) {
  // bIdeMode is also true when the mode could not be determined, so a G620M is refused in that
  // case as well.
  if (pDrive->eModel == G620M && bIdeMode) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to update firmware on G620M when drive is in IDE mode!\n");
    return QPX_STATUS_FIRMWARE_UPDATE_FAILED_IDE_MODE;
  }
  unsigned int nImageSize = 0;
  QPX_STATUS eStatus = GetImageSize(strPath, &nImageSize);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (nImageSize == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware image file size %d\n", nImageSize);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  const unsigned int nTransfer = SataImageTransferSize(nImageSize);
  if (nTransfer == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "File [%s] size [%d] is not on 256 or 512 byte boundary!\n", strPath,
               nImageSize);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  // Declared before the read so that each return below frees the image.
  IMAGE_BUFFER image(nullptr, &free);
  switch (ReadImage(strPath, nImageSize, nTransfer, &image)) {
    case IMAGE_READ_OK:
      break;
    case IMAGE_NO_MEMORY:
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for Image!");
      return QPX_STATUS_MALLOC_FAILED;
    case IMAGE_NOT_OPENED:
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open firmware image file %s", strPath);
      return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
    case IMAGE_NOT_READ:
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read firmware image %s", strPath);
      return QPX_STATUS_IO_ERROR;
  }
  if (pDrive->eModel == JV620 && (eStatus = GetActualSMIDriveModel(pDrive)) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to GetActualSMIDriveModel, status = %d\n", eStatus);
    return eStatus;
  }
  // Must come before the download, since it is the last chance to refuse the image. It is given
  // the padded size because the mark's position is counted from the end of what is sent.
  if ((eStatus = CheckOlderH820Image(pDrive, image.get(), nTransfer, bIdeMode)) != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = static_cast<QPX_STATUS>(
      AtaDownloadMicrocode(pDrive, image.get(), static_cast<int>(nTransfer), nullptr, nOverride));
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  return SettleAfterDownload(pDrive);
}

// Models that take no vendor-unique lock after an update.
bool TakesNoLock(DRIVE_MODEL eModel) {
  // The last test relies on the enum order from JV621 to DASK1. The caller asks after the
  // download, so the model the record holds by then decides.
  return eModel == RK130 || eModel == RK280 || eModel == RK350 || eModel == JV620 || eModel == RK590 ||
         eModel == RK591 || (eModel >= JV621 && eModel <= DASK1);
}

}  // namespace

QPX_STATUS UpdateImageNVME(PDRIVE_INFO pDrive, const char* strImageFilePath, int nFWSlot, int nOverride,
                           bool bFWActivate, int ucCA, bool IsReset, bool bIsTrim) {
  (void)nOverride;
  (void)IsReset;
  if (!pDrive || !strImageFilePath) return QPX_STATUS_INVALID_PARAMETER;
  unsigned int nImageSize = 0;
  QPX_STATUS eStatus = GetImageSize(strImageFilePath, &nImageSize);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // The NVMe download command counts its data in 4-byte units, so 4096 bytes pass and 4098
  // (remainder 2) are refused.
  if (nImageSize == 0 || nImageSize % 4 != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware image file size %d\n", nImageSize);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  IMAGE_BUFFER image(nullptr, &free);
  if ((eStatus = ReadNvmeImage(strImageFilePath, nImageSize, &image)) != QPX_STATUS_SUCCESS) return eStatus;
  // Taken after the file is loaded, so slow or failing file access does not hold it. The object
  // lives until the function returns and so spans the deallocation, the download, the activation
  // and the long wait.
  NVME_OPERATION_LOCK lock(pDrive);
  if (lock.Status() != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(lock.Status());
  if (bIsTrim && pDrive->eModel == P1U70IT) TrimBeforeUpdate(pDrive);
  eStatus = static_cast<QPX_STATUS>(
      NVMEFirmwareImageDownload(pDrive, image.get(), static_cast<int>(nImageSize), nFWSlot));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware Image Download command failed with status %d", eStatus);
    return eStatus;
  }
  if (bFWActivate) {
    eStatus = static_cast<QPX_STATUS>(NVMEFirmwareActivate(pDrive, nFWSlot, 1, 0, ucCA));
    // A required restart is not treated as a failure: the function goes on through the wait and
    // returns that status, so callers must expect it beside 0.
    if (eStatus != QPX_STATUS_SUCCESS && eStatus != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Firmware Activate command failed with status %d", eStatus);
      return eStatus;
    }
  }
  // This wait of 70 seconds applies whether or not activation was requested.
  if ((pDrive->eModel == P8M60MAX || pDrive->eModel == P8M60PRO) &&
      pDrive->NVMEDriveInfo.eDriverType != WINDOWS10_INBOX_DRIVER)
    PlatformSleepMs(kP8M60WaitMs);
  return eStatus;
}

// Download, replace and activation all address the same ucBPSlot, and a failure stops the
// sequence. Without bBPActivate the new image is left in its partition and the result is that of
// the replace step.
QPX_STATUS UpdateBPImageNVME(PDRIVE_INFO pDrive, const char* strImageFilePath, unsigned char ucBPSlot,
                             bool bBPActivate) {
  if (!pDrive || !strImageFilePath) return QPX_STATUS_INVALID_PARAMETER;
  unsigned int nImageSize = 0;
  QPX_STATUS eStatus = GetImageSize(strImageFilePath, &nImageSize);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (nImageSize == 0 || nImageSize % 4 != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Boot image file size %d\n", nImageSize);
    return QPX_STATUS_INVALID_BOOT_IMAGE_FILE;
  }
  IMAGE_BUFFER image(nullptr, &free);
  if ((eStatus = ReadNvmeImage(strImageFilePath, nImageSize, &image)) != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = static_cast<QPX_STATUS>(
      NVMEBootImageDownload(pDrive, image.get(), static_cast<int>(nImageSize), ucBPSlot));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Boot Image Download command failed with status %d", eStatus);
    return eStatus;
  }
  if ((eStatus = static_cast<QPX_STATUS>(NVMEBPReplace(pDrive, ucBPSlot))) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Boot partition replace command failed with status %d", eStatus);
    return eStatus;
  }
  PlatformSleepMs(kSecondMs);
  if (bBPActivate && (eStatus = static_cast<QPX_STATUS>(NVMEBPActivate(pDrive, ucBPSlot))) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Boot partition activate command failed with status %d", eStatus);
  return eStatus;
}

// A return of 0 means the size is refused. 1024 is sent as it is, 768 is an odd multiple of 256
// and grows to 1024, and 700 gives 0. The upper bound catches 4294967040, where adding 256 would
// wrap to 0.
unsigned int SataImageTransferSize(unsigned int nImageSize) {
  if (nImageSize == 0) return 0;
  if (nImageSize % 512 == 0) return nImageSize;
  if (nImageSize % kSataPadding == 0 && nImageSize <= UINT32_MAX - kSataPadding) return nImageSize + kSataPadding;
  return 0;
}

QPX_STATUS CheckOlderH820Image(const DRIVE_INFO* pDrive, const unsigned char* pImage, size_t nTransferSize,
                                bool bIdeMode) {
  // The size test also keeps the subtraction below from reaching in front of the buffer: a
  // 512-byte transfer is shorter than 516 and passes unchecked.
  if (!bIdeMode || pDrive->eModel != H820 || pDrive->SataDriveInfo.bUSBSATADevice || nTransferSize < kOlderImageMarkFromEnd)
    return QPX_STATUS_SUCCESS;
  const unsigned char* p = pImage + nTransferSize - kOlderImageMarkFromEnd;
  // The word is assembled from single bytes, lowest first, so neither alignment nor the host's
  // byte order matters: CE FA ED FE in the image gives 0xFEEDFACE. In a 1024-byte transfer these
  // bytes sit at offset 508.
  const uint32_t uiWord = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  if (uiWord != kOlderImageMark) return QPX_STATUS_SUCCESS;
  LogMessage(__func__, LOGLEVEL_ERROR,
             "Attemping to update an H820 in IDE mode with an older image, returning unable to update error");
  return QPX_STATUS_FIRMWARE_UPDATE_FAILED_IDE_MODE;
}

QPX_STATUS UpdateImageClientDrive(PDRIVE_INFO pDrive, const char* strImageFilePath, int nOverride) {
  if (!pDrive || !strImageFilePath) return QPX_STATUS_INVALID_PARAMETER;
  bool bAHCIMode = false;
  // An unknown mode is treated as IDE, the stricter case: it turns on the H820 image check and the
  // refusal of the G620M.
  if (CheckForAhciMode(pDrive, bAHCIMode) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Unable to determine if H820 is in IDE or AHCI mode. Performing image check as though in IDE mode\n");
    bAHCIMode = false;
  }
  const QPX_STATUS eStatus = DownloadSataImage(pDrive, strImageFilePath, nOverride, !bAHCIMode);
  // This wait comes on top of those in SettleAfterDownload and is taken after a failed download
  // too. A G620M on USB that updates successfully waits 21 + 15 + 5 = 41 seconds in all.
  if (pDrive->SataDriveInfo.bUSBSATADevice) PlatformSleepMs(15 * kSecondMs);
  // The lock is sent whatever became of the download: a drive must not be
  // left with its vendor-unique commands open.
  if (!TakesNoLock(pDrive->eModel)) {
    // A failing lock is only logged; the caller still receives the status of the download.
    const int nLock = VULockCommand(pDrive);
    if (nLock != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_WARNING, "Vendor-unique lock after the update of %s returned %d", pDrive->strDriveId,
                 nLock);
  }
  PlatformSleepMs(5 * kSecondMs);
  return eStatus;
}
