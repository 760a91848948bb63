/*
 * Judges the content of a byte buffer and zeroes memory that held a secret. The two checks only
 * read the buffer and answer a status code.
 */
#include "base/buffer_utils.h"

#include "base/log.h"
#include "base/status.h"

int ValidateChecksum(const unsigned char* pucBuffer, int nBufferSize) {
  if (!pucBuffer) {
    LogMessage("Util", LOGLEVEL_ERROR, "ValidateChecksum failed, NULL ptr for pucBuffer");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  unsigned char ucSum = 0;
  // The sum wraps at 256: bytes 01h 02h FDh add up to 100h, which leaves 0 and passes.
  for (int i = 0; i < nBufferSize; ++i) ucSum = static_cast<unsigned char>(ucSum + pucBuffer[i]);
  return ucSum == 0 ? QPX_STATUS_SUCCESS : QPX_STATUS_CHECKSUM_ERROR;
}

int CheckEmptyBuffer(const unsigned char* pucBuffer, int nBufferSize) {
  if (!pucBuffer) {
    LogMessage("Util", LOGLEVEL_ERROR, "Validatebuffer failed, NULL ptr for pucBuffer");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (nBufferSize < 1) return QPX_STATUS_INSUFFICIENT_BUFFER;
  const unsigned char ucFirst = pucBuffer[0];
  // A first byte other than 00h or FFh settles the answer at once; otherwise one differing byte is
  // enough, so 00h 00h 01h succeeds.
  if (ucFirst != 0x00 && ucFirst != 0xFF) return QPX_STATUS_SUCCESS;
  for (int i = 1; i < nBufferSize; ++i)
    if (pucBuffer[i] != ucFirst) return QPX_STATUS_SUCCESS;
  return QPX_STATUS_INSUFFICIENT_BUFFER;
}

void ClearSecret(void* pBuffer, size_t nLength) {
  if (pBuffer == nullptr) return;
  volatile unsigned char* p = static_cast<volatile unsigned char*>(pBuffer);
  for (size_t i = 0; i < nLength; ++i) p[i] = 0;
}
