// Drives behind RAID controllers: the rows the scan adds (which members,
// their type, model, location and array placement), under library faults
// and hostile counts, the validation of "mraid" names, and the stop at 64
// rows. The host is described in unit/transport/raid_test_host.h.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_enumeration.h"
#include "drive/host_facts.h"
#include "drive/raid_drives.h"
#include "unit/transport/raid_test_host.h"

namespace {

using raid_test::Member;
using raid_test::RaidHostTest;

struct ROW {
  std::string strName;
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  bool bInArray;
  std::string strLDOSDev;
};

bool operator==(const ROW& a, const ROW& b) {
  return a.strName == b.strName && a.eType == b.eType && a.eModel == b.eModel && a.bInArray == b.bInArray &&
         a.strLDOSDev == b.strLDOSDev;
}

std::ostream& operator<<(std::ostream& os, const ROW& r) {
  return os << "{" << r.strName << " type " << r.eType << " model " << r.eModel << " array " << r.bInArray << " "
            << r.strLDOSDev << "}";
}

std::vector<ROW> Rows(const ALL_DRIVE_INFO& table) {
  std::vector<ROW> rows;
  for (int i = 0; i < table.nDriveCount; ++i) {
    const DRIVE_INFO& d = table.aDriveInfo[i];
    rows.push_back({d.strDriveId, d.eDriveType, d.eModel, d.sAvagoRaidInfo.bIsInArray, d.sAvagoRaidInfo.strLDOSDev});
  }
  return rows;
}

std::unique_ptr<ALL_DRIVE_INFO> NewTable() {
  std::unique_ptr<ALL_DRIVE_INFO> pTable(new ALL_DRIVE_INFO());
  memset(pTable.get(), 0, sizeof(ALL_DRIVE_INFO));
  return pTable;
}

// The maker's SATA members: 5 and 44 of controller 0, 1 of controller 2 (in
// that controller's second logical drive).
const ROW kMember5 = {"mraid0:5", SATA, H820DC, true, "vmhba4:C2:T0:L0"};
const ROW kMember44 = {"mraid0:44", SATA, H820DC, false, ""};
const ROW kMember1 = {"mraid2:1", SATA, H820DC, true, "vmhba5:C2:T1:L0"};

class RaidDrivesTest : public RaidHostTest {};

TEST_F(RaidDrivesTest, ScanAddsTheMakersMembersWithTheirPlaceAndLocation) {
  auto pTable = NewTable();
  ASSERT_EQ(GetAllMRAIDDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  // Not listed: another maker's drives (7, c2:2), a device that is no disk
  // (9), the SAS member, skipped unread (12), the NVMe member whose identity
  // is not read through the library (14), and 300, whose id does not fit a
  // name.
  EXPECT_EQ(Rows(*pTable), (std::vector<ROW>{kMember5, kMember44, kMember1}));
  for (int i = 0; i < pTable->nDriveCount; ++i) {
    EXPECT_EQ(+pTable->aDriveStatus[i], QPX_STATUS_SUCCESS);
    EXPECT_TRUE(pTable->aDriveInfo[i].sAvagoRaidInfo.bIsMegaRAID);
    EXPECT_EQ(+pTable->aDriveInfo[i].SataDriveInfo.eRAIDController, AVAGO);
  }
  const SATA_SAS_CONTROLLER_INFO& at5 = pTable->aDriveInfo[0].SataDriveInfo.sControllerInfo;
  EXPECT_EQ((std::vector<int>{at5.nBus, at5.nDevice, at5.nFunction, at5.nPort}), (std::vector<int>{3, 0, 0, 2}));
  const SATA_SAS_CONTROLLER_INFO& at1 = pTable->aDriveInfo[2].SataDriveInfo.sControllerInfo;
  EXPECT_EQ((std::vector<int>{at1.nBus, at1.nDevice, at1.nFunction, at1.nPort}), (std::vector<int>{129, 0, 1, 0}));
  // The identify data validation read is the row's: model words 27-46.
  const unsigned char* pIdentify = reinterpret_cast<const unsigned char*>(pTable->aDriveInfo[0].SataDriveInfo.usIdentifyData);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pIdentify) + 54, 4), "uQev");

  int nCount = 0;
  ASSERT_EQ(GetActualDriveCountStorelib(static_cast<DRIVE_TYPE>(0), &nCount), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCount, 3);
  nCount = 0;
  ASSERT_EQ(GetActualDriveCountStorelib(SAS, &nCount), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCount, 0);
}

