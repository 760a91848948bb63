// Multi-byte fields of the data a drive returns and of the blocks sent to it:
// little-endian (ATA, NVMe) and big-endian (SCSI, TCG).
#pragma once

#include <cstddef>
#include <cstdint>

// The unsigned value of nBytes (at most 8) bytes stored lowest first.
inline uint64_t LittleEndianField(const unsigned char* p, size_t nBytes) {
  uint64_t ullValue = 0;
  for (size_t i = nBytes; i-- > 0;) ullValue = (ullValue << 8) | p[i];
  return ullValue;
}

// The same for the field at byte nOffset of nDataBytes of data; a byte
// outside the data reads as 0.
inline uint64_t LittleEndianFieldIn(const unsigned char* pData, int nDataBytes, int nOffset, int nBytes) {
  uint64_t ullValue = 0;
  for (int i = nBytes - 1; i >= 0; --i) {
    const int nByte = nOffset + i;
    ullValue = (ullValue << 8) | (nByte >= 0 && nByte < nDataBytes ? pData[nByte] : 0);
  }
  return ullValue;
}

// Stores the low nBytes bytes of ullValue lowest first.
inline void PutLittleEndianField(unsigned char* p, size_t nBytes, uint64_t ullValue) {
  for (size_t i = 0; i < nBytes; ++i, ullValue >>= 8) p[i] = static_cast<unsigned char>(ullValue);
}

// The unsigned value of nBytes (at most 8) bytes stored highest first.
inline uint64_t BigEndianField(const unsigned char* p, size_t nBytes) {
  uint64_t ullValue = 0;
  for (size_t i = 0; i < nBytes; ++i) ullValue = ullValue << 8 | p[i];
  return ullValue;
}

// Stores the low nBytes bytes of ullValue highest first.
inline void PutBigEndianField(unsigned char* p, size_t nBytes, uint64_t ullValue) {
  for (size_t i = nBytes; i-- > 0; ullValue >>= 8) p[i] = static_cast<unsigned char>(ullValue);
}
