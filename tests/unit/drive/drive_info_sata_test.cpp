// The SATA drive record filled from a simulated drive: every field the fill
// sets, the SMART state it leaves, and the drive status of its attributes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_enumeration.h"
#include "drive/drive_info_sata.h"
#include "drive/sata_sas_discovery.h"
#include "sim_fixture.h"
#include "unit/drive/drive_entry_edit.h"

using drive_fixture::WithMembers;

namespace {

constexpr const char* kDevice = "t10.ATA_____Bellwin_WK480RK590SSD1";
constexpr const char* kDevicePath = "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1";

// One SATA drive of the maker's client family.
constexpr const char* kSataHost =
    R"({"host": {"name": "esxi-test-07"}, "drives": [{"id": "sata0", "type": "sata",)"
    R"( "device": "t10.ATA_____Bellwin_WK480RK590SSD1", "model": "Bellwin_WK480RK590SSD1",)"
    R"( "serial": "50026B7784A1C3F2", "firmware": "SBFKQ7A1", "sectors": 937703088,)"
    R"( "smart": {"family": "client", "power_on_hours": 1832, "power_cycles": 214, "temperature_c": 33,)"
    R"( "percent_used": 4}}]})";

// The record of the drive named by its device path, as the public API fills it.
std::unique_ptr<DRIVE_INFO> FillNamed(QPX_STATUS* pStatus) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, kDevicePath);
  *pStatus = QPXGetDriveInfo(pDrive.get());
  return pDrive;
}

const SATA_SMART_ATTRIBUTE* FindAttribute(const DRIVE_INFO& drive, unsigned char ucId) {
  for (const SATA_SMART_ATTRIBUTE& a : drive.SataDriveInfo.aSmartAttributes)
    if (a.ucAttributeId == ucId) return &a;
  return nullptr;
}

TEST(SataDriveInfo, ClientDriveRecord) {
  simtest::SimHost host(kSataHost);
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  const DRIVE_INFO& d = *pDrive;
  const SATA_DRIVE_INFO& s = d.SataDriveInfo;
  EXPECT_STREQ(d.strDriveId, kDevicePath);
  EXPECT_EQ(+d.eDriveType, SATA);
  EXPECT_EQ(+d.eModel, RK590);                          // model text marker "WK480RK590SSD1"
  EXPECT_EQ(+d.eDriveStatus, DRIVE_STATUS_IN_GOOD_HEALTH);
  EXPECT_STREQ(d.strSerialNumber, "50026B7784A1C3F2");  // words 10-19
  EXPECT_STREQ(d.strFirmwareRev, "SBFKQ7A1");           // words 23-26
  EXPECT_STREQ(d.strModelNumber, "Bellwin_WK480RK590SSD1");
  EXPECT_EQ(+d.ullTotalCapacity, 937703088ull * 512);    // words 100-103 x 512
  EXPECT_EQ(+d.eTCGStatus, TCG_STATUS_NOT_SUPPORTED);   // word 48 bit 0 clear
  EXPECT_FALSE(d.bIsBootDevice);
  EXPECT_STREQ(d.sDriver.strHostName, "esxi-test-07");
  EXPECT_STREQ(d.sDriver.strOperatingSystem, "VMkernel 6.7.0");
  EXPECT_EQ(+s.uiLogicalSectorSize, 512u);
  EXPECT_TRUE(s.bSMARTEnabled);
  EXPECT_TRUE(s.bSecurityFrozenEnabled);                // word 128 bit 3
  EXPECT_FALSE(s.bSanitizeSupport);
  EXPECT_EQ(+s.sSataMaxLinkSpeed, SATA_GEN3);
  EXPECT_EQ(+s.sSataCurrentLinkSpeed, SATA_GEN3);
  // 480 GB: 480 x 1,953,504 + 21,168 sectors, the last one's address.
  EXPECT_EQ(+s.ullNativeMaxAddress, 937703087ull);

  // The attributes in id order, whatever order the drive listed them in.
  std::vector<int> ids;
  for (const SATA_SMART_ATTRIBUTE& a : s.aSmartAttributes)
    if (a.ucAttributeId) ids.push_back(a.ucAttributeId);
  EXPECT_EQ(ids, (std::vector<int>{0x01, 0x09, 0x0C, 0xA8, 0xAA, 0xAD, 0xC0, 0xC2, 0xCA, 0xDA, 0xE7, 0xF1, 0xF2}));
  const SATA_SMART_ATTRIBUTE* pHours = FindAttribute(d, 0x09);
  ASSERT_NE(pHours, nullptr);
  EXPECT_EQ(+pHours->nDataValue[0], 1832);
  const SATA_SMART_ATTRIBUTE* pLife = FindAttribute(d, 0xCA);
  ASSERT_NE(pLife, nullptr);
  EXPECT_EQ(+pLife->ucValue, 96);                        // 100 - 4 percent used
  // Thresholds as the sector holds them: entry i of the drive's own order.
  EXPECT_EQ(+s.aSmartThresholds[0].ucAttributeId, 0x01);
  EXPECT_EQ(+s.aSmartThresholds[7].ucAttributeId, 0xCA);
}

