/*
 * Carries one NVMe admin command from the command line to its printed or saved result. The options
 * are parsed and validated first, and nothing is allocated for data or sent while they hold
 * errors. The data buffer is then prefilled, an input file is checked and copied in, the arguments
 * are echoed and the command is sent. A vendor request travels in a buffer of its own, which is
 * saved after success under a name built from the request's header. The options object must
 * outlive the send, because the completion and return code are read from its command structure.
 */
#include "manage/admin_passthru.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/printer.h"
#include "base/status.h"
#include "manage/admin_passthru_options.h"
#include "manage/hex_dump.h"
#include "manage/nvme_status_names.h"
#include "transport/nvme_admin.h"

namespace {

constexpr int kPassthruTimeOutSeconds = 10;
// The vendor request header: command class at byte 2, command code at byte
// 4, both 16 bits.
constexpr long kVendorRequestClassByte = 2;
constexpr long kVendorRequestCodeByte = 4;
constexpr long kVendorRequestHeaderBytes = 6;
constexpr size_t kMessageSize = 1024;
constexpr size_t kResponseNameSize = 256;

// The buffers come from malloc, so they need a matching deleter instead of the default delete.
typedef std::unique_ptr<unsigned char, FreeDeleter> BUFFER_PTR;

void ShowStatus(int nStatus, const char* strMessage) {
  PrintErrorMessageCommon(nStatus, nullptr, strMessage, gbIsSuppressSet, gfp);
}

void ShowStatus(int nStatus, const std::string& strMessage) { ShowStatus(nStatus, strMessage.c_str()); }

// The buffers of one request: the data buffer and, for a vendor request,
// the request buffer with the name of its response file.
struct PASSTHRU_BUFFERS {
  // Stays null when DATA-LEN is 0.
  BUFFER_PTR pData;
  // Filled only for the vendor request opcode; whether it is set is how later steps recognise such
  // a request.
  BUFFER_PTR pRequest;
  char strResponseFile[kResponseNameSize] = "";
};

// The bytes of the input file of a write, checked against DATA-LEN and
// CDW10, copied over the data buffer or into the vendor request buffer.
// Returns 0, or the status after its status block (8 without one).
int TakeInputFile(const NVME_ADMIN_PASSTHRU_OPTIONS& options, PASSTHRU_BUFFERS* pBuffers) {
  const char* strName = options.strInputFile;
  struct stat st;
  if (stat(strName, &st) != 0 || st.st_size <= 0) {
    ShowStatus(QPX_STATUS_INVALID_PARAMETER, std::string("Invalid argument. File ") + strName + " not found or size 0\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The size test alone does not exclude directories or other special files, whose reported size
  // is not a count of readable bytes.
  if (!S_ISREG(st.st_mode)) {
    ShowStatus(QPX_STATUS_INVALID_PARAMETER, std::string("Invalid argument. File ") + strName + " is not a regular file\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  long lSize = 0;
  BUFFER_PTR pFile(ReadBinaryFile(nullptr, strName, &lSize, 1));
  if (!pFile) {
    ShowStatus(QPX_STATUS_INSUFFICIENT_MEMORY, "Unable to read file ");
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  // The data buffer was allocated with DATA-LEN bytes, so this equality is what keeps the copy
  // below within it.
  if (static_cast<unsigned long>(lSize) != options.uiDataLength) {
    ShowStatus(QPX_STATUS_INVALID_PARAMETER,
               std::string("Invalid value for --data-len option.\nInput value does not match actual data size in "
                           "file ") + strName);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // CDW10 has to hold a zero-based count of dwords: a file of 4096 bytes needs 4096 / 4 - 1 = 1023
  // (0x3FF).
  if (options.sCommand.uiCDW10 != static_cast<uint32_t>(lSize / 4) - 1u) {
    ShowStatus(QPX_STATUS_INVALID_PARAMETER,
               "Value of --cdw10 option should be equal to the value of --data-len in dwords - 1.\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (options.sCommand.ucOpcode != PASSTHRU_VENDOR_REQUEST_OPCODE) {
    memcpy(pBuffers->pData.get(), pFile.get(), static_cast<size_t>(lSize));
    return QPX_STATUS_SUCCESS;
  }
  // The response file is named from the header: a shorter file has none.
  if (lSize < kVendorRequestHeaderBytes) {
    ShowStatus(QPX_STATUS_INVALID_PARAMETER,
               std::string("Invalid argument. File ") + strName + " is too short for a vendor request\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  pBuffers->pRequest.reset(static_cast<unsigned char*>(malloc(static_cast<size_t>(lSize))));
  if (!pBuffers->pRequest) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  memcpy(pBuffers->pRequest.get(), pFile.get(), static_cast<size_t>(lSize));
  // The name uses one byte at each of the two offsets: 0x05 at byte 2 and 0x12 at byte 4 give
  // VSResponseData_CmdClass_0x5_CmdCode_0x12.bin.
  snprintf(pBuffers->strResponseFile, sizeof pBuffers->strResponseFile, "%s_CmdClass_0x%X_CmdCode_0x%X.bin",
           "VSResponseData", pFile.get()[kVendorRequestClassByte], pFile.get()[kVendorRequestCodeByte]);
  return QPX_STATUS_SUCCESS;
}

// Creates or empties the file and writes the bytes; false when it cannot.
bool SaveFile(const char* strName, const unsigned char* pData, uint32_t uiLength) {
  // With no bytes to write, the file is only opened and closed, which leaves an empty file.
  if (uiLength != 0) return WriteBinaryFile(strName, pData, static_cast<int>(uiLength), false) == QPX_STATUS_SUCCESS;
  FILE* fp = OpenOutputFile(strName, false);
  return fp != nullptr && fclose(fp) == 0;
}

// A file that cannot be written ends the command with 8: the data read or
// the response would otherwise be lost without a word.
int ReportUnsavedFile(const char* strName) {
  ShowStatus(QPX_STATUS_INSUFFICIENT_RESOURCES, std::string("Unable to write file ") + strName);
  return QPX_STATUS_INSUFFICIENT_RESOURCES;
}

int ShowSuccess(const NVME_ADMIN_PASSTHRU_OPTIONS& options, const PASSTHRU_BUFFERS& buffers) {
  DisplayResultCommon("NVMe command result     : success\n", gbIsSuppressSet, gfp);
  char strMessage[kMessageSize];
  snprintf(strMessage, sizeof strMessage, "DW0 : 0x%08X \n", options.sCommand.CQE[0]);
  DisplayResultCommon(strMessage, gbIsSuppressSet, gfp);
  // Does not depend on READ: a vendor request given with WRITE has its buffer saved as well.
  if (buffers.pRequest && options.uiDataLength != 0 &&
      !SaveFile(buffers.strResponseFile, buffers.pRequest.get(), options.uiDataLength)) {
    return ReportUnsavedFile(buffers.strResponseFile);
  }
  // A write has no data to show, so it ends here.
  if (!options.isReadSet) return QPX_STATUS_SUCCESS;
  if (options.isRawBinaryFileSet) {
    if (!SaveFile(options.strRawBinaryFile, buffers.pData.get(), options.uiDataLength)) {
      return ReportUnsavedFile(options.strRawBinaryFile);
    }
    return QPX_STATUS_SUCCESS;
  }
  HexDump(buffers.pData.get(), static_cast<int>(options.uiDataLength), "Response");
  return QPX_STATUS_SUCCESS;
}

int ShowFailure(const NVME_ADMIN_PASSTHRU_OPTIONS& options, int nStatus) {
  char strMessage[kMessageSize];
  // The UART form is chosen before the status is looked at. Without UART, the return code is
  // printed only for an NVMe error, and other statuses go out without a message of their own.
  if (options.isOverUart) {
    snprintf(strMessage, sizeof strMessage, "NVMe command over UART result return code= 0x%08X\n",
             options.sCommand.uiReturnCode);
    ShowStatus(nStatus, strMessage);
  } else if (nStatus == QPX_STATUS_NVME_ERROR) {
    snprintf(strMessage, sizeof strMessage, "NVMe command result : 0x%08X. %s\n", options.sCommand.uiReturnCode,
             nvme_status_to_string(options.sCommand.uiReturnCode));
    ShowStatus(nStatus, strMessage);
  } else {
    ShowStatus(nStatus, nullptr);
  }
  return nStatus;
}

}  // namespace

int RequestNVMEAdminPassthru(int argc, char** argv) {
  std::unique_ptr<NVME_ADMIN_PASSTHRU_OPTIONS> pOptions(new (std::nothrow) NVME_ADMIN_PASSTHRU_OPTIONS());
  if (!pOptions) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  NVME_ADMIN_PASSTHRU_OPTIONS& options = *pOptions;
  // Must be set before validate, which demands MODEL for the UART form.
  options.isOverUart = argc > 1 && strcmp(argv[1], "nvmeoveruart") == 0;
  options.SetOptions1(argc, argv);
  options.validate();
  // Prints all collected complaints at once, so a user can correct the whole command line in one
  // go.
  if (!options.errors.empty()) {
    for (const std::string& line : options.errors) DisplayResultCommon(line.c_str(), gbIsSuppressSet, gfp);
    ShowStatus(QPX_STATUS_INVALID_PARAMETER, nullptr);
    return QPX_STATUS_INVALID_PARAMETER;
  }

  PASSTHRU_BUFFERS buffers;
  if (options.uiDataLength != 0) {
    buffers.pData.reset(static_cast<unsigned char*>(malloc(options.uiDataLength)));
    if (!buffers.pData) return QPX_STATUS_INSUFFICIENT_RESOURCES;
    // Bytes that neither an input file nor the device overwrites keep the prefill value.
    memset(buffers.pData.get(), options.ucPrefill, options.uiDataLength);
  }
  // Also builds the request buffer for the vendor opcode, so it has to run before the send buffer
  // is chosen.
  if (options.isWriteSet && options.strInputFile[0] != '\0') {
    const int nStatus = TakeInputFile(options, &buffers);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }

  // Echoed before sending, so the arguments are on screen even when the command fails.
  options.PrintArgs();
  // The request buffer takes precedence; the data buffer then stays at its prefill. With neither,
  // a null pointer and length 0 are passed.
  unsigned char* pSend = buffers.pRequest ? buffers.pRequest.get() : buffers.pData.get();
  int nLength = static_cast<int>(options.uiDataLength);
  const int nStatus = SendNVMEAdminCommand1(options.strDevicePath, &options.sCommand, &pSend, &nLength,
                                            kPassthruTimeOutSeconds, options.eDirection == DEVICE_TO_HOST);
  if (nStatus != QPX_STATUS_SUCCESS) return ShowFailure(options, nStatus);
  return ShowSuccess(options, buffers);
}
