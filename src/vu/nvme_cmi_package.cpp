#include "vu/nvme_cmi_package.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "base/status.h"
#include "vu/nvme_vs_exchange.h"
#include "vu/nvme_vs_operation.h"

namespace {

const uint16_t kCmiClass = 0x8007;
const uint16_t kCodeGet = 0x60;
const uint16_t kCodeSet = 0x61;
const uint8_t kVersion3DataFormat = 3;
const uint32_t kGetDataBytes = 20;  // u32 file id, then 16 bytes FFh
const uint32_t kGetResponseRequestSize = 65524;
const size_t kFlagBytes = 4;

// A console line (honouring -r and -s).
template <typename... Args>
void PrintLine(const char* strFormat, Args... args) {
  char strLine[1200];
  snprintf(strLine, sizeof strLine, strFormat, args...);
  PrintJSONConsoleValues(strLine);
}

bool RefusedModel(const char* strFunction, const DRIVE_INFO* pDrive) {
  if (IsTirnelDrive(pDrive)) return false;
  LogMessage(strFunction, LOGLEVEL_ERROR, "Support added only for Tirnel & Ulmar drive models!\n");
  return true;
}

// The whole file in a new buffer (*ppData null for an empty file).
int ReadPackageFile(const char* strPath, unsigned char** ppData, long* pnSize) {
  *ppData = nullptr;
  *pnSize = 0;
  const int nFd = OpenRegularForRead(strPath);
  FILE* fp = nFd < 0 ? nullptr : fdopen(nFd, "rb");
  if (fp == nullptr) {
    if (nFd >= 0) close(nFd);
    PrintLine("Failed to open file %s \n", strPath);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  struct stat st;
  const long nSize = fstat(fileno(fp), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  int nStatus = QPX_STATUS_SUCCESS;
  if (nSize > 0) {
    // A file beyond the largest one the program reads is not allocated.
    unsigned char* pData =
        nSize <= QPX_MAX_BINARY_FILE_SIZE ? static_cast<unsigned char*>(malloc(static_cast<size_t>(nSize))) : nullptr;
    if (pData == nullptr) {
      PrintLine("Failed to allocate %d bytes!\n", static_cast<int>(nSize > INT32_MAX ? INT32_MAX : nSize));
      nStatus = QPX_STATUS_MALLOC_FAILED;
    } else if (fread(pData, 1, static_cast<size_t>(nSize), fp) != static_cast<size_t>(nSize)) {
      PrintLine("Failed to read %d bytes from %s\n", static_cast<int>(nSize), strPath);
      free(pData);
      nStatus = QPX_STATUS_SYSTEM_ERROR;
    } else {
      *ppData = pData;
      *pnSize = nSize;
    }
  } else if (nSize < 0) {
    PrintLine("Failed to read %d bytes from %s\n", 0, strPath);
    nStatus = QPX_STATUS_SYSTEM_ERROR;
  }
  fclose(fp);
  return nStatus;
}

}  // namespace

int VUSetCMIPackageNVME(PDRIVE_INFO pDrive, const char* pCmiFileName) {
  if (pDrive == nullptr || pCmiFileName == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (RefusedModel(__func__, pDrive)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  unsigned char* pFile = nullptr;
  long nFile = 0;
  int nStatus = ReadPackageFile(pCmiFileName, &pFile, &nFile);
  if (nStatus != QPX_STATUS_SUCCESS || nFile == 0) return nStatus;
  const size_t nRequest = sizeof(NVME_VS_CMD_REQ) + kFlagBytes + VU_CMI_CHUNK_BYTES;
  unsigned char* pRequest = static_cast<unsigned char*>(calloc(nRequest, 1));
  if (pRequest == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocated %d bytes for VS command.", static_cast<int>(nRequest));
    free(pFile);
    return QPX_STATUS_MALLOC_FAILED;
  }
  for (long nSent = 0; nSent < nFile && nStatus == QPX_STATUS_SUCCESS;) {
    const long nLeft = nFile - nSent;
    const uint32_t nChunk = static_cast<uint32_t>(nLeft < VU_CMI_CHUNK_BYTES ? nLeft : VU_CMI_CHUNK_BYTES);
    NVME_VS_CMD_REQ header;
    memset(&header, 0, sizeof header);
    header.usCmdClass = kCmiClass;
    header.usCmdCode = kCodeSet;
    header.uiPayloadSize = static_cast<uint32_t>(kFlagBytes) + nChunk;
    const uint32_t uiLast = nSent + static_cast<long>(nChunk) == nFile ? 1 : 0;
    memcpy(pRequest, &header, sizeof header);
    memcpy(pRequest + sizeof header, &uiLast, kFlagBytes);
    memcpy(pRequest + sizeof header + kFlagBytes, pFile + nSent, nChunk);
    nStatus = ProcessVSCommandNVME(pDrive, reinterpret_cast<const NVME_VS_CMD_REQ*>(pRequest), nullptr, nullptr,
                                   nullptr);
    if (nStatus != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_ERROR, "Set CMI VS command failed with Status : %d!\n", nStatus);
    nSent += nChunk;
  }
  free(pRequest);
  free(pFile);
  return nStatus;
}

int VUGetCMIPackageNVME(PDRIVE_INFO pDrive, int nFid, const char* pCmiFileName) {
  if (pDrive == nullptr || pCmiFileName == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (RefusedModel(__func__, pDrive)) return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  // The request: header, version-3 payload header, file id, 16 bytes FFh.
  unsigned char aRequest[sizeof(NVME_VS_CMD_REQ) + sizeof(VS_INPUT_PAYLOAD_HDR_VER_03) + kGetDataBytes] = {0};
  NVME_VS_CMD_REQ* pHeader = reinterpret_cast<NVME_VS_CMD_REQ*>(aRequest);
  pHeader->ucInputDataFormat = kVersion3DataFormat;
  pHeader->usCmdClass = kCmiClass;
  pHeader->usCmdCode = kCodeGet;
  pHeader->uiPayloadSize = sizeof aRequest - sizeof(NVME_VS_CMD_REQ);
  PVS_INPUT_PAYLOAD_HDR_VER_03 pV3 = reinterpret_cast<PVS_INPUT_PAYLOAD_HDR_VER_03>(aRequest + sizeof(NVME_VS_CMD_REQ));
  pV3->uiPayloadHdrLength = sizeof(VS_INPUT_PAYLOAD_HDR_VER_03);
  pV3->uiPayloadDataLength = kGetDataBytes;
  pV3->uiResponseDataRequestSize = kGetResponseRequestSize;
  unsigned char* pData = aRequest + sizeof(NVME_VS_CMD_REQ) + sizeof(VS_INPUT_PAYLOAD_HDR_VER_03);
  const uint32_t uiFid = static_cast<uint32_t>(nFid);
  memcpy(pData, &uiFid, sizeof uiFid);
  memset(pData + sizeof uiFid, 0xFF, kGetDataBytes - sizeof uiFid);

  unsigned char* pAnswer = nullptr;
  int nAnswer = 0;
  int nStatus = ProcessTirnelType3HdrVSCommandNVME(pDrive, pHeader, pV3, &pAnswer, &nAnswer);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Get CMI Package VS command failed!\n");
  } else if (pAnswer == nullptr || nAnswer <= 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Get CMI Package VS command reports 0 size payload!\n");
    nStatus = QPX_STATUS_IO_ERROR;
  } else {
    FILE* fp = OpenOutputFile(pCmiFileName, false);
    if (fp == nullptr) {
      LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to open cmi_package.bin for reading!\n");
      nStatus = QPX_STATUS_SYSTEM_ERROR;
    } else {
      const bool bWritten = fwrite(pAnswer, 1, static_cast<size_t>(nAnswer), fp) == static_cast<size_t>(nAnswer);
      if (fclose(fp) != 0 || !bWritten) {
        LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to write %d bytes to %s\n", nAnswer, pCmiFileName);
        nStatus = QPX_STATUS_SYSTEM_ERROR;
      }
    }
  }
  free(pAnswer);
  return nStatus;
}
