/*
 * Reads a drive's configuration data and turns its NAND UID records into a tab-separated table.
 * GetNANDUidInformation checks the drive, chooses the output and owns the reply buffer, while
 * FormatNandUidTable only parses bytes and so needs no drive. The closing status block is printed
 * after the table, also when the read fails.
 */
#include "manage/nand_uid_information.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/manage_common.h"
#include "vu/nvme_vs_catalogue.h"

namespace {

// Reply layout: a 32-byte header, the DriveConfig01 record (bytes 32-167)
// whose last field is the u32 NAND UID count, then 28-byte records of a
// 16-character UID and the u32 channel, chip enable and LUN.
const int kNandUidCountOffset = 164;
const int kNandUidRecordsOffset = 168;
const int kNandUidRecordSize = 28;
const int kNandUidChars = 16;

bool HasNandUidTable(DRIVE_MODEL eModel) {
  return eModel == P4L60PRO || eModel == P4L60MAX || (eModel >= 3034 && eModel <= 3037);
}

// Copies the bytes because a record's position in the reply need not be aligned for a direct
// 32-bit read.
uint32_t ReadU32(const unsigned char* p) {
  uint32_t v;
  memcpy(&v, p, sizeof(v));
  return v;
}

}  // namespace

std::string FormatNandUidTable(const unsigned char* pReply, int nSize) {
  std::string text = "CH\tCE\tLUN\tNAND_UID\n";
  // A reply that ends before the first record cannot be relied on for the count either, so only
  // the header line is returned.
  if (pReply == nullptr || nSize < kNandUidRecordsOffset) return text;
  const uint32_t uiCount = ReadU32(pReply + kNandUidCountOffset);
  // The declared count is not enough to stay inside the buffer. A reply of 1000 bytes holds (1000
  // - 168) / 28 = 29 whole records, so a count of 40 still yields 29 lines.
  const uint32_t uiWhole = static_cast<uint32_t>((nSize - kNandUidRecordsOffset) / kNandUidRecordSize);
  for (uint32_t i = 0; i < uiCount && i < uiWhole; ++i) {
    const unsigned char* r = pReply + kNandUidRecordsOffset + i * kNandUidRecordSize;
    // The UID carries no terminator in the record; the extra zeroed byte supplies it.
    char strUid[kNandUidChars + 1] = {0};
    memcpy(strUid, r, kNandUidChars);
    char strLine[96];
    snprintf(strLine, sizeof(strLine), "%d\t%d\t%d\t%s\n", static_cast<int>(ReadU32(r + 16)),
             static_cast<int>(ReadU32(r + 20)), static_cast<int>(ReadU32(r + 24)), strUid);
    text += strLine;
  }
  return text;
}

QPX_STATUS GetNANDUidInformation(PDRIVE_INFO pDrive, PCOMMONVARIABLES) {
  const char* const kFailure = "Get NAND UID information command failed";
  if (pDrive->eDriveType != NVME || !HasNandUidTable(pDrive->eModel)) {
    return ReportDriveResult(pDrive, QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, kNotSupportedForDrive);
  }
  FILE* fpOwn = nullptr;
  // Opens the output file only when one was asked for and the run has none open. This comes before
  // the drive is read, so a file that cannot be opened costs no command.
  if (gbIsFileSet && gfp == nullptr) {
    fpOwn = OpenOutputFile(gstrFileName, true);
    if (fpOwn == nullptr) {
      return ReportDriveResult(pDrive, QPX_STATUS_INSUFFICIENT_RESOURCES, nullptr, "Error opening file");
    }
  }
  unsigned char* pReply = nullptr;
  int nSize = 0;
  const int nStatus = GetDriveConfigDataNVME(pDrive, &pReply, &nSize);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to get drive config data ! Status %d\n", nStatus);
  } else {
    const std::string table = FormatNandUidTable(pReply, nSize);
    if (fpOwn != nullptr) {
      fputs(table.c_str(), fpOwn);
    } else {
      DisplayResultCommon(table.c_str(), gbIsSuppressSet, gfp);
    }
  }
  if (fpOwn != nullptr) fclose(fpOwn);
  free(pReply);
  return ReportDriveResult(pDrive, static_cast<QPX_STATUS>(nStatus), nullptr, kFailure);
}
