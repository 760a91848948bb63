// One destructive operation at a time on an NVMe drive. A firmware update
// (download through commit), a format, a sanitize or a namespace change
// holds the adapter's operation lock for its whole length, so that a second
// run that starts one on the same drive is refused with
// QPX_STATUS_DRIVE_IS_BUSY before it sends anything. Every command still
// takes the adapter's own lock only around itself (nvme_admin.h), so
// listings and reads go on meanwhile. An operation made of others (a
// namespace change that formats) holds the lock once: inner holders in the
// same process share it.
#pragma once

#include "record/drive_info.h"

class NVME_OPERATION_LOCK {
 public:
  // Takes the lock of an NVMe drive; any other drive needs none.
  explicit NVME_OPERATION_LOCK(const DRIVE_INFO* pDrive);
  ~NVME_OPERATION_LOCK();
  NVME_OPERATION_LOCK(const NVME_OPERATION_LOCK&) = delete;
  NVME_OPERATION_LOCK& operator=(const NVME_OPERATION_LOCK&) = delete;

  // 0 when held (or not needed); 33 when another run holds it, 7 when the
  // lock file cannot be taken.
  int Status() const { return m_nStatus; }

 private:
  int m_nIndex = -1;  // the adapter whose lock this holder shares, or -1
  int m_nStatus = 0;
};
