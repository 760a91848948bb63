/*
 * Pulls one firmware event log out of a debug package and prints which known issue categories its
 * recent records show. RunOSV drives the work: it clears the flags, has GetSerialNumberAndEventLog
 * unpack the package and load the log, lists where the records start, and then scans the window of
 * recent power cycles from oldest to newest. The later steps read headers without a bounds check,
 * because the offset list holds only headers that fit in the log. Printing once per category rests
 * on file-level flags, so they must be cleared before a check, and two checks must not overlap.
 */
#include "debugdata/package_drive_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/package_extraction.h"
#include "record/debug_package_layouts.h"

namespace {

constexpr const char* kUnpackFolder = "temp";
constexpr size_t kSerialBytes = 32;
constexpr uint32_t kFirmwareUpdateCode = 0x100;
constexpr uint32_t kCommandTimeCode = 0xA500;
// Power cycles the check looks back over.
constexpr int kWindowPowerCycles = 3;

// The report-once flags of the categories, cleared by every check.
bool bHRNF, bHBO, bHTH, bHTO, bHSF, bHPBF, bHNF, bNTO, bHDE, bHCF, bFNEF, bFNWF, bFTC, bFCT, bFCTO, bFNRF, bFA,
    bHIE, bFWP, bDF, bRRF, bFBT;
bool bFirstEntry;

struct CODE_RANGE {
  uint32_t uiFirst, uiLast;
};

// One category of issue: its event codes, type and description as printed,
// and the flag that makes it print once.
struct ISSUE_CATEGORY {
  // Both ends of a range are inclusive, and a single code is a range with equal ends. Slots past
  // nCodes are zero-filled and would match code 0, so nCodes must equal the number of ranges
  // written in the row.
  CODE_RANGE aCodes[7];
  size_t nCodes;
  const char* strType;
  const char* strDescription;
  bool* pbFlag;
};

const ISSUE_CATEGORY kCategories[] = {
    {{{0x103, 0x103}, {0x233, 0x233}}, 2, "FW", "Write Protect", &bFWP},
    {{{0x10D, 0x10D}}, 1, "FW", "Bootup time longer than 5s", &bFBT},
    {{{0x111, 0x111}}, 1, "Host", "Temperature is too high", &bHTH},
    {{{0x114, 0x114}, {0x16A0, 0x16A0}}, 2, "Hardware", "tNAND operation timeout", &bNTO},
    {{{0x210, 0x211}, {0x190F, 0x190F}}, 2, "FW", "Command Execution longer than 5s", &bFCT},
    {{{0x212, 0x212}}, 1, "Hardware", "Timeout", &bHTO},
    {{{0x1620, 0x1620}, {0x1640, 0x1640}, {0xA55D, 0xA55F}}, 3, "FW", "Assert", &bFA},
    {{{0x1701, 0x1702}}, 1, "Hardware", "Rain Recovery Fail", &bRRF},
    {{{0x1900, 0x1900}, {0x1903, 0x1903}, {0x1905, 0x190E}, {0x1910, 0x1910}}, 4, "Host", "Interface Error", &bHIE},
    {{{0x5181, 0x5183}, {0x5185, 0x5185}, {0x5189, 0x5189}, {0x518B, 0x518C}, {0xA561, 0xA561},
      {0x10002, 0x10004}},
     6, "Hardware", "DRAM ECC", &bHDE},
    {{{0x5190, 0x5198}}, 1, "Hardware", "SRAM ECC", &bHSF},
    {{{0x7002, 0x7002}, {0xB900, 0xB904}}, 2, "Hardware", "NOR Fail", &bHNF},
    {{{kCommandTimeCode, kCommandTimeCode}}, 1, "FW", "Command time exceed 5s", &bFCTO},
    {{{0xA506, 0xA507}}, 1, "Hardware", "Cap Failure", &bHCF},
    {{{0xA570, 0xA570}}, 1, "FW", "Trim command exceed 5s", &bFTC},
    {{{0xA6B0, 0xA6B0}, {0xA6C0, 0xA6C0}}, 2, "FW", "NAND Read Timeout", &bFNRF},
    {{{0xA6B1, 0xA6B1}, {0xA6C1, 0xA6C1}}, 2, "FW", "NAND Write Timeout", &bFNWF},
    {{{0xA6B2, 0xA6B2}, {0xA6C2, 0xA6C2}}, 2, "FW", "NAND Erase Timeout", &bFNEF},
    {{{0xC000, 0xC003}}, 1, "Hardware", "NAND Die Fail", &bDF},
    {{{0x10030, 0x10030}}, 1, "Hardware", "Read NOR Fail", &bHRNF},
    {{{0x60001, 0x60001}}, 1, "Hardware", "Cap Fail", &bHPBF},
    {{{0x60053, 0x60054}, {0x60061, 0x60061}, {0x60077, 0x60077}}, 3, "Hardware", "Power Back Up Fail", &bHPBF},
    {{{0x60002, 0x60002}, {0x60005, 0x60005}}, 2, "Host", "Brown Out", &bHBO},
};

// The flags are reached through the table rows, so a new flag that no row points to would not be
// cleared between checks.
void ClearFlags() {
  for (const ISSUE_CATEGORY& c : kCategories) *c.pbFlag = false;
  bFirstEntry = false;
}

// The first matching row wins. For example, 190Eh falls in 1905h-190Eh and gives "Interface
// Error", while 190Fh is listed under "Command Execution longer than 5s". A code that no row lists
// gives null, and ReportIssues passes over it.
const ISSUE_CATEGORY* FindCategory(uint32_t uiCode) {
  for (const ISSUE_CATEGORY& c : kCategories)
    for (size_t i = 0; i < c.nCodes; ++i)
      if (uiCode >= c.aCodes[i].uiFirst && uiCode <= c.aCodes[i].uiLast) return &c;
  return nullptr;
}

TOLVINFWLOGHEADER HeaderAt(const unsigned char* pLog, size_t nOffset) {
  TOLVINFWLOGHEADER header;
  // Event data varies in length, so a header can start at any byte offset. Copying it out avoids
  // an unaligned access. The caller must know that a whole header fits at nOffset.
  memcpy(&header, pLog + nOffset, sizeof(header));
  return header;
}

// The offsets of the records, from the start of the log until a header that
// does not fit or whose checksum fails. False when memory ran out.
bool BuildRecordList(const unsigned char* pLog, size_t nSize, std::vector<size_t>* pOffsets) {
  try {
    for (size_t nOffset = 0; nOffset + sizeof(TOLVINFWLOGHEADER) <= nSize;) {
      // Without a valid header the length of the record cannot be relied on, so there is no way to
      // find the next one and the list ends here.
      if (ValidateChecksum(pLog + nOffset, sizeof(TOLVINFWLOGHEADER)) != 0) break;
      pOffsets->push_back(nOffset);
      // The step is at least one header long, so the loop ends even when the data length is 0. A
      // last record whose data runs past the end of the log is still listed, since only its header
      // is read later.
      nOffset += sizeof(TOLVINFWLOGHEADER) + HeaderAt(pLog, nOffset).usEventDataLength;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The index of the first record of the last three power cycles' window, or
// the record count when the log does not reach back past them.
size_t WindowStart(const unsigned char* pLog, const std::vector<size_t>& offsets) {
  int nRuns = 0;
  uint16_t usLastSeen = 0;
  for (size_t i = offsets.size(); i-- > 0;) {
    const uint16_t usCount = HeaderAt(pLog, offsets[i]).usPowerCycleCount;
    // Walking back from the newest record, a changed power cycle count opens a new run; after the
    // first record, one without a count joins the run at hand. With counts 5, 6, 7, 7, 8 at
    // indexes 0 to 4, the runs are 8, 7, 6 and then 5 as the fourth, found at index 0, so the
    // window starts at index 1.
    if (nRuns == 0 || (usCount != TOLVIN_NO_POWER_CYCLE && usCount != usLastSeen)) {
      ++nRuns;
      usLastSeen = usCount;
      if (nRuns > kWindowPowerCycles) return i + 1;
    }
  }
  return offsets.size();
}

uint32_t CodeAt(const unsigned char* pLog, const std::vector<size_t>& offsets, size_t i) {
  return HeaderAt(pLog, offsets[i]).uiDW1 & TOLVIN_EVENT_CODE_MASK;
}

// An A500h record within two records of a firmware update (100h) is part
// of the update, not an issue.
bool IsNearFirmwareUpdate(const unsigned char* pLog, const std::vector<size_t>& offsets, size_t i) {
  // The lower bound is clamped because i - 2 would wrap for an unsigned index below 2: i = 1 looks
  // at records 0 to 3, i = 10 at 8 to 12. The whole list is searched, so an update just before the
  // window still counts.
  for (size_t k = (i >= 2 ? i - 2 : 0); k <= i + 2 && k < offsets.size(); ++k)
    if (k != i && CodeAt(pLog, offsets, k) == kFirmwareUpdateCode) return true;
  return false;
}

// Scans the window; the number of categories printed.
int ReportIssues(const unsigned char* pLog, const std::vector<size_t>& offsets, const char* strSerial, FILE* fp) {
  int nPrinted = 0;
  for (size_t i = WindowStart(pLog, offsets); i < offsets.size(); ++i) {
    const uint32_t uiCode = CodeAt(pLog, offsets, i);
    if (uiCode == kCommandTimeCode && IsNearFirmwareUpdate(pLog, offsets, i)) {
      LogMessage("RunOSV", LOGLEVEL_DEBUG, "%s: Skipping A500 around firmware update!!!\n", strSerial);
      continue;
    }
    const ISSUE_CATEGORY* pCategory = FindCategory(uiCode);
    // HandleEvent returns false for a category already printed, so nPrinted counts categories
    // rather than records.
    if (pCategory && HandleEvent(pCategory->strType, pCategory->strDescription, fp, *pCategory->pbFlag))
      ++nPrinted;
  }
  return nPrinted;
}

// The name of the last subdirectory listed in strFolder (cut to fit), or "".
void LastSubdirectory(const char* strFolder, char* strName, size_t nSize) {
  // The name is emptied first, so a folder that cannot be opened gives "". readdir promises no
  // order, so the result is definite only when there is a single subdirectory.
  strName[0] = '\0';
  DIR* pDir = opendir(strFolder);
  if (!pDir) return;
  while (const struct dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0) continue;
    const std::string strPath = std::string(strFolder) + "/" + pEntry->d_name;
    struct stat st;
    // lstat does not follow links, so a symbolic link to a directory is not taken for one.
    if (lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) snprintf(strName, nSize, "%s", pEntry->d_name);
  }
  closedir(pDir);
}

}  // namespace

bool HandleEvent(const char* strType, const char* strContent, FILE* fp, bool& bFound) {
  // The table header is held back until there is a row to print, which lets RunOSV write "No
  // issues found." on the same line when there is none.
  if (!bFirstEntry) {
    fprintf(fp, "Issue(s) found!\n\n");
    fprintf(fp, "%-20sEvent Description\n", "Event Type");
    fprintf(fp, "%-20s-----------------\n", "----------");
    bFirstEntry = true;
  }
  if (bFound) return false;
  bFound = true;
  fprintf(fp, "%-20s%s\n", strType, strContent);
  return true;
}

QPX_STATUS GetSerialNumberAndEventLog(const char* strUserPath, char* strSerialNumber, unsigned char** ppLogBuffer,
                                      long* pnLogSize) {
  *ppLogBuffer = nullptr;
  *pnLogSize = 0;
  strSerialNumber[0] = '\0';
  if (!IsZipPackage(strUserPath)) return QPX_STATUS_INVALID_PARAMETER;
  // A "temp" that is there already is not ours: the unpacking refuses it and
  // it is left alone.
  struct stat st;
  // This must be noted before the unpacking. After a failure it is the only way to tell a
  // half-filled folder of this call from one that belongs to the user.
  const bool bFolderWasThere = lstat(kUnpackFolder, &st) == 0;
  char strDataDir[4096] = {};
  snprintf(strDataDir, sizeof(strDataDir), "%s", strUserPath);
  const QPX_STATUS status = UnzipAndGetDirectoryPath(strDataDir, sizeof(strDataDir), kUnpackFolder, DEBUG_ZIP_FILE);
  if (status != QPX_STATUS_SUCCESS) {
    printf("Unzip failed with status %d\n", status);
    if (!bFolderWasThere) RemoveExtractedDirectory(kUnpackFolder);
    return status;
  }
  LastSubdirectory(kUnpackFolder, strSerialNumber, kSerialBytes);
  const std::string strCtrl = std::string(kUnpackFolder) + "/" + strSerialNumber + "/Controller/";
  QPX_STATUS result = QPX_STATUS_SUCCESS;
  *ppLogBuffer = ReadBinaryFile(nullptr, (strCtrl + "gplog_A0.bin").c_str(), pnLogSize, 1);
  if (!*ppLogBuffer) *ppLogBuffer = ReadBinaryFile(nullptr, (strCtrl + "firmware_log.bin").c_str(), pnLogSize, 1);
  if (!*ppLogBuffer) {
    *pnLogSize = 0;
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to find event log in %s\n", strCtrl.c_str());
    result = QPX_STATUS_IO_ERROR;
  }
  // The log is in memory by now, so the folder can go. A failed removal is logged and leaves the
  // result as it is.
  if (RemoveExtractedDirectory(kUnpackFolder) != 1)
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to remove the folder %s", kUnpackFolder);
  return result;
}

QPX_STATUS RunOSV(const char* strUserPath) {
  ClearFlags();
  FILE* fp = gfp ? gfp : stdout;
  char strSerial[kSerialBytes] = {};
  unsigned char* pRaw = nullptr;
  long nSize = 0;
  const QPX_STATUS status = GetSerialNumberAndEventLog(strUserPath, strSerial, &pRaw, &nSize);
  // Ownership is taken before the status is tested, so the buffer is released on each return
  // below.
  const std::unique_ptr<unsigned char, FreeDeleter> pLog(pRaw);
  if (status != QPX_STATUS_SUCCESS || !pLog || nSize <= 0) {
    fprintf(fp, "\n\nFailed to get data from debug package %s\n\n", strUserPath);
    return status;
  }
  // The line is left open on purpose: the issue header or "No issues found." continues it.
  fprintf(fp, "\nDrive %s: ", strSerial);
  std::vector<size_t> offsets;
  if (!BuildRecordList(pLog.get(), static_cast<size_t>(nSize), &offsets)) return QPX_STATUS_MALLOC_FAILED;
  if (ReportIssues(pLog.get(), offsets, strSerial, fp) == 0) fprintf(fp, "No issues found.\n");
  fflush(fp);
  return QPX_STATUS_SUCCESS;
}
