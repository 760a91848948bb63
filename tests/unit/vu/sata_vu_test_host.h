// Simulated SATA drives of the maker for the vendor-unique tests, one per
// family named (its host.json id is the family name, its "vu"."model" too),
// plus a SAS and an NVMe drive; drive records for them, and the registers a
// trace record carries as bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "record/drive_info.h"
#include "sim_fixture.h"
#include "vu_test_host.h"

namespace sata_vu_test {

inline std::string Device(const std::string& strName) { return "t10.ATA_____VU_TEST_" + strName; }

// strExtra: further members of every SATA entry (each beginning with a comma).
inline std::string HostJson(std::initializer_list<const char*> names, const std::string& strExtra = "") {
  std::string json = R"({"drives": [)";
  for (const char* name : names) {
    json += std::string(R"({"id": ")") + name + R"(", "type": "sata", "model": "VU TEST )" + name +
            R"(", "serial": ")" + name + R"(", "firmware": "F1A0", "sectors": 1000000, "device": ")" +
            Device(name) + R"(", "vu": {"model": ")" + name + R"("})" + strExtra + "},";
  }
  json += R"({"id": "sas0", "type": "sas", "model": "W736DC-1600", "serial": "S1", "firmware": "C3A0",
              "sectors": 1000000, "wwn": "5000c50000000001"},
             {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "VU TEST", "serial": "N1",
              "firmware": "VF01", "pci": {"vendor": "0x1f31", "device": "0x51c0"},
              "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}]}]})";
  return json;
}

inline std::unique_ptr<DRIVE_INFO> Sata(DRIVE_MODEL eModel, const std::string& strName) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = SATA;
  pDrive->eModel = eModel;
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "/vmfs/devices/disks/%s", Device(strName).c_str());
  return pDrive;
}

inline std::unique_ptr<DRIVE_INFO> Sas() {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = SAS;
  pDrive->eModel = W736DC;
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "/vmfs/devices/disks/naa.5000c50000000001");
  return pDrive;
}

// Hexadecimal text of bytes, as the trace writes registers.
inline std::string Hex(std::initializer_list<int> bytes) {
  std::string out;
  char digits[3];
  for (int b : bytes) {
    snprintf(digits, sizeof digits, "%02x", b & 0xFF);
    out += digits;
  }
  return out;
}

// The current registers of an ATA trace record: features, count, LBA low,
// mid, high, device, command; the 15:8 registers of a 48-bit one (empty
// for a 28-bit command).
inline std::string TaskFile(const sim::TRACE_RECORD& r) { return r.strTaskFile; }
inline std::string TaskFileExt(const sim::TRACE_RECORD& r) { return simtest::TraceText(r, "taskfile_ext"); }

// A member of the drive's "vu" object in the host state.
inline bool VuFlag(const simtest::SimHost&, const char* strId, const char* strKey) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(strId, &ref)) return false;
  return sim::JsonFlag(sim::JsonItem(ref.pEntry, "vu"), strKey, false);
}

}  // namespace sata_vu_test