TEST(SataDriveInfo, SmartDisabledIsReadAndLeftDisabled) {
  simtest::SimHost host(kSataHost, WithMembers(R"({"features": {"smart_enabled": false}})"));
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  EXPECT_NE(FindAttribute(*pDrive, 0x09), nullptr);
  EXPECT_FALSE(pDrive->SataDriveInfo.bSMARTEnabled);
  // SMART B0h: enable (D8h) before the reads (D0h, D1h), disable (D9h) after.
  std::vector<std::string> smart;
  for (const sim::TRACE_RECORD& r : host.Trace("ata"))
    if (r.strTaskFile.size() == 14 && r.strTaskFile.compare(12, 2, "b0") == 0) smart.push_back(r.strTaskFile.substr(0, 2));
  EXPECT_EQ(smart, (std::vector<std::string>{"d8", "d0", "d1", "d9"}));
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata0", &ref));
  EXPECT_FALSE(sim::DriveFeature(ref.pEntry, "smart_enabled", true));
}

TEST(SataDriveInfo, FailedSmartReadsFailTheFillAndRestoreSmart) {
  // SMART READ DATA (B0h/D0h) or READ THRESHOLDS (B0h/D1h) aborted: the fill
  // ends with the abort (12) instead of a record in good health built from
  // zeroed attributes, and SMART enabled for the reads is disabled again.
  for (const char* strSub : {"0xD0", "0xD1"}) {
    simtest::SimHost host(kSataHost,
                          WithMembers(std::string(R"({"features": {"smart_enabled": false}, "faults": {"fail": [)"
                                                  R"({"ata_opcode": "0xB0", "sub": ")") +
                                      strSub + R"("}]}})"));
    QPX_STATUS status;
    auto pDrive = FillNamed(&status);
    EXPECT_EQ(+status, QPX_STATUS_ATA_ERROR_CMD_ABORTED) << strSub;
    sim::DRIVE_REF ref;
    ASSERT_TRUE(sim::FindDriveById("sata0", &ref));
    EXPECT_FALSE(sim::DriveFeature(ref.pEntry, "smart_enabled", true)) << strSub;
  }
}

TEST(SataDriveInfo, ValidityCheckKeepsTheModelOfTheFill) {
  // The validity check of later operations reads the identify data again; a
  // model the fill already decided (possibly refined beyond the identify
  // data) is kept, and an empty record gets the identify model.
  simtest::SimHost host(kSataHost);
  DRIVE_INFO drive;
  memset(&drive, 0, sizeof(drive));
  strcpy(drive.strDriveId, kDevicePath);
  drive.eDriveType = SATA;
  ASSERT_EQ(CheckIsDriveValidClientDrive(&drive, true), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+drive.eModel, RK590);
  drive.eModel = RK591;
  ASSERT_EQ(CheckIsDriveValidClientDrive(&drive, true), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+drive.eModel, RK591);
}

