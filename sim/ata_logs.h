// The logs of a simulated SATA drive, as READ LOG EXT / WRITE LOG EXT (the
// general-purpose logs) and SMART READ LOG / SMART WRITE LOG reach them.
// A log is served by the first ATA_LOG entry (of the sets listed in
// sim/handler_tables.cpp) whose address range covers it and that gives it a
// non-zero page count; the log directory (address 00h) is built from them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"

namespace sim {

struct ATA_LOG {
  uint8_t ucFirst, ucLast;  // log addresses served
  // Pages of the log through the GPL (bGpl) or the SMART interface; 0 when
  // absent there.
  unsigned (*pfnPages)(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl);
  // The whole log (pages x 512 bytes).
  std::vector<uint8_t> (*pfnRead)(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl);
  // Writes uiPages pages from page uiPage; null for a read-only log. False
  // refuses the write.
  bool (*pfnWrite)(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned uiPage,
                   const uint8_t* pData, unsigned uiPages);
};

struct ATA_LOG_SET {
  const ATA_LOG* pLogs;
  size_t nCount;
};

const unsigned kAtaLogPageSize = 512;

// The log entry serving an address (null when the log is absent) and its
// page count.
const ATA_LOG* FindAtaLog(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned* pPages);

// Reads pages [uiPage, uiPage + uiCount) of a log; false when the log is
// absent or the range goes beyond it.
bool ReadAtaLog(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned uiPage, unsigned uiCount,
                std::vector<uint8_t>* pData);
// Writes pages of a log; false when the log is absent, read-only, the range
// goes beyond it or the log refuses.
bool WriteAtaLog(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned uiPage, unsigned uiCount,
                 const uint8_t* pData);

// Adds an ended self-test (its subcommand and execution status byte) at the
// index of the self-test logs 06h and 07h.
void RecordSelfTest(const DRIVE_REF& drive, uint8_t ucSubcommand, uint8_t ucStatus);
// True for an off-line self-test that has run its time and is not yet in the
// logs (they show it as ended): its subcommand and execution status.
bool FinishedSelfTest(const DRIVE_REF& drive, uint8_t* pucSub, uint8_t* pucStatus);

}  // namespace sim
