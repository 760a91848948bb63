// A simulated host with one NVMe drive (id "vs", adapter vmhba4) that speaks
// the vendor-specific protocol, for the exchange and catalogue tests; the
// drive's PCI device and its "vendor_specific" member are given per case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vu_test_host.h"

namespace vu_test {

// PCI devices of the simulated controllers (the drive's side knows the
// Tirnel group, Y3 and R7 by these).
constexpr const char* kDeviceClient = "0x5410";   // P1X80
constexpr const char* kDeviceTirnel = "0x51c0";   // P4L60PRO
constexpr const char* kDeviceY6 = "0x540a";
constexpr const char* kDeviceP1W50 = "0x5411";
constexpr const char* kDeviceY3 = "0x2263";

inline std::string VsHostJson(const std::string& strDevice, const std::string& strVendorSpecific = "{}",
                              const std::string& strFirmware = "VF01") {
  return R"({"drives": [{"id": "vs", "type": "nvme", "adapter": "vmhba4", "model": "VS TEST", "serial": "VS1",
      "firmware": ")" + strFirmware + R"(", "pci": {"vendor": "0x1f31", "device": ")" + strDevice + R"("},
      "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}], "vendor_specific": )" + strVendorSpecific + "}]}";
}

// The submissions (C1h) and reads (C2h) the drive received.
struct VS_TRACE {
  std::vector<sim::TRACE_RECORD> requests, reads;
};

// Byte n of a traced data text (hexadecimal).
inline unsigned DataByte(const sim::TRACE_RECORD& r, size_t n) {
  return static_cast<unsigned>(std::strtoul(simtest::TraceText(r, "data").substr(n * 2, 2).c_str(), nullptr, 16));
}
inline size_t DataLength(const sim::TRACE_RECORD& r) { return simtest::TraceText(r, "data").size() / 2; }

inline VS_TRACE VsTrace(const simtest::SimHost& host) {
  VS_TRACE t;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    if (r.nOpcode == 0xC1) t.requests.push_back(r);
    if (r.nOpcode == 0xC2) t.reads.push_back(r);
  }
  return t;
}

// The drive's scripted answers: byte i is (i + class + code) mod 256.
inline bool IsPattern(const unsigned char* p, size_t n, uint16_t usClass, uint16_t usCode, size_t nFrom = 0) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<unsigned char>(nFrom + i + usClass + usCode)) return false;
  return true;
}

}  // namespace vu_test
