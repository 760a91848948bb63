// Simulated NVMe drives for the vendor-unique tests: an older controller
// (P8M60PRO, PCI device 5180h) on vmhba1, a partner-set controller
// (P4J30PRO, 51A2h) on vmhba2 and one of neither set (P4L60PRO, 51C0h) on
// vmhba3; drive records for them, the submission entry of a trace record and
// the log file's text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "record/drive_info.h"
#include "sim_fixture.h"

namespace vu_test {

// strExtra: further members of every drive entry (beginning with a comma).
inline std::string HostJson(const std::string& strExtra = "") {
  auto drive = [&](const char* id, const char* adapter, const char* device) {
    return std::string(R"({"id": ")") + id + R"(", "type": "nvme", "adapter": ")" + adapter +
           R"(", "model": "VU TEST", "serial": ")" + id + R"(", "firmware": "VF01",
        "pci": {"vendor": "0x1f31", "device": ")" + device + R"("},
        "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}])" + strExtra + "}";
  };
  return R"({"drives": [)" + drive("older", "vmhba1", "0x5180") + "," + drive("partner", "vmhba2", "0x51a2") +
         "," + drive("other", "vmhba3", "0x51c0") + "]}";
}

// A drive record as enumeration fills it for a drive of that model: P8M60
// models on vmhba1, P4L60 models on vmhba3, the others on vmhba2, unless
// nAdapter names the adapter.
inline std::unique_ptr<DRIVE_INFO> Nvme(DRIVE_MODEL eModel, int nAdapter = 0) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  if (nAdapter == 0) {
    const bool bOlder = eModel == P8M60PRO || eModel == P8M60MAX;
    nAdapter = bOlder ? 1 : (eModel == P4L60PRO || eModel == P4L60MAX) ? 3 : 2;
  }
  pDrive->eDriveType = NVME;
  pDrive->eModel = eModel;
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "vmhba%d", nAdapter);
  pDrive->nDriveIndex = nAdapter;
  return pDrive;
}

// Command dword n (0-15) of the submission entry of an NVMe trace record.
inline uint32_t Cdw(const sim::TRACE_RECORD& r, int n) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<uint32_t>(std::strtoul(r.strBytes.substr((n * 4 + i) * 2, 2).c_str(), nullptr, 16));
  return v;
}

inline std::string LogPath(const simtest::SimHost& host) { return host.MappedPath("/scratch/log/qpxcli.log"); }

inline std::string LogText(const simtest::SimHost& host) {
  std::ifstream in(LogPath(host));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Starts a case afresh: no trace, an empty log.
inline void ClearTraceAndLog(const simtest::SimHost& host) {
  host.ClearTrace();
  std::ofstream(LogPath(host), std::ios::trunc);
}

}  // namespace vu_test
