/*
 * Checks, dispatches and reports the RPMB operations on the global drive. The entry point turns
 * away a drive without RPMB units, then switches on the operation held in the record, and the
 * resulting status goes through ReportManageResult. Key programming and boot-partition protection
 * ask for confirmation before their command is issued, while a data write loads and checks its
 * file first.
 */
#include "manage/rpmb_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/file_utils.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_rpmb.h"
#include "manage/command_statuses.h"
#include "manage/manage_common.h"
#include "record/drive_info.h"
#include "record/nvme_layouts.h"

namespace {

bool HasRpmbTargets(const DRIVE_INFO* pDrive) {
  // The type test comes first, so the NVMe identify data is consulted only for an NVMe drive. The
  // mask leaves just the unit bits, so other bits set in the field do not count as a target.
  return pDrive->eDriveType == NVME &&
         (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.uiRPMBS & NVME_RPMBS_UNITS_MASK) != 0;
}

// Key programming and boot-partition protection cannot be undone.
bool ConfirmIrreversible() {
  printf("This operation is ir-reversable.\n");
  return ManageUserConfirms();
}

// Writes the whole data file to the RPMB from the record's address.
int WriteDataFile(PDRIVE_INFO pDrive, const RPMBOptions& o) {
  struct stat st;
  // Zero is a multiple of 512, so the remainder test below cannot catch an empty file; it is
  // refused here. A failed stat or a non-regular file falls through to the read, where a null
  // result becomes the I/O error.
  if (stat(o.strFilePath, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    printf("bin file size must be multiple of RPMB sector size 512B.");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  long lSize = 0;
  std::unique_ptr<unsigned char, decltype(&free)> data(ReadBinaryFile(nullptr, o.strFilePath, &lSize, 1), &free);
  if (!data) {
    printf("error while reading RPMB data bin file.");
    return QPX_STATUS_IO_ERROR;
  }
  // With 512-byte sectors, 1024 bytes pass as two sectors, while 1000 bytes leave a remainder of
  // 488 and are refused before anything is sent.
  if (lSize % RPMB_SECTOR_BYTES != 0) {
    printf("bin file size must be multiple of RPMB sector size 512B.");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return RPMBDataWrite(pDrive, o.uiTarget, o.strKey, o.ulRPMBAddr, data.get(), static_cast<uint32_t>(lSize));
}

int RunOperation(PDRIVE_INFO pDrive, const RPMBOptions& o) {
  switch (o.eRPMBOp) {
    case RPMB_OP_PROGRAM_AUTH_KEY:
      if (!ConfirmIrreversible()) return QPX_STATUS_ABORTED_BY_USER;
      return RPMBProgramAuthKey(pDrive, o.uiTarget, o.strKey);
    case RPMB_OP_DATA_WRITE:
      return WriteDataFile(pDrive, o);
    case RPMB_OP_DATA_READ:
      return RPMBDataRead(pDrive, o.uiTarget, o.ulRPMBAddr, o.uiSectorCount, o.strFilePath);
    case RPMB_OP_CONFIG_ENABLE_BP_PROTECTION:
      if (!ConfirmIrreversible()) return QPX_STATUS_ABORTED_BY_USER;
      return RPMBConfigEnableBPProtection(pDrive, o.strKey);
    case RPMB_OP_CONFIG_BP_LOCK:
      return RPMBConfigBPLock(pDrive, o.uiBPID, o.uiBPLock, o.strKey);
    default:
      return QPX_STATUS_SUCCESS;
  }
}

}  // namespace

QPX_STATUS DisplayManageRPMBOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (!HasRpmbTargets(pDrive)) {
    return ReportNotSupportedForDrive();
  }
  return ReportManageResult(static_cast<QPX_STATUS>(RunOperation(pDrive, pRecord->sRPMPOptions)), nullptr, nullptr);
}
