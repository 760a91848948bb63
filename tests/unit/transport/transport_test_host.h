// A small simulated host for the transport tests: three SATA drives (one
// under a directly attached "t10.ATA" name, one under a "naa." name as behind
// a SAS adapter, one under a name without a "."), a SAS drive and an NVMe
// drive on adapter vmhba1. Also helpers to build drive records for them and
// to read trace fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "record/drive_info.h"
#include "sim_fixture.h"

namespace transport_test {

constexpr const char* kSataDirect = "/vmfs/devices/disks/t10.ATA_____TESTMODEL_A_____SERIAL0";
constexpr const char* kSataNaa = "/vmfs/devices/disks/naa.5000000000000001";
constexpr const char* kSataNoDot = "/vmfs/devices/disks/mpxdisk0";
constexpr const char* kSas = "/vmfs/devices/disks/naa.5000000000000002";

inline const char* HostJson() {
  return R"({
    "drives": [
      {"id": "sata0", "type": "sata", "model": "TESTMODEL A", "serial": "SERIAL0", "firmware": "FW01",
       "sectors": 1000000, "device": "t10.ATA_____TESTMODEL_A_____SERIAL0"},
      {"id": "sata1", "type": "sata", "model": "TESTMODEL B", "serial": "SERIAL1", "firmware": "FW01",
       "sectors": 1000000, "device": "naa.5000000000000001"},
      {"id": "sata2", "type": "sata", "model": "TESTMODEL C", "serial": "SERIAL4", "firmware": "FW01",
       "sectors": 1000000, "device": "mpxdisk0"},
      {"id": "sas0", "type": "sas", "vendor": "TESTVEND", "model": "SASMODEL", "serial": "SERIAL2",
       "firmware": "S001", "sectors": 2000000, "wwn": "5000000000000002"},
      {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "NVMEMODEL", "serial": "SERIAL3",
       "firmware": "NVF1", "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}]}
    ]
  })";
}

// A zeroed drive record as discovery leaves it.
inline std::unique_ptr<DRIVE_INFO> MakeDrive(DRIVE_TYPE eType, const char* strDriveId, int nDriveIndex) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = eType;
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", strDriveId);
  pDrive->nDriveIndex = nDriveIndex;
  return pDrive;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[3];
  for (uint8_t b : bytes) {
    snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

// A number field of a trace line (-1 when absent).
inline double TraceNumber(const sim::TRACE_RECORD& record, const char* strKey) {
  cJSON* pLine = cJSON_Parse(record.strLine.c_str());
  const cJSON* pItem = cJSON_GetObjectItemCaseSensitive(pLine, strKey);
  const double value = cJSON_IsNumber(pItem) ? pItem->valuedouble : -1;
  cJSON_Delete(pLine);
  return value;
}

}  // namespace transport_test
