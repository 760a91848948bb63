/*
 * Runs one zoned-namespace operation on an NVMe drive and prints the outcome.
 * DisplayZonedNamespaceOption checks that the drive supports zones and picks the operation from
 * the flags in the record. Each operation first looks its namespace number up in the drive's
 * table, then sends its command and returns through FinishNamespaceOperation with a success or
 * failure text. The zone report and the changed zone list arrive as raw little-endian bytes, which
 * ReadLe turns into numbers for printing.
 */
#include "manage/zoned_namespace_command.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <memory>

#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/nvme_zoned.h"
#include "config/qpx_config.h"
#include "manage/manage_common.h"
#include "manage/namespace_common.h"

namespace {

constexpr unsigned long long kZoneDescriptorBytes = 64;
constexpr unsigned long long kReportHeaderBytes = 64;
constexpr int kChangedZoneListBytes = 4096;
constexpr unsigned char kChangedZoneListLogId = 0xBF;
constexpr unsigned int kTooManyChangedZones = 0xFFFF;

// Works from the last byte down, so the bytes 0x34, 0x12 give 0x1234 whatever the host's byte
// order. More than 8 bytes would shift the upper ones out of the result.
unsigned long long ReadLe(const unsigned char* p, int nBytes) {
  unsigned long long ullValue = 0;
  for (int i = nBytes - 1; i >= 0; --i) ullValue = ullValue << 8 | p[i];
  return ullValue;
}

bool IsValidNamespace(const DRIVE_INFO* pDrive, uint32_t uiId) {
  for (int i = 0; i < NamespaceRows(pDrive); ++i) {
    const NVME_NAMESPACE& ns = pDrive->NVMEDriveInfo.aNamespaces[i];
    // The id alone is not enough: a row that is not marked valid is passed over even when its
    // number matches.
    if (ns.bisValid && ns.ucNamespaceID == uiId) return true;
  }
  return false;
}

// False (with the refusal printed) when uiId names no valid namespace.
bool NamespaceFound(const DRIVE_INFO* pDrive, uint32_t uiId, const char* strFailure, QPX_STATUS* pStatus) {
  // *pStatus is written only on refusal; the callers return it at once when this gives false.
  if (IsValidNamespace(pDrive, uiId)) return true;
  puts("Invalid Namespace Id Specified ");
  *pStatus = FinishNamespaceOperation(QPX_STATUS_INVALID_PARAMETER, pDrive->strDriveId, nullptr, strFailure);
  return false;
}

void PrintZoneDescriptor(const unsigned char* p) {
  // Byte 0 holds the type, the upper four bits of byte 1 the state, byte 2 the attributes;
  // capacity, start and write pointer are 8-byte numbers at 8, 16 and 24. A byte 1 of 0xE0 gives
  // 0xE0 >> 4 = 14, printed as FULL.
  printf("SLBA: 0x%-8llx WP: 0x%-8llx CAP: 0x%-8llx STATE: %-12s TYPE: %-18s ATTRIBUTES: 0x%-x\n", ReadLe(p + 16, 8),
         ReadLe(p + 24, 8), ReadLe(p + 8, 8), ZONE_STATE_TO_STRING(p[1] >> 4), ZONE_TYPE_TO_STRING(p[0]), p[2]);
}

}  // namespace

const char* ZONE_TYPE_TO_STRING(unsigned char type) { return type == 2 ? "SEQWRITE_REQ" : "UNKNOWN"; }

const char* ZONE_STATE_TO_STRING(unsigned int State) {
  switch (State) {
    case 1: return "EMPTY";
    case 2: return "IMP_OPENED";
    case 3: return "EXP_OPENED";
    case 4: return "CLOSED";
    case 13: return "READ_ONLY";
    case 14: return "FULL";
    case 15: return "OFFLINE";
    default: return "UNKNOWN STATE";
  }
}

bool ZoneReportBufferSize(unsigned long long ullDescriptors, unsigned long long* pullBytes) {
  const unsigned long long ullMax = qpxconfig::kMaxZoneReportBytes;
  // Dividing the limit instead of multiplying the count keeps a huge count, which may come from
  // the drive, from wrapping round. Ten descriptors need 10 * 64 + 64 = 704 bytes. On refusal
  // *pullBytes is left as it was.
  if (ullDescriptors > (ullMax - kReportHeaderBytes) / kZoneDescriptorBytes) return false;
  *pullBytes = ullDescriptors * kZoneDescriptorBytes + kReportHeaderBytes;
  return true;
}

