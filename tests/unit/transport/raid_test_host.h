// A small simulated host with two RAID controllers for the tests of the RAID
// controller library and of the drives behind it, a fixture that leaves the
// library at the end of every test (its state is process-wide), and helpers
// for member records and the trace of library packets.
//
// Controller 0 (PCI 03:00.0), logical drives 0 (devices 5, 7) and 3 (300):
//   5   the maker's SATA drive             7   another maker's SATA drive
//   9   a SATA device that is no disk      12  the maker's SAS drive
//   14  an NVMe drive                      44  the maker's SATA drive, in no array
//   300 the maker's SATA drive (its id does not fit a name)
// Controller 2 (PCI 81:00.1), logical drives 0 (device 2) and 1 (device 1):
//   1   the maker's SATA drive             2   another maker's SATA drive
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "record/drive_info.h"
#include "sim_fixture.h"
#include "transport/raid_library.h"

namespace raid_test {

inline const char* HostJson() {
  return R"({
    "drives": [
      {"id": "direct0", "type": "sata", "model": "Quvera SSD H820DC 960GB", "serial": "H8DCDIRECT01",
       "firmware": "H8DC0412", "sectors": 1875385008}
    ],
    "raid_controllers": [
      {"id": 0, "product": "MegaRAID SAS 9361-8i", "serial": "SK71234567", "package": "24.21.0-0012",
       "pci": {"bus": 3, "device": 0, "function": 0},
       "driver": {"name": "lsi_mr3", "version": "7.708.07.00-1OEM "},
       "members": [
         {"device_id": 5, "interface": 3, "slot": 2,
          "drive": {"id": "m5", "type": "sata", "model": "Quvera SSD H820DC 480GB", "serial": "H8DC2011B0455",
                    "firmware": "H8DC0412", "sectors": 937703088}},
         {"device_id": 7, "interface": 3, "slot": 3,
          "drive": {"id": "m7", "type": "sata", "model": "ORVANTA OS870 250GB", "serial": "OV5X21K0011111",
                    "firmware": "RVT02B6Q", "sectors": 488397168}},
         {"device_id": 9, "interface": 3, "scsi_dev_type": 1, "slot": 4},
         {"device_id": 12, "interface": 2, "slot": 6,
          "drive": {"id": "m12", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "QV7D1C0099",
                    "firmware": "C3A0", "sectors": 3125627568}},
         {"device_id": 14, "interface": 5, "slot": 7,
          "drive": {"id": "m14", "type": "nvme", "model": "QVFDNF43T8TN0-01", "serial": "QV8M60P2110099",
                    "firmware": "ERFM11.1", "namespaces": [{"id": 1, "blocks": 1000000}]}},
         {"device_id": 44, "interface": 3, "slot": 8, "fde": true,
          "drive": {"id": "m44", "type": "sata", "model": "Quvera SSD H820DC 480GB", "serial": "H8DC2011B0044",
                    "firmware": "H8DC0412", "sectors": 937703088}},
         {"device_id": 300, "interface": 3, "slot": 9,
          "drive": {"id": "m300", "type": "sata", "model": "Quvera SSD H820DC 480GB", "serial": "H8DC2011B0300",
                    "firmware": "H8DC0412", "sectors": 937703088}}
       ],
       "logical_drives": [
         {"target_id": 0, "os_device": "vmhba4:C2:T0:L0", "members": [5, 7], "raid_level": 1},
         {"target_id": 3, "os_device": "vmhba4:C2:T3:L0", "members": [300], "raid_level": 0}
       ]},
      {"id": 2, "product": "MegaRAID SAS 9460-16i", "pci": {"bus": 129, "device": 0, "function": 1},
       "members": [
         {"device_id": 1, "interface": 3, "slot": 0,
          "drive": {"id": "c2m1", "type": "sata", "model": "Quvera SSD H820DC 480GB", "serial": "H8DC2011C0001",
                    "firmware": "H8DC0412", "sectors": 937703088}},
         {"device_id": 2, "interface": 3, "slot": 1,
          "drive": {"id": "c2m2", "type": "sata", "model": "ORVANTA OS870 250GB", "serial": "OV5X21K0022222",
                    "firmware": "RVT02B6Q", "sectors": 488397168}}
       ],
       "logical_drives": [
         {"target_id": 0, "os_device": "vmhba5:C2:T0:L0", "members": [2], "raid_level": 5},
         {"target_id": 1, "os_device": "vmhba5:C2:T1:L0", "members": [1], "raid_level": 1}
       ]}
    ]
  })";
}

// Members of host.json: controller nController of "raid_controllers",
// member nMember of its "members", and that member's drive entry.
inline cJSON* Controller(cJSON* pRoot, int nController) {
  return cJSON_GetArrayItem(cJSON_GetObjectItem(pRoot, "raid_controllers"), nController);
}
inline cJSON* MemberEntry(cJSON* pRoot, int nController, int nMember) {
  return cJSON_GetArrayItem(cJSON_GetObjectItem(Controller(pRoot, nController), "members"), nMember);
}
inline cJSON* MemberDrive(cJSON* pRoot, int nController, int nMember) {
  return cJSON_GetObjectItem(MemberEntry(pRoot, nController, nMember), "drive");
}

// A fresh host per test; the library is left afterwards, so that the next
// test loads it for its own host.
class RaidHostTest : public ::testing::Test {
 protected:
  explicit RaidHostTest(const std::function<void(cJSON*)>& edit = nullptr) : m_host(HostJson(), edit) {}
  void TearDown() override { ExitStorelib(); }

  // The "op" texts of the library packets, in order.
  std::vector<std::string> RaidOps() const { return Field("op"); }
  // One member of each library packet's trace line as text: a text, or a
  // whole number in decimal ("" when absent).
  std::vector<std::string> Field(const char* pKey) const {
    std::vector<std::string> out;
    for (const sim::TRACE_RECORD& r : m_host.Trace("raid")) {
      std::string text = simtest::TraceText(r, pKey);
      if (text.empty()) {
        cJSON* line = cJSON_Parse(r.strLine.c_str());
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(line, pKey);
        if (cJSON_IsNumber(item)) text = std::to_string(static_cast<long long>(item->valuedouble));
        cJSON_Delete(line);
      }
      out.push_back(text);
    }
    return out;
  }

  simtest::SimHost m_host;
};

// The record of a member as a "mraid" name leaves it.
inline std::unique_ptr<DRIVE_INFO> Member(unsigned int uiCtrl, unsigned int uiDevice, DRIVE_TYPE eType = SATA) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "mraid%u:%u", uiCtrl, uiDevice);
  pDrive->eDriveType = eType;
  pDrive->sAvagoRaidInfo.bIsMegaRAID = true;
  pDrive->sAvagoRaidInfo.ucRaidCtrlID = static_cast<uint8_t>(uiCtrl);
  pDrive->sAvagoRaidInfo.ucRaidDeviceId = static_cast<uint8_t>(uiDevice);
  return pDrive;
}

}  // namespace raid_test
