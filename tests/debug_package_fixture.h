// Firmware event logs for the drive check of debug-data packages, written
// here from the record layout: a 20-byte little-endian header (sequence
// number, DW1 with the event code in bits 0-27, time stamp, power cycle,
// sub-sequence, data length, temperature, checksum making the 20 bytes sum
// to 0 modulo 256), then the event data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ddtest {

struct RECORD {
  uint16_t usCycle;       // FFFFh: no count
  uint32_t uiDW1;         // event code in bits 0-27
  uint16_t usDataLength;  // bytes of data after the header
};

inline std::string RecordBytes(const RECORD& r, uint32_t uiSequence) {
  unsigned char h[20] = {};
  auto put = [&h](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(0, uiSequence, 4);         // sequence number
  put(4, r.uiDW1, 4);            // event id, group, type
  put(8, 1000 + uiSequence, 4);  // time stamp
  put(12, r.usCycle, 2);         // power cycle
  put(14, 0, 2);                 // sub-sequence
  put(16, r.usDataLength, 2);    // data length
  h[18] = 35;                    // temperature
  unsigned sum = 0;
  for (int i = 0; i < 19; ++i) sum += h[i];
  h[19] = static_cast<unsigned char>(0x100 - (sum & 0xFF));  // checksum
  return std::string(reinterpret_cast<char*>(h), 20) + std::string(r.usDataLength, '\x5A');
}

inline std::string LogBytes(const std::vector<RECORD>& records) {
  std::string log;
  uint32_t uiSequence = 1;
  for (const RECORD& r : records) log += RecordBytes(r, uiSequence++);
  return log;
}

}  // namespace ddtest
