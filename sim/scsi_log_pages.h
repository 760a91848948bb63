// The LOG SENSE pages of a simulated SAS drive. A page is served by the
// first SCSI_LOG_PAGE, of the sets listed in sim/handler_tables.cpp, with its
// code; the handler appends the page's parameters after the 4-byte page
// header (page code, subpage, page length), which LOG SENSE writes.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"

namespace sim {

typedef void (*SCSI_LOG_FN)(const DRIVE_REF& drive, std::vector<uint8_t>* pParameters);

struct SCSI_LOG_PAGE {
  uint8_t ucPage;
  SCSI_LOG_FN pfnPage;
};

struct SCSI_LOG_SET {
  const SCSI_LOG_PAGE* pPages;
  size_t nCount;
};

// The SAS background self-test of SEND DIAGNOSTIC as REQUEST SENSE and the
// self-test results page see it.
struct SCSI_SELF_TEST {
  bool bRunning;
  uint8_t ucCode;        // self-test code of the latest test (0 when none)
  uint8_t ucResult;      // SPC self-test result (0 done, 1 aborted, Fh in progress)
  uint16_t usProgress;   // of a running test, in 65,536ths
  uint16_t usHours;      // power-on hours when it ran
};
SCSI_SELF_TEST ScsiSelfTest(const DRIVE_REF& drive);

}  // namespace sim
