// The guards of the firmware and boot-partition updates of the public drive
// API.
#include <cstring>
#include <memory>

#include "base/log.h"
#include "drive/drive_enumeration.h"
#include "drive/drive_info_sas.h"
#include "drive/firmware_image_update.h"
#include "drive/nvme_boot_partition.h"
#include "drive/qpx_api.h"
#include "drive/sas_drive_operations.h"
#include "platform/platform.h"

namespace {

// Picks the update path by drive type once the arguments, validity and model have passed, and
// returns the status of the download itself. Boot partitions take a separate path: support is
// queried first, and only then is an image written or a partition activated. Behind an Adaptec
// controller a SAS download is followed by a wait and a new probe, which do not alter the returned
// status.
constexpr unsigned int kAdaptecSettleMs = 15 * 1000;
constexpr int kDefaultSlotOfOlderModels = 2;

// After a download behind an Adaptec controller the drive is probed again
// (once more when it is not ready yet); the probe's result is not used.
void ReprobeBehindAdaptec(const DRIVE_INFO* pDrive) {
  PlatformSleepMs(kAdaptecSettleMs);
  // A scratch record keeps the probe from changing the caller's record. It is cleared first, then
  // given only the id, index, model, type and controller.
  std::unique_ptr<DRIVE_INFO> pScratch(new DRIVE_INFO());
  memset(pScratch.get(), 0, sizeof(DRIVE_INFO));
  memcpy(pScratch->strDriveId, pDrive->strDriveId, sizeof pScratch->strDriveId);
  pScratch->nDriveIndex = pDrive->nDriveIndex;
  pScratch->eModel = pDrive->eModel;
  pScratch->eDriveType = SAS;
  pScratch->SASDriveInfo.eRAIDController = pDrive->SASDriveInfo.eRAIDController;
  // At most two probes run: the second only after DEVICE_NOT_READY, and any other result ends it.
  if (GetDriveInfoSAS(pScratch.get()) == QPX_STATUS_DEVICE_NOT_READY) GetDriveInfoSAS(pScratch.get());
}

QPX_STATUS UpdateSas(PDRIVE_INFO pDrive, const char* strImageFilePath) {
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(DownloadMicrocodeSAS(pDrive, strImageFilePath));
  // Runs after a failed download too, adding at least 15 seconds to the call; eStatus keeps the
  // download's result.
  if (pDrive->SASDriveInfo.eRAIDController == ADAPTEC) ReprobeBehindAdaptec(pDrive);
  return eStatus;
}

}  // namespace

QPX_STATUS QPXFirmwareUpdate(PDRIVE_INFO pDrive, const char* strImageFilePath, int nFirmwareSlot, int nOverride,
                             int ucCA, bool bIsReSet, bool bIsTrim) {
  if (!pDrive || !strImageFilePath) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (pDrive->eModel == UNSUPPORTED_MODEL) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  switch (pDrive->eDriveType) {
    case SAS:
      return UpdateSas(pDrive, strImageFilePath);
    case NVME:
      // A range test on the enum, so a model inserted between these two also gets slot 2 for slot
      // 0. A slot other than 0 is passed on unchanged.
      if (pDrive->eModel >= P4G10ECO && pDrive->eModel <= P8M60PRO && nFirmwareSlot == 0)
        nFirmwareSlot = kDefaultSlotOfOlderModels;
      return UpdateImageNVME(pDrive, strImageFilePath, nFirmwareSlot, nOverride, true, ucCA, bIsReSet, bIsTrim);
    case SATA:
      return UpdateImageClientDrive(pDrive, strImageFilePath, nOverride);
  }
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS QPXBPUpdate(PDRIVE_INFO pDrive, const char* strImageFilePath, unsigned char ucBPSlot, bool bActivate) {
  // Activation works on an image already in the partition, so a null path is refused only when
  // writing.
  if (!pDrive || (!bActivate && !strImageFilePath)) return QPX_STATUS_INVALID_PARAMETER;
  QPX_STATUS eStatus = IsDriveValid(pDrive, true);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  bool bSupported = false;
  // Two answers come back: the status says whether the query worked, bSupported what it found. The
  // second means something only when the first is success.
  eStatus = static_cast<QPX_STATUS>(NVMEChecKBPSupport(pDrive, bSupported));
  // Unsupported stays 18, as on every host without boot-partition access.
  if (eStatus == QPX_STATUS_COMMAND_NOT_SUPPORTED) return eStatus;
  if (eStatus != QPX_STATUS_SUCCESS) return QPX_STATUS_BP_REGISTER_READ_ERROR;
  if (!bSupported) return QPX_STATUS_BP_NOT_SUPPORTED;
  if (!bActivate) return UpdateBPImageNVME(pDrive, strImageFilePath, ucBPSlot, true);
  if ((eStatus = static_cast<QPX_STATUS>(NVMEBPActivate(pDrive, ucBPSlot))) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Boot partition activate command failed with status %d", eStatus);
  return eStatus;
}
