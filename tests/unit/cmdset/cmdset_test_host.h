// Simulated drives for the command-set tests, drive records for them, and
// readers of the command bytes the trace recorded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "record/drive_info.h"
#include "sim_fixture.h"

namespace cmdset_test {

constexpr const char* kSataDevice = "/vmfs/devices/disks/t10.ATA_____CMDSET_SATA_____SATA0001";
constexpr const char* kSasDevice = "/vmfs/devices/disks/naa.5000000000000c01";

// One drive of each kind. The SATA drive has SMART values, 300-page vendor
// logs E1h and C4h and a 2-page log A1h; the NVMe drive (MDTS 5 unless the extra
// members say otherwise) raw logs C0h of 20 KiB and D1h, and a telemetry
// log of 2,051 blocks. The extra texts are further members of the NVMe and
// the SATA entry (each beginning with a comma).
inline std::string HostJson(const std::string& strNvmeExtra = "", const std::string& strSataExtra = "") {
  return R"({"drives": [
    {"id": "sata0", "type": "sata", "model": "CMDSET SATA", "serial": "SATA0001", "firmware": "SF01",
     "sectors": 1000000, "device": "t10.ATA_____CMDSET_SATA_____SATA0001",
     "smart": {"power_on_hours": 1234, "power_cycles": 56, "temperature_c": 33, "percent_used": 7,
               "extended_poll_min": 300},
     "logs": {"0xE1": {"pages": 300}, "0xC4": {"pages": 300}, "0xA1": {"pages": 2}})" + strSataExtra + R"(},
    {"id": "sas0", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "SAS00001",
     "firmware": "C3A0", "sectors": 3125627568, "sector_size": 512, "wwn": "5000000000000c01"},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "CMDSET NVME", "serial": "NVME0001",
     "firmware": "NF01", "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}],
     "nvme_logs": {"0xC0": {"size": 20480}, "0xD1": {"size": 512}},
     "telemetry": {"da1_blocks": 2050})" + strNvmeExtra + R"(}
  ]})";
}

inline std::unique_ptr<DRIVE_INFO> MakeDrive(DRIVE_TYPE eType, const char* strDriveId, int nDriveIndex,
                                             DRIVE_MODEL eModel = UNSUPPORTED_MODEL) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = eType;
  pDrive->eModel = eModel;
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", strDriveId);
  pDrive->nDriveIndex = nDriveIndex;
  return pDrive;
}

inline std::unique_ptr<DRIVE_INFO> Sata(DRIVE_MODEL eModel = S6N30PRO) {
  auto pDrive = MakeDrive(SATA, kSataDevice, 0, eModel);
  pDrive->SataDriveInfo.bSMARTEnabled = true;
  return pDrive;
}

inline std::unique_ptr<DRIVE_INFO> Sas() { return MakeDrive(SAS, kSasDevice, 1, W736DC); }

// An NVMe record whose identify data holds the given MDTS.
inline std::unique_ptr<DRIVE_INFO> Nvme(DRIVE_MODEL eModel = P4J30ECO, uint8_t ucMdts = 5) {
  auto pDrive = MakeDrive(NVME, "vmhba1", 1, eModel);
  pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS = ucMdts;
  return pDrive;
}

// Byte n of the raw command bytes of a trace record (CDB or submission entry).
inline unsigned Byte(const sim::TRACE_RECORD& r, size_t n) {
  return static_cast<unsigned>(std::strtoul(r.strBytes.substr(n * 2, 2).c_str(), nullptr, 16));
}

// Command dword n of an NVMe submission entry.
inline uint32_t Cdw(const sim::TRACE_RECORD& r, int n) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | Byte(r, static_cast<size_t>(n) * 4 + i);
  return v;
}

// The CDB of a trace record as hex text.
inline std::string Cdb(const sim::TRACE_RECORD& r) { return r.strBytes; }

}  // namespace cmdset_test
