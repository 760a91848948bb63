// Small simulated hosts for the discovery tests: host.json entries of SATA,
// SAS and NVMe drives, named records and drive tables, and counts of what
// the trace shows.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "record/drive_info.h"
#include "sim_fixture.h"

namespace discovery_hosts {

constexpr const char* kDisks = "/vmfs/devices/disks/";
// A model text of the maker's SATA family RK590, and one of another maker.
constexpr const char* kMakersSataModel = "Bellwin_WK480RK590SSD1";
constexpr const char* kOtherSataModel = "ORVANTA OS870 500GB";

// A SATA drive under the device name strDevice.
inline std::string SataDrive(const std::string& strId, const std::string& strDevice,
                             const std::string& strModel = kMakersSataModel, const std::string& strExtra = "") {
  return R"({"id": ")" + strId + R"(", "type": "sata", "model": ")" + strModel + R"(", "serial": "S)" + strId +
         R"(", "firmware": "SBFKQ7A1", "sectors": 937703088, "device": ")" + strDevice + "\"" + strExtra + "}";
}

// One of the maker's SAS drives (naa.<wwn>).
inline std::string SasDrive(const std::string& strId, const std::string& strWwn, const std::string& strExtra = "") {
  return R"({"id": ")" + strId + R"(", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "Q)" +
         strId + R"(", "firmware": "C3A0", "sectors": 3125627568, "wwn": ")" + strWwn + "\"" + strExtra + "}";
}

// An NVMe drive on adapter strAdapter with PCI vendor and device usVendor,
// usDevice at strAddress; strExtra may add members (namespaces, pci link).
inline std::string NvmeDrive(const std::string& strId, const std::string& strAdapter, unsigned usVendor,
                             unsigned usDevice, const std::string& strAddress, const std::string& strExtra = "") {
  char strPci[160];
  snprintf(strPci, sizeof strPci,
           R"("pci": {"address": "%s", "vendor": %u, "device": %u, "subsystem_vendor": %u, "subsystem_device": 272,)"
           R"( "revision": 1, "class": "0x010802"})",
           strAddress.c_str(), usVendor, usDevice, usVendor);
  return R"({"id": ")" + strId + R"(", "type": "nvme", "adapter": ")" + strAdapter +
         R"(", "model": "QVFDNHH3T8TN0-01", "serial": "N)" + strId + R"(", "firmware": "ERFM11.1", )" + strPci +
         strExtra + "}";
}

// host.json with these drive entries and further top-level members.
inline std::string Host(const std::vector<std::string>& drives, const std::string& strMembers = "") {
  std::string strText = R"({"trace": true, "host": {"name": "esxi-disc-01"},)" + strMembers + R"( "drives": [)";
  for (size_t i = 0; i < drives.size(); ++i) strText += (i ? ", " : "") + drives[i];
  return strText + "]}";
}

inline std::unique_ptr<DRIVE_INFO> NamedRecord(const std::string& strName) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", strName.c_str());
  return pDrive;
}

inline std::unique_ptr<ALL_DRIVE_INFO> NewTable() { return std::unique_ptr<ALL_DRIVE_INFO>(new ALL_DRIVE_INFO()); }

inline std::vector<std::string> RowNames(const ALL_DRIVE_INFO& table) {
  std::vector<std::string> names;
  for (int i = 0; i < table.nDriveCount && i < MAX_DRIVES; ++i) names.push_back(table.aDriveInfo[i].strDriveId);
  return names;
}

// Host programs run, and commands received by drives, as the trace shows.
inline size_t ProgramRuns(const simtest::SimHost& host) { return host.Trace("program").size(); }
inline size_t DriveCommands(const simtest::SimHost& host) {
  size_t n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace())
    if (r.strKind == "ata" || r.strKind == "scsi" || r.strKind == "nvme") ++n;
  return n;
}
inline size_t DriveCommands(const simtest::SimHost& host, const std::string& strDriveId) {
  size_t n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace())
    if (r.strDrive == strDriveId && r.strKind != "program" && r.strKind != "mgmt") ++n;
  return n;
}

}  // namespace discovery_hosts
