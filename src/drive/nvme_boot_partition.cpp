/*
 * Sends firmware commit commands that replace or activate one of a drive's two boot partitions.
 * Both public commit calls settle the partition number first and then share one helper, which
 * judges the completion and resets the controller if it must. The support query sends no commit.
 */
#include "drive/nvme_boot_partition.h"

#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_boot_registers.h"
#include "cmdset/nvme_firmware.h"
#include "drive/host_facts.h"

namespace {

// Serves twice: as the caller's request for the inactive partition, and as the preset that marks
// "no active partition known".
constexpr unsigned char kInactivePartition = 0xFF;

// Sends the commit of a boot partition and judges it: a clean completion is
// success, one that needs a reset is followed by a controller reset.
int CommitBootPartition(PDRIVE_INFO pDrive, uint32_t uiAction, unsigned char ucPartition) {
  NVME_ADMIN_COMMAND cmd;
  const uint32_t uiCDW10 = uiAction << NVME_COMMIT_ACTION_SHIFT | static_cast<uint32_t>(ucPartition)
                                                                      << NVME_COMMIT_BPID_SHIFT;
  const int nTransport = SendFirmwareCommit(pDrive, uiCDW10, 0, &cmd);
  const int nStatus = JudgeFirmwareCommit(pDrive, nTransport, cmd, true);
  // This status is the only one that goes on. It covers clean completions as well, so the low
  // eleven bits of the return code are tested next to tell the two apart.
  if (nStatus != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) {
    LogMessage("NVMEBPReplace", LOGLEVEL_ERROR, "Failed to activate boot Image download to %s, return code = 0x%08X\n",
               pDrive->strDriveId, cmd.uiReturnCode);
    return nStatus;
  }
  // A clean completion takes effect without a reset.
  if ((cmd.uiReturnCode & 0x7FF) == 0) return QPX_STATUS_SUCCESS;
  // The commit itself was accepted, so a failed reset is reported as a restart still to be done.
  if (ResetNVMEController(pDrive) != QPX_STATUS_SUCCESS) {
    LogMessage("NVMEBPReplace", LOGLEVEL_ERROR, "Failed to reset NVME controller\n");
    return QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

int NVMEBPReplace(PDRIVE_INFO pDrive, unsigned char ucSlotID) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Runs for an explicit slot too, so its failure is returned before a bad slot number is noticed.
  const int nStatus = GetBootPartitionInfo(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  unsigned char ucPartition = ucSlotID;
  if (ucSlotID == kInactivePartition) {
    unsigned int nSize = 0;
    unsigned char ucActive = kInactivePartition;
    GetBPInfoDetails(pDrive->NVMEDriveInfo.sCtrlRegs.nBPINFO, nSize, ucActive);
    // Flips the lowest bit: active 0 gives 1, active 1 gives 0. With no active partition known, 0
    // is taken.
    ucPartition = ucActive == kInactivePartition ? 0 : static_cast<unsigned char>(ucActive ^ 1);
  } else if (ucSlotID > 1) {
    return QPX_STATUS_INVALID_BP_SLOT;
  }
  return CommitBootPartition(pDrive, NVME_COMMIT_ACTION_REPLACE_BP, ucPartition);
}

int NVMEBPActivate(PDRIVE_INFO pDrive, unsigned char ucSlotID) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  if (ucSlotID > 1) return QPX_STATUS_INVALID_BP_SLOT;
  return CommitBootPartition(pDrive, NVME_COMMIT_ACTION_ACTIVATE_BP, ucSlotID);
}

int NVMEChecKBPSupport(PDRIVE_INFO pDrive, bool& isSupported) {
  // On this return isSupported is left untouched, so a caller must look at the status first.
  if (!pDrive || pDrive->eDriveType != NVME || (pDrive->eModel != P1U70IT && pDrive->eModel != P3H30))
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  return IsBootPartitionSupported(pDrive, &isSupported);
}
