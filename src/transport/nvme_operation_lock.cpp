/*
 * Shares one operation lock per NVMe adapter among all holders in this process. The first holder
 * takes the lock file, later ones raise a count, and the last destructor releases it. The map has
 * no mutex of its own.
 */
#include "transport/nvme_operation_lock.h"

#include <map>

#include "base/log.h"
#include "base/status.h"
#include "transport/nvme_mgmt.h"

namespace {

// The operation locks this process holds: adapter number, the locked
// descriptor and the number of holders.
struct HELD_LOCK {
  int nFd;
  int nHolders;
};
std::map<int, HELD_LOCK> gHeldLocks;

}  // namespace

NVME_OPERATION_LOCK::NVME_OPERATION_LOCK(const DRIVE_INFO* pDrive) {
  if (pDrive == nullptr || pDrive->eDriveType != NVME) return;
  const int nIndex = pDrive->nDriveIndex;
  auto it = gHeldLocks.find(nIndex);
  if (it == gHeldLocks.end()) {
    int nFd = -1;
    m_nStatus = AcquireOperationLockNVME(nIndex, &nFd);
    // m_nIndex stays -1 on failure, so the destructor releases nothing; callers must check
    // Status().
    if (m_nStatus != QPX_STATUS_SUCCESS) {
      LogMessage("NVMEOperationLock", LOGLEVEL_ERROR, "%s: another operation holds the drive, status %d",
                 pDrive->strDriveId, m_nStatus);
      return;
    }
    // The entry starts at 0 because the shared increment below counts this holder too.
    it = gHeldLocks.emplace(nIndex, HELD_LOCK{nFd, 0}).first;
  }
  ++it->second.nHolders;
  m_nIndex = nIndex;
}

NVME_OPERATION_LOCK::~NVME_OPERATION_LOCK() {
  if (m_nIndex < 0) return;
  auto it = gHeldLocks.find(m_nIndex);
  if (it == gHeldLocks.end() || --it->second.nHolders > 0) return;
  ReleaseLockNVME(it->second.nFd);
  gHeldLocks.erase(it);
}