QPX_STATUS ReportZones(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const ZNS_REPORT_OPTIONS& o = pRecord->sZnsReportOptions;
  const char kFailure[] = "Failed to report zone information";
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (!NamespaceFound(pDrive, o.nsId, kFailure, &eStatus)) return eStatus;
  unsigned long long ullCount = o.nDescriptors;
  // A count of 0 asks for all zones, so their number is fetched first with a report that has room
  // for the header alone. The partial flag stays off for it: in the zoned command set a partial
  // report counts only the descriptors that fit the buffer, and here none do.
  if (ullCount == 0) {
    unsigned char header[kReportHeaderBytes] = {};
    const int nStatus = NVMEReportZones(pDrive, o.nsId, 0, false, o.ucState, false, header, sizeof header);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to fetch total zones information ");
      return FinishNamespaceOperation(nStatus, pDrive->strDriveId, nullptr, kFailure);
    }
    ullCount = ReadLe(header, 8);
  }
  unsigned long long ullBytes = 0;
  // Bounds both the user's count and the one the drive gave before anything is allocated.
  if (!ZoneReportBufferSize(ullCount, &ullBytes)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Zone report of %llu descriptors exceeds the report bound", ullCount);
    return FinishNamespaceOperation(QPX_STATUS_INVALID_PARAMETER, pDrive->strDriveId, nullptr, kFailure);
  }
  // The nothrow form returns null on failure, which the check below needs; the trailing () zeroes
  // the buffer, so bytes the drive leaves unfilled read as 0.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[ullBytes]());
  if (!buffer) {
    puts("Memory allocation Failed ");
    return FinishNamespaceOperation(QPX_STATUS_MALLOC_FAILED, pDrive->strDriveId, nullptr, kFailure);
  }
  const int nStatus = NVMEReportZones(pDrive, o.nsId, o.sLBA, false, o.ucState, o.bPartialReport, buffer.get(),
                                      static_cast<uint32_t>(ullBytes));
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to fetch zone information");
    return FinishNamespaceOperation(nStatus, pDrive->strDriveId, nullptr, kFailure);
  }
  const unsigned long long ullZones = ReadLe(buffer.get(), 8);
  printf("\nnr_zones : %llu\n", ullZones);
  // The drive may have more zones than the buffer holds, or fewer than were asked for. With 4
  // descriptors requested and 100 zones reported, nr_zones prints 100 and four rows follow;
  // without the minimum the loop would run past the buffer.
  const unsigned long long ullShown = std::min(ullCount, ullZones);
  for (unsigned long long i = 0; i < ullShown; ++i) {
    PrintZoneDescriptor(buffer.get() + kReportHeaderBytes + i * kZoneDescriptorBytes);
  }
  fflush(stdout);
  return FinishNamespaceOperation(QPX_STATUS_SUCCESS, nullptr, "Successfully fetched zone information", nullptr);
}

QPX_STATUS ZoneMgmtSend(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const ZNS_MGMT_SEND_OPTIONS& o = pRecord->sZnsMgmtSendOptions;
  const char kFailure[] = "Failed to issue zone management send command";
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (!NamespaceFound(pDrive, o.nsId, kFailure, &eStatus)) return eStatus;
  // The action is sent without a data buffer, whatever o.zsa holds.
  const int nStatus = NVMEZoneMgmtSend(pDrive, o.nsId, o.sLBA, o.bSelectAll, o.zsa, nullptr, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to issue Zone Managemnt Send command to the specified Namespace");
    return FinishNamespaceOperation(nStatus, pDrive->strDriveId, nullptr, kFailure);
  }
  return FinishNamespaceOperation(QPX_STATUS_SUCCESS, nullptr, "Successfully issued zone management send command",
                                  nullptr);
}

QPX_STATUS GetChangedZoneList(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord) {
  const ZNS_CHANGED_ZONE_OPTIONS& o = pRecord->sZnsChangedZoneOptions;
  const char kFailure[] = "Failed to fetch Changed Zone list";
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (!NamespaceFound(pDrive, o.nsId, kFailure, &eStatus)) return eStatus;
  unsigned char log[kChangedZoneListBytes] = {};
  const int nStatus =
      NVMEZnsChangedZoneListPage(pDrive, o.nsId, kChangedZoneListLogId, log, kChangedZoneListBytes, o.brae);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to fetch Zone Changed List");
    return FinishNamespaceOperation(nStatus, pDrive->strDriveId, nullptr, kFailure);
  }
  const unsigned int uiCount = static_cast<unsigned int>(ReadLe(log, 2));
  // The value 0xFFFF is a marker that the list overflowed, not a count, so no entries are read in
  // that case.
  if (uiCount < kTooManyChangedZones) {
    PrintNamespaceText("nrzid:  %u\n", uiCount);
    // The count is the drive's word, while the page holds 511 entries: 8 + 511 * 8 = 4096 bytes. A
    // count of 600 is printed as 600, but only 511 identifiers are read.
    const int nShown = std::min<int>(static_cast<int>(uiCount), kChangedZoneListCapacity);
    for (int i = 0; i < nShown; ++i) PrintNamespaceText("zid %03d: %llu\n", i, ReadLe(log + 8 + i * 8, 8));
  } else {
    puts("Too many zones have changed to fit into the log. Use report zones for changes.");
  }
  return FinishNamespaceOperation(QPX_STATUS_SUCCESS, nullptr, "Successfully fetched changed zone list", nullptr);
}

QPX_STATUS DisplayZonedNamespaceOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (!pDrive->NVMEDriveInfo.bIsZNSSupported) {
    return ReportNotSupportedForDrive();
  }
  // The flags are tested in a fixed order: with several set, the report wins over the management
  // action, and that over the changed list. With none set nothing is sent and the result is
  // success.
  if (pRecord->bIsZnsReportOption) return ReportZones(pDrive, pRecord);
  if (pRecord->bIsZnsMgmtSendOption) return ZoneMgmtSend(pDrive, pRecord);
  if (pRecord->bIsZnsChangedZoneLog) return GetChangedZoneList(pDrive, pRecord);
  return QPX_STATUS_SUCCESS;
}
