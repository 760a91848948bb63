// Checks of data buffers returned by drives, and a release helper.
#pragma once

#include <cstddef>
#include <cstdlib>

// 0 when the 8-bit sum of the bytes is 0 (the last byte of identify data,
// SMART data and many log pages is a checksum), 3 (QPX_STATUS_CHECKSUM_ERROR)
// otherwise; 0 for a length below 1; 6 (logged) for a null buffer.
int ValidateChecksum(const unsigned char* pucBuffer, int nBufferSize);

// 4 (QPX_STATUS_INSUFFICIENT_BUFFER) when the buffer holds only 00h or only
// FFh bytes (the drive returned nothing) or its length is below 1; 0 for any
// other content; 6 (logged) for a null buffer.
int CheckEmptyBuffer(const unsigned char* pucBuffer, int nBufferSize);

// Releases the malloc'ed memory *ppBuffer points to and sets *ppBuffer to
// null; a null pointer (or pointer variable) is left alone.
template <typename T>
void MemoryFree(T** ppBuffer) {
  if (ppBuffer && *ppBuffer) {
    free(*ppBuffer);
    *ppBuffer = nullptr;
  }
}

// Overwrites memory that held a secret (a PSID, a PIN) with zeros; the
// compiler cannot drop the writes as dead stores.
void ClearSecret(void* pBuffer, size_t nLength);

// Frees a malloc'd buffer when its std::unique_ptr goes out of scope.
struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};
