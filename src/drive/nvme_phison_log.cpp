// The internal logs of drives built on a Phison controller, dumped through
// the controller's vendor commands: activation (D0h), system information,
// start logging, one read per block and page, stop logging (D2h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "config/qpx_config.h"
#include "drive/nvme_vendor_log_command.h"
#include "drive/nvme_vendor_logs.h"

namespace {

const uint8_t kOpcodeActivate = 0xD0;
const uint32_t kSysInfoCdw10 = 0x400;
const uint32_t kSysInfoCdw12 = 0x80;
const uint32_t kLoggingCdw10 = 0x1080;
// The start, read and stop values share the low half 2381h and differ in the high half: 1 starts
// logging, 0 reads a page, 2 stops.
const uint32_t kStartLoggingCdw12 = 0x00012381;
const uint32_t kReadPageCdw12 = 0x2381;
const uint32_t kStopLoggingCdw12 = 0x00022381;
const size_t kMaxPathBytes = 2048;
// Not world-writable: the dump holds the drive's internals.
const mode_t kDirMode = 0755;

// Sends the key in CDW13 with no data buffer. Each vendor read in NVMEGetPhisonLog and DumpPages
// is preceded by its own activation, so keep the pair together when adding a read.
int Activate(PDRIVE_INFO pDrive) {
  NVME_ADMIN_COMMAND cmd = MakeVendorLogCommand(kOpcodeActivate);
  cmd.uiCDW13 = qpxconfig::kPhisonVucActivationKey;
  return SendVendorLogCommand("NVMEGetPhisonLog", pDrive, &cmd, nullptr, 0);
}

int VendorRead(PDRIVE_INFO pDrive, uint32_t uiCDW10, uint32_t uiCDW12, uint32_t uiCDW13, unsigned char* pBuffer,
               int nBytes) {
  return SendVendorReadCommand("NVMEGetPhisonLog", pDrive, uiCDW10, uiCDW12, uiCDW13, pBuffer, nBytes);
}

int Failed(PDRIVE_INFO pDrive, const char* strFormat, int nStatus) {
  LogMessage("NVMEGetPhisonLog", LOGLEVEL_ERROR, strFormat, pDrive->strDriveId);
  return nStatus;
}

void AppendPage(const char* strDir, int nBlock, int nPage, const unsigned char* pPage) {
  char strName[64];
  snprintf(strName, sizeof strName, "DL_B%d_P%d.bin", nBlock, nPage);
  char strPath[kMaxPathBytes];
  // snprintf returns the length the whole path needs, so a result of 2048 or more means the path
  // was cut and must not be opened.
  const int n = snprintf(strPath, sizeof strPath, "%s%s%s", strDir, "/", strName);
  if (n < 0 || static_cast<size_t>(n) >= sizeof strPath) {
    LogMessage("NVMEGetPhisonLog", LOGLEVEL_DEBUG, "Failed to open\n");
    return;
  }
  FILE* fp = OpenOutputFile(strPath, true);
  if (fp == nullptr) {
    LogMessage("NVMEGetPhisonLog", LOGLEVEL_DEBUG, "Failed to open\n");
    return;
  }
  if (fwrite(pPage, 1, PHISON_PAGE_BYTES, fp) != PHISON_PAGE_BYTES)
    LogMessage("NVMEGetPhisonLog", LOGLEVEL_DEBUG, "Failed to write\n");
  fclose(fp);
}

// Every valid page of every block; failures of single pages are logged only.
void DumpPages(PDRIVE_INFO pDrive, const char* strDir, uint32_t uiBlocks, int nPages, unsigned char* pPage) {
  for (uint32_t b = 0; b < uiBlocks; ++b) {
    for (int p = 0; p < nPages; ++p) {
      if (Activate(pDrive) != 0) {
        LogMessage("NVMEGetPhisonLog", LOGLEVEL_DEBUG, "Failed to Activate key for Blkid %d pagid %d\n", b, p);
        continue;
      }
      // Clears the previous page, so that neither its data nor its valid bit can pass for this
      // one's.
      memset(pPage, 0, PHISON_PAGE_BYTES);
      // Block in the low half, page in the high half: block 5, page 3 gives 00030005h.
      const uint32_t uiCDW13 = (b & 0xFFFFu) | static_cast<uint32_t>(p) << 16;
      if (VendorRead(pDrive, kLoggingCdw10, kReadPageCdw12, uiCDW13, pPage, PHISON_PAGE_BYTES) != 0) {
        LogMessage("NVMEGetPhisonLog", LOGLEVEL_DEBUG, "Failed to get Blkid %d pagid %d\n", b, p);
        continue;
      }
      // An invalid page ends its block and the later pages are not read, whereas a failed
      // activation or read only moves on to the next page.
      if ((pPage[PHISON_PAGE_VALID_BYTE] & PHISON_PAGE_VALID_BIT) == 0) {
        LogMessage("NVMEGetPhisonLog", LOGLEVEL_DEBUG, "Invalid page Blkid %d pagid %d\n", b, p);
        break;
      }
      AppendPage(strDir, static_cast<int>(b), p, pPage);
    }
  }
}

}  // namespace

