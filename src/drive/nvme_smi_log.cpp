// The event log of drives built on an SMI controller: a header block, then
// one vendor read (D2h) per entry, into a buffer and into one file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "config/qpx_config.h"
#include "drive/nvme_vendor_log_command.h"
#include "drive/nvme_vendor_logs.h"

namespace {

const uint32_t kHeaderCdw10 = 0x400;
const uint32_t kHeaderCdw12 = 0x40;
const uint32_t kHeaderCdw13 = 1;
const uint32_t kEntryCdw12 = 0x57;
// One buffer serves the header and every entry. A transfer of unit times 512 bytes must fit in it,
// so kSmiMaxTransferUnit must not exceed 128.
const size_t kReadBufferBytes = 65536;
const size_t kMaxPathBytes = 2048;
const uint32_t kSectorBytes = 512;

int VendorRead(PDRIVE_INFO pDrive, uint32_t uiCDW10, uint32_t uiCDW12, uint32_t uiCDW13, unsigned char* pBuffer,
               int nBytes) {
  const int nStatus = SendVendorReadCommand("NVMEGetSMILog", pDrive, uiCDW10, uiCDW12, uiCDW13, pBuffer, nBytes);
  if (nStatus != 0)
    LogMessage("NVMEGetSMILog", LOGLEVEL_ERROR, "Failed to get Log page data from %s", pDrive->strDriveId);
  return nStatus;
}

// False when the write fell short (logged).
bool Append(FILE* fp, const unsigned char* pData, size_t nBytes, const char* strPath) {
  // A null fp counts as success, so a log without a file still reaches the caller's buffer and
  // does not end in an error.
  if (fp == nullptr || fwrite(pData, 1, nBytes, fp) == nBytes) return true;
  LogMessage("NVMEGetSMILog", LOGLEVEL_DEBUG, "Failed to write %d bytes to %s\n", static_cast<int>(nBytes), strPath);
  return false;
}

}  // namespace

// Reads and checks the header, then fills one calloc'd buffer entry by entry. The caller gets it
// through *pBuffer and must free() it, also when a short entry write makes the result
// QPX_STATUS_SYSTEM_ERROR. When an entry read fails, the buffer is freed here and *pBuffer stays
// untouched.
int NVMEGetSMILog(PDRIVE_INFO pDrive, unsigned char ucLogID, unsigned char** pBuffer, const char* strDir,
                  int* nBufferSize) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (pDrive->eDriveType != NVME) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if ((pDrive->eModel != Y3W2 && pDrive->eModel != P1X90 && ucLogID != 0xC1) || nBufferSize == nullptr ||
      pBuffer == nullptr)
    return QPX_STATUS_INVALID_PARAMETER;

  std::vector<unsigned char> read(kReadBufferBytes, 0);
  int nStatus = VendorRead(pDrive, kHeaderCdw10, kHeaderCdw12, kHeaderCdw13, read.data(), SMI_HEADER_BYTES);
  if (nStatus != 0) return nStatus;
  if (memcmp(read.data() + SMI_IC_VERSION_OFFSET, SMI_IC_VERSION, strlen(SMI_IC_VERSION)) != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid IC version in event log.\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const unsigned char* c = read.data() + SMI_ENTRY_COUNT_OFFSET;
  // Big-endian: bytes 00 00 01 02 give 258. The first byte is widened before the shift so that a
  // value from 80h up cannot reach the sign bit of an int.
  const uint64_t ullEntries = static_cast<uint64_t>(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3];
  const uint32_t uiUnit = read[SMI_TRANSFER_UNIT_BYTE];
  // Both limits must hold before the size is multiplied out and before a transfer is read into the
  // fixed buffer. The unit is not checked for an empty log, which transfers no entry.
  if (ullEntries > qpxconfig::kSmiMaxEntries || (ullEntries > 0 && (uiUnit == 0 || uiUnit > qpxconfig::kSmiMaxTransferUnit))) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid event log header: %llu entries of %u sectors.\n",
               static_cast<unsigned long long>(ullEntries), uiUnit);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (ullEntries == 0) LogMessage(__func__, LOGLEVEL_INFO, "Event log count zero.\n");
  const uint64_t ullSize = ullEntries * SMI_ENTRY_MEMORY_BYTES + SMI_HEADER_BYTES;
  unsigned char* pLog = static_cast<unsigned char*>(calloc(static_cast<size_t>(ullSize), 1));
  if (pLog == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to reallocate %d bytes for log buffer!\n", static_cast<int>(ullSize));
    return QPX_STATUS_MALLOC_FAILED;
  }
  *nBufferSize = static_cast<int>(ullSize);
  memcpy(pLog, read.data(), SMI_HEADER_BYTES);
  // An empty log returns just the header in the buffer, before a file is opened.
  if (ullEntries == 0) {
    *pBuffer = pLog;
    return 0;
  }

  char strPath[kMaxPathBytes];
  FILE* fp = nullptr;
  // A null strDir gives -1, which leaves fp null: the log then goes to the buffer only.
  const int nPath = strDir ? snprintf(strPath, sizeof strPath, "%s/%s", strDir, SMI_LOG_FILE_NAME) : -1;
  if (nPath >= 0 && static_cast<size_t>(nPath) < sizeof strPath) fp = OpenOutputFile(strPath, true);
  if (fp == nullptr) LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to open %s for reading!\n", SMI_LOG_FILE_NAME);
  Append(fp, read.data(), SMI_HEADER_BYTES, strPath);

  bool bShort = false;
  // A unit of 8 gives 4096 bytes, which the read command counts as 1024 dwords.
  const uint32_t uiTransfer = uiUnit * kSectorBytes;
  for (uint32_t i = 0; i < ullEntries; ++i) {
    // Where a transfer is shorter than what is stored per entry, the rest is then zeros and not
    // bytes of the entry before.
    std::fill(read.begin(), read.end(), 0);
    nStatus = VendorRead(pDrive, uiTransfer / 4, kEntryCdw12, i, read.data(), static_cast<int>(uiTransfer));
    if (nStatus != 0) {
      free(pLog);
      if (fp) fclose(fp);
      return nStatus;
    }
    if (!Append(fp, read.data(), SMI_ENTRY_FILE_BYTES, strPath)) bShort = true;
    // The file and the buffer take their own number of bytes per entry, so an offset into one need
    // not be valid for the other.
    memcpy(pLog + SMI_HEADER_BYTES + static_cast<size_t>(i) * SMI_ENTRY_MEMORY_BYTES, read.data(),
           SMI_ENTRY_MEMORY_BYTES);
  }
  *pBuffer = pLog;
  if (fp) fclose(fp);
  return bShort ? QPX_STATUS_SYSTEM_ERROR : 0;
}
