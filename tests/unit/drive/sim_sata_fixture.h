// One simulated SATA drive for the drive-layer tests that send commands, and
// a drive record that names it.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "unit/drive/drive_text_fixture.h"

namespace sim_sata {

constexpr const char* kDevice = "/vmfs/devices/disks/t10.ATA_____Quvera_DRIVE_TEST_____QDT00001";

// host.json with the drive "sata0"; strModel is its model number (it decides
// the model the validity check finds), strExtra further members of its entry
// (each beginning with a comma).
inline std::string HostJson(const std::string& strExtra = "", const std::string& strModel = "Quvera DRIVE TEST") {
  return R"({"drives": [{"id": "sata0", "type": "sata", "model": ")" + strModel +
         R"(", "serial": "QDT00001", "firmware": "S1A0", "sectors": 1000000,
             "device": "t10.ATA_____Quvera_DRIVE_TEST_____QDT00001")" +
         strExtra + "}]}";
}

inline std::unique_ptr<DRIVE_INFO> Record(DRIVE_MODEL eModel = UNKNOWN_QUVERA_MODEL, bool bSmartEnabled = true) {
  auto pDrive = drive_fixture::NewDrive(SATA, eModel, "Quvera DRIVE TEST", "S1A0");
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", kDevice);
  pDrive->SataDriveInfo.bSMARTEnabled = bSmartEnabled;
  return pDrive;
}

// Writes a blob file (hex text) into the host folder.
inline void WriteBlob(const simtest::SimHost& host, const std::string& strName, const std::string& strHex) {
  std::ofstream(host.Folder() + "/" + strName) << strHex;
}

// The ATA commands of the trace with the given command register (the last
// register of the traced taskfile).
inline std::vector<sim::TRACE_RECORD> AtaCommands(const simtest::SimHost& host, const std::string& strCommand) {
  std::vector<sim::TRACE_RECORD> out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    const size_t n = r.strTaskFile.size();
    if (n >= 2 && r.strTaskFile.compare(n - 2, 2, strCommand) == 0) out.push_back(r);
  }
  return out;
}

}  // namespace sim_sata