int NVMEGetPhisonLog(PDRIVE_INFO pDrive, const char* strDir) {
  if (pDrive == nullptr || strDir == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strSabv[kMaxPathBytes];
  const int nPath = snprintf(strSabv, sizeof strSabv, "%s/%s", strDir, "Sabv");
  if (nPath < 0 || static_cast<size_t>(nPath) >= sizeof strSabv) return QPX_STATUS_INVALID_PARAMETER;
  // mkdir also fails when the directory exists, so a second dump into the same strDir stops here,
  // before a command is sent to the drive.
  if (mkdir(strSabv, kDirMode) != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to create directory %s", strSabv);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  std::unique_ptr<unsigned char, decltype(&free)> page(static_cast<unsigned char*>(calloc(PHISON_PAGE_BYTES, 1)),
                                                       &free);
  if (!page) return QPX_STATUS_MALLOC_FAILED;

  int nStatus = Activate(pDrive);
  if (nStatus != 0) return Failed(pDrive, "Failed to Activate VUC %s", nStatus);
  nStatus = VendorRead(pDrive, kSysInfoCdw10, kSysInfoCdw12, 0, page.get(), PHISON_SYSINFO_BYTES);
  if (nStatus != 0) return Failed(pDrive, "Failed to system info from %s", nStatus);
  const unsigned char* s = page.get();
  // The block count is a product of three bytes: 2, 4 and 8 give 64. At most 255 * 255 * 255 =
  // 16581375, it fits the later cast to 32 bits. Both counts must be taken now, since the answer
  // to the start command overwrites the buffer s points into.
  const uint64_t ullBlocks = static_cast<uint64_t>(s[0]) * s[15] * s[16];
  // A little-endian signed 16-bit value divided by 3: bytes 80h, 01h are 384 and give 128 pages.
  // With the top bit set the result is zero or negative and no page is read.
  const int nPages = static_cast<int16_t>(s[10] | s[11] << 8) / 3;
  // The sign test guards the cast, which would turn a negative count into a huge one. Rejecting
  // here, before logging is started, leaves nothing to stop.
  if (nPages > 0 && ullBlocks * static_cast<uint64_t>(nPages) > qpxconfig::kPhisonMaxPages) {
    LogMessage(__func__, LOGLEVEL_ERROR, "System information of %s gives %llu blocks of %d pages, above the limit",
               pDrive->strDriveId, static_cast<unsigned long long>(ullBlocks), nPages);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  nStatus = Activate(pDrive);
  if (nStatus != 0) return Failed(pDrive, "Failed to Activate VUC %s", nStatus);
  nStatus = VendorRead(pDrive, kLoggingCdw10, kStartLoggingCdw12, 0, page.get(), PHISON_PAGE_BYTES);
  if (nStatus != 0) return Failed(pDrive, "Failed to start logging %s", nStatus);

  // With no pages the dump is skipped, but logging has been started, so control still goes on to
  // the stop command.
  if (nPages > 0) DumpPages(pDrive, strSabv, static_cast<uint32_t>(ullBlocks), nPages, page.get());

  nStatus = Activate(pDrive);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to Activate key \n");
    return nStatus;
  }
  nStatus = VendorRead(pDrive, kLoggingCdw10, kStopLoggingCdw12, 0, page.get(), PHISON_PAGE_BYTES);
  if (nStatus != 0) return Failed(pDrive, "Failed to stop logging %s", nStatus);
  return 0;
}