TEST_F(RaidDrivesTest, ScanOfOtherTypesSendsNoAtaCommand) {
  auto pTable = NewTable();
  ASSERT_EQ(GetAllMRAIDDriveInfo(pTable.get(), NVME), QPX_STATUS_SUCCESS);
  EXPECT_EQ(pTable->nDriveCount, 0);
  for (const std::string& op : RaidOps()) EXPECT_NE(op, "6/2");
}

TEST_F(RaidDrivesTest, ScanAddsOnlyWhatTheTableHolds) {
  auto pTable = NewTable();
  pTable->nDriveCount = MAX_DRIVES - 1;
  ASSERT_EQ(GetAllMRAIDDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  EXPECT_EQ(pTable->nDriveCount, MAX_DRIVES);
  EXPECT_STREQ(pTable->aDriveInfo[MAX_DRIVES - 1].strDriveId, "mraid0:5");
  // The scan stopped there: member 44 was never asked for.
  for (const std::string& device : Field("device")) EXPECT_NE(device, "mraid0:44");
}

// Library faults and hostile counts of controller 0 (controller 2 is sound).
class RaidScanFaultTest : public RaidHostTest {
 protected:
  void SetController0(const char* pKey, const char* pJson) {
    m_host.Edit([pKey, pJson](cJSON* root) {
      cJSON* controller = raid_test::Controller(root, 0);
      cJSON_DeleteItemFromObjectCaseSensitive(controller, "raid_fail");
      cJSON_DeleteItemFromObjectCaseSensitive(controller, "raid_counts");
      cJSON_AddItemToObject(controller, pKey, cJSON_Parse(pJson));
    });
  }
};

TEST_F(RaidScanFaultTest, FaultsSkipWhatCannotBeReadAndCountsStayInTheirArrays) {
  const ROW kMember5NoOs = {"mraid0:5", SATA, H820DC, true, ""};
  const ROW kMember5NoArray = {"mraid0:5", SATA, H820DC, false, ""};
  const struct {
    const char* pKey;
    const char* pJson;
    std::vector<ROW> rows;
  } kCases[] = {
      {"raid_fail", R"(["1/0"])", {kMember1}},                          // controller info
      {"raid_fail", R"(["1/4"])", {kMember1}},                          // device list
      {"raid_fail", R"(["2/0"])", {kMember1}},                          // every drive record
      {"raid_fail", R"(["6/2"])", {kMember1}},                          // the identify of each member
      {"raid_fail", R"(["1/13"])", {kMember5NoArray, kMember44, kMember1}},  // logical drive list
      {"raid_fail", R"(["1/12"])", {kMember5NoOs, kMember44, kMember1}},     // OS devices
      {"raid_counts", R"({"pd_list": 100000})", {kMember5, kMember44, kMember1}},
      {"raid_counts", R"({"ld_list": 4000000000})", {kMember5, kMember44, kMember1}},
      {"raid_counts", R"({"pd_in_ld": 70000})", {kMember5, kMember44, kMember1}},
      {"raid_counts", R"({"distribution": 400})", {kMember5, kMember44, kMember1}},
      {"raid_counts", R"({"distribution": 4294967291})", {kMember5NoOs, kMember44, kMember1}},  // -5
  };
  for (const auto& c : kCases) {
    SetController0(c.pKey, c.pJson);
    ExitStorelib();
    auto pTable = NewTable();
    EXPECT_EQ(GetAllMRAIDDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS) << c.pJson;
    EXPECT_EQ(Rows(*pTable), c.rows) << c.pJson;
  }
  // A PCI facts failure leaves the location zero and lists the drives.
  SetController0("raid_fail", R"(["1/11"])");
  auto pTable = NewTable();
  ASSERT_EQ(GetAllMRAIDDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  ASSERT_EQ(pTable->nDriveCount, 3);
  EXPECT_EQ(+pTable->aDriveInfo[0].SataDriveInfo.sControllerInfo.nBus, 0);
  EXPECT_EQ(+pTable->aDriveInfo[0].SataDriveInfo.sControllerInfo.nPort, 2);
}

TEST_F(RaidScanFaultTest, NamedMembersAreValidatedAndPlaced) {
  const struct {
    const char* strName;
    QPX_STATUS eStatus;
  } kCases[] = {
      {"MRAID0:5", QPX_STATUS_SUCCESS},            // lower-cased, then validated
      {"mraid0:6", QPX_STATUS_DRIVE_NOT_FOUND},    // not in the device list
      {"mraid0:7", QPX_STATUS_DRIVE_NOT_VALID},    // another maker's drive
      {"mraid0:9", QPX_STATUS_DRIVE_NOT_VALID},    // not a disk
      {"mraid0:44", QPX_STATUS_SUCCESS},           // 300's low byte: not 300
      {"mraid1:5", QPX_STATUS_DRIVE_NOT_FOUND},    // no such controller
      {"mraid0:300", QPX_STATUS_DRIVE_NOT_VALID},  // refused before the library
  };
  for (const auto& c : kCases) {
    std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
    memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
    snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", c.strName);
    EXPECT_EQ(DetermineDriveType(pDrive.get()), c.eStatus) << c.strName;
  }
  std::unique_ptr<DRIVE_INFO> pDrive = Member(2, 1, static_cast<DRIVE_TYPE>(0));
  ASSERT_EQ(ValidateDriveAndGetType(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eDriveType, SATA);
  EXPECT_EQ(+pDrive->eModel, H820DC);
  EXPECT_TRUE(pDrive->sAvagoRaidInfo.bIsInArray);
  EXPECT_STREQ(pDrive->sAvagoRaidInfo.strLDOSDev, "vmhba5:C2:T1:L0");
  EXPECT_EQ(+pDrive->SataDriveInfo.sControllerInfo.nBus, 129);

  // The driver facts of a member are its controller's driver, as the library
  // names it; a failed query is the result.
  ASSERT_EQ(GetDriverInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->sDriver.strDriverName, "");  // controller 2 names no driver
  auto pMember5 = Member(0, 5);
  ASSERT_EQ(GetDriverInfo(pMember5.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pMember5->sDriver.strDriverName, "lsi_mr3");
  EXPECT_STREQ(pMember5->sDriver.strDriverVersion, "7.708.07.00-1OEM");
  SetController0("raid_fail", R"(["1/19"])");
  EXPECT_EQ(GetDriverInfo(pMember5.get()), QPX_STATUS_SYSTEM_ERROR);

  // A device list or drive record that cannot be read names no drive.
  SetController0("raid_fail", R"(["1/4"])");
  EXPECT_EQ(ValidateDriveAndGetType(Member(0, 5).get()), QPX_STATUS_DRIVE_NOT_FOUND);
  SetController0("raid_fail", R"(["2/0"])");
  EXPECT_EQ(ValidateDriveAndGetType(Member(0, 5).get()), QPX_STATUS_DRIVE_NOT_FOUND);
}

TEST_F(RaidDrivesTest, ArrayMembershipComparesTheWholeDeviceId) {
  unsigned char ucLD = 0;
  auto pDrive = Member(0, 44);  // 300 & FFh: logical drive 3 holds 300, not 44
  ASSERT_EQ(IsDriveInArray(pDrive.get(), &ucLD), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(pDrive->sAvagoRaidInfo.bIsInArray);
  EXPECT_EQ(ucLD, 255);
  auto pSecond = Member(2, 1);
  ASSERT_EQ(IsDriveInArray(pSecond.get(), &ucLD), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(pSecond->sAvagoRaidInfo.bIsInArray);
  EXPECT_EQ(ucLD, 1);
}

TEST_F(RaidDrivesTest, ValidityNeedsADiskOfAKnownInterface) {
  MR_PD_INFO info;
  memset(&info, 0, sizeof info);
  bool bIsValid = true;
  DRIVE_MODEL eModel = H820DC;
  EXPECT_EQ(IsValidStorelibDrive(0, 5, nullptr, static_cast<DRIVE_TYPE>(0), &bIsValid, &eModel),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(IsValidStorelibDrive(0, 5, &info, static_cast<DRIVE_TYPE>(0), nullptr, &eModel),
            QPX_STATUS_INVALID_PARAMETER);
  info.interfaceType = 4;  // neither SAS, SATA nor NVMe
  ASSERT_EQ(IsValidStorelibDrive(0, 5, &info, static_cast<DRIVE_TYPE>(0), &bIsValid, &eModel), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(bIsValid);
  info.interfaceType = 3;
  info.scsiDevType = 1;
  ASSERT_EQ(IsValidStorelibDrive(0, 5, &info, static_cast<DRIVE_TYPE>(0), &bIsValid, &eModel), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(bIsValid);
  info.scsiDevType = 0;
  ASSERT_EQ(IsValidStorelibDrive(0, 5, &info, SAS, &bIsValid, &eModel), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(bIsValid);  // a SATA drive is not of the wanted type
  ASSERT_EQ(IsValidStorelibDrive(0, 5, &info, SATA, &bIsValid, &eModel), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(bIsValid);
  EXPECT_EQ(+eModel, H820DC);
}

}  // namespace
