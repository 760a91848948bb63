// Byte placement at the standards' offsets: little-endian (ATA, NVMe),
// big-endian (SCSI), blank-padded texts and ATA byte-swapped strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace sim {

inline void PutLe16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
inline void PutLe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF; }
inline void PutLe64(uint8_t* p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = (v >> (8 * i)) & 0xFF; }
inline void PutBe16(uint8_t* p, uint16_t v) { p[0] = v >> 8; p[1] = v & 0xFF; }
inline void PutBe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (24 - 8 * i)) & 0xFF; }
inline void PutBe64(uint8_t* p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = (v >> (56 - 8 * i)) & 0xFF; }
inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetLe64(const uint8_t* p) {
  return static_cast<uint64_t>(GetLe32(p)) | (static_cast<uint64_t>(GetLe32(p + 4)) << 32);
}
inline uint32_t GetBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// A text in a field of nLen bytes, cut or padded with blanks.
inline void PutText(uint8_t* p, size_t nLen, const std::string& text) {
  for (size_t i = 0; i < nLen; ++i) p[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

// An ATA string over nWords identify words starting at word nFirst: two
// characters per word, the first in the high byte; blank-padded.
inline void PutAtaString(uint8_t* pIdentify, size_t nFirst, size_t nWords, const std::string& text) {
  for (size_t i = 0; i < nWords * 2; ++i) {
    uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    pIdentify[nFirst * 2 + (i ^ 1)] = c;
  }
}

}  // namespace sim
