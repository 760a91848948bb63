// A simulated SATA drive of a given model for the erase and update tests,
// its record filled as the public API fills it, and the trace read back as
// the ATA command registers the drive received.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "drive/drive_enumeration.h"
#include "sim_fixture.h"

namespace erase_fixture {

// The H820DC of the demonstration host: part number product code "S4",
// 960 GB, 1,875,385,008 sectors; its security not frozen. strExtra: further
// members of the entry, each beginning with a comma.
inline std::string SataHost(const std::string& strExtra, const std::string& strPartNumber = "QVFDAXX960KS4") {
  return R"({"drives": [{"id": "sata1", "type": "sata", "model": "Quvera SSD H820DC 960GB",
             "serial": "H8DC1947A0213", "firmware": "H8DC0412", "sectors": 1875385008, "part_number": ")" +
         strPartNumber + R"(", "device": "t10.ATA_____Quvera_SSD_H820DC_960GB_____H8DC1947A0213")" + strExtra + "}]}";
}

constexpr const char* kSataDevice = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_____H8DC1947A0213";

inline std::unique_ptr<DRIVE_INFO> Filled(const char* strDevice, QPX_STATUS* pStatus = nullptr) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", strDevice);
  const QPX_STATUS eStatus = QPXGetDriveInfo(pDrive.get());
  if (pStatus) *pStatus = eStatus;
  return pDrive;
}

// "<command>/<features>" of each ATA command the drive received, in order
// (lower-case hex: "f1/00", "b4/00"). A command that timed out has no
// registers in the trace: its ATA PASS-THROUGH(16) block gives them (byte 4
// features, byte 14 command).
inline std::vector<std::string> AtaOps(const simtest::SimHost& host) {
  std::vector<std::string> out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    const std::string& tf = r.strTaskFile;
    if (!tf.empty())
      out.push_back(tf.substr(tf.size() - 2) + "/" + tf.substr(0, 2));
    else if (r.strBytes.size() >= 30)
      out.push_back(r.strBytes.substr(28, 2) + "/" + r.strBytes.substr(8, 2));
  }
  return out;
}

inline size_t Count(const std::vector<std::string>& ops, const std::string& op) {
  size_t n = 0;
  for (const std::string& o : ops) n += o.compare(0, op.size(), op) == 0;
  return n;
}

inline long IndexOf(const std::vector<std::string>& ops, const std::string& op) {
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].compare(0, op.size(), op) == 0) return static_cast<long>(i);
  return -1;
}

// A member of the drive's entry as the simulator keeps it now.
inline std::string EntryText(const std::string& id, const char* strKey) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(id, &ref)) return "";
  return sim::JsonText(ref.pEntry, strKey, "");
}

inline bool EntryFeature(const std::string& id, const char* strName) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  return sim::FindDriveById(id, &ref) && sim::DriveFeature(ref.pEntry, strName, false);
}

// The simulated time ("t", seconds) of a trace record.
inline double TraceTime(const sim::TRACE_RECORD& r) {
  cJSON* pLine = cJSON_Parse(r.strLine.c_str());
  const cJSON* pT = cJSON_GetObjectItemCaseSensitive(pLine, "t");
  const double t = cJSON_IsNumber(pT) ? pT->valuedouble : -1;
  cJSON_Delete(pLine);
  return t;
}

}  // namespace erase_fixture