TEST(SataDriveInfo, NativeMaxAddressOfPartNumberCapacity) {
  // Part number words 147-153: capacity code "960".
  simtest::SimHost host(kSataHost, WithMembers(R"({"part_number": "QVFDAXX960KS4"})"));
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->SataDriveInfo.ullNativeMaxAddress, 1875385007ull);
}

TEST(SataDriveInfo, BusyDriveAndFailedIdentify) {
  {
    // Another process holds the drive's lock file.
    simtest::SimHost host(kSataHost);
    ASSERT_TRUE(host.HoldLock("sata0"));
    std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
    memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
    strcpy(pDrive->strDriveId, kDevicePath);
    pDrive->eDriveType = SATA;
    pDrive->eModel = RK590;
    EXPECT_EQ(GetDriveInfoClient(pDrive.get()), QPX_STATUS_DRIVE_IS_BUSY);
    EXPECT_EQ(+pDrive->eDriveStatus, DRIVE_STATUS_IS_BUSY);
  }
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = SAS;
  EXPECT_EQ(GetDriveInfoClient(pDrive.get()), QPX_STATUS_INVALID_PARAMETER);
  pDrive->eDriveType = SATA;
  pDrive->SataDriveInfo.bUSBSATADevice = true;  // another maker's drive behind USB
  EXPECT_EQ(GetDriveInfoClient(pDrive.get()), QPX_STATUS_DRIVE_NOT_VALID);
}

// ---- Drive status of the drive's data ----------------------------------------------

struct StatusCase {
  const char* strName;
  std::string strMembers;   // a JSON object of members put over the drive entry's
  DRIVE_STATUS eExpected;
};

class SataDriveStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SataDriveStatus, FromDriveData) {
  simtest::SimHost host(kSataHost, WithMembers(GetParam().strMembers));
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eDriveStatus, GetParam().eExpected);
}

// Remaining life in CAh as its normalized value (the client family lists it
// at entry 7), and more attribute values.
std::string LifeLeft(int nValue, const std::string& extra = "") {
  return R"("smart": {"family": "client", "values": {"0xCA": {"value": )" + std::to_string(nValue) + "}" + extra + "}}";
}
const char kLocked[] = R"("features": {"security_enabled": true, "security_locked": true})";

INSTANTIATE_TEST_SUITE_P(
    Cases, SataDriveStatus,
    ::testing::Values(
        StatusCase{"LifeTen", "{" + LifeLeft(10) + "}", DRIVE_STATUS_IN_GOOD_HEALTH},
        StatusCase{"LifeNine", "{" + LifeLeft(9) + "}", DRIVE_STATUS_NEAR_TBW},
        StatusCase{"LifeOne", "{" + LifeLeft(1) + "}", DRIVE_STATUS_NEAR_TBW},
        StatusCase{"LifeZero", "{" + LifeLeft(0) + "}", DRIVE_STATUS_HAS_MET_TBW},
        // No remaining-life attribute: good health.
        StatusCase{"NoLifeAttribute", R"({"smart": {"family": "other", "percent_used": 100}})",
                   DRIVE_STATUS_IN_GOOD_HEALTH},
        // An attribute at its threshold trips; the life status is not looked at then.
        StatusCase{"TripWins", "{" + LifeLeft(5, R"(, "0x01": {"value": 40, "threshold": 50})") + "}",
                   DRIVE_STATUS_EXCEED_SMART_THRESHOLD},
        StatusCase{"SecurityLocked", std::string("{") + kLocked + "}", DRIVE_STATUS_IN_SECURITY_LOCK},
        StatusCase{"LockedNearEndOfLife", "{" + LifeLeft(3) + ", " + kLocked + "}", DRIVE_STATUS_IN_SECURITY_LOCK},
        // Another maker's drive: SMART data is read, no status is derived.
        StatusCase{"OtherMaker", R"({"model": "ORVANTA OS870 500GB", )" + LifeLeft(0) + "}",
                   DRIVE_STATUS_IN_GOOD_HEALTH}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.strName); });

}  // namespace
