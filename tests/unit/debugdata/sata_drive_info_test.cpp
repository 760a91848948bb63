// drive-info.txt of a SATA package: the status, link-speed and TCG texts,
// and the texts of met SMART thresholds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/sata_attribute_catalogue.h"
#include "debugdata/sata_debug_data.h"
#include "drive/customer_detection.h"
#include "unit/base/temp_dir.h"
#include "unit/vu/sata_vu_test_host.h"

namespace {

// A record of the simulated H820DC (the customer lookup may ask the drive).
std::unique_ptr<DRIVE_INFO> Record() {
  std::unique_ptr<DRIVE_INFO> pDrive = sata_vu_test::Sata(H820DC, "H820DC");
  snprintf(pDrive->strModelNumber, sizeof pDrive->strModelNumber, "Quvera SSD H820DC 480GB");
  snprintf(pDrive->strSerialNumber, sizeof pDrive->strSerialNumber, "S1");
  snprintf(pDrive->strFirmwareRev, sizeof pDrive->strFirmwareRev, "F1");
  // The IDEMA rule turned round: 97,696,368 + 1,953,504 x 430 = 937,703,088 sectors, or
  // 480,103,981,056 bytes, which the file shows as 480.00GB.
  pDrive->ullTotalCapacity = (97696368ull + 1953504ull * (480 - 50)) * 512;
  // The constants in the line above hold for 512-byte sectors; with another sector size the same
  // byte count would not come out as 480.
  pDrive->SataDriveInfo.uiLogicalSectorSize = 512;
  // Both speeds start at Gen3, so a case that changes one of them shows that the two lines are
  // read from separate fields.
  pDrive->SataDriveInfo.sSataCurrentLinkSpeed = SATA_GEN3;
  pDrive->SataDriveInfo.sSataMaxLinkSpeed = SATA_GEN3;
  return pDrive;
}

// Writes the file into a fresh folder and returns its text, which is read before dir goes out of
// scope.
std::string DriveInfo(DRIVE_INFO* pDrive) {
  TempDir dir;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void. After a failure the text is still read and returned.
  EXPECT_EQ(DumpDriveInfoClientDrive(dir.Path().c_str(), pDrive), QPX_STATUS_SUCCESS);
  return ReadTextFile(dir.File("drive-info.txt"));
}

// Attribute id with value v and threshold t at entry i.
void Attribute(DRIVE_INFO* pDrive, int i, int id, int v, int t) {
  // The id goes into both tables at the same index, so that value and threshold belong together.
  // All numbers are narrowed to 8 bits.
  pDrive->SataDriveInfo.aSmartAttributes[i].ucAttributeId = static_cast<uint8_t>(id);
  pDrive->SataDriveInfo.aSmartAttributes[i].ucValue = static_cast<uint8_t>(v);
  pDrive->SataDriveInfo.aSmartThresholds[i].ucAttributeId = static_cast<uint8_t>(id);
  pDrive->SataDriveInfo.aSmartThresholds[i].ucThreshold = static_cast<uint8_t>(t);
}

// Looks the attribute's name up in the catalogue, so the expected texts need no literal names. A
// simulated host has to be alive during the call.
std::string Name(DRIVE_INFO* pDrive, int id) {
  // The status of the lookup is not checked, so the start value gives the name lookup a defined
  // customer if the detection sets none.
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  char name[1024];
  GetClientDriveSATA_SMART_ATTRIBUTEString(id, sizeof name, name, pDrive->eModel, eCustomer);
  return name;
}

TEST(SataDriveInfo, WholeFileOfAGoodDrive) {
  // The host stays alive for the whole test, since the customer lookup may send commands to the
  // drive.
  simtest::SimHost host(sata_vu_test::HostJson({"H820DC"}));
  auto pDrive = Record();
  // Set explicitly, because the exact comparison below includes the SMARTEnabled line and Record()
  // does not set this flag.
  pDrive->SataDriveInfo.bSMARTEnabled = true;
  EXPECT_EQ(DriveInfo(pDrive.get()),
            "********************\nDrive Info\n********************\n"
            "Device Name          : /vmfs/devices/disks/t10.ATA_____VU_TEST_H820DC\nModel No             : Quvera SSD H820DC 480GB\n"
            "Serial No            : S1                  \nFW-Rev               : F1                  \n"
            "Total Size           : 480.00GB\nDrive Status         : Drive in good health\n"
            "SMARTEnabled         : Yes\nSata Link Speed      : Gen3 (6.0 Gbps)\n"
            "Sata Link Max Speed  : Gen3 (6.0 Gbps)\nTCG Status           : Not Supported\n"
            "TCG SSC type         : None\n");
}

TEST(SataDriveInfo, StatusLinkAndTcgTexts) {
  simtest::SimHost host(sata_vu_test::HostJson({"H820DC"}));
  // Each case changes one field and names the one line that has to follow from it. A status
  // without a text is printed with its number, even the named DRIVE_STATUS_TEMPERATURE_TRIP (304).
  // The TCG status never shows a number here: -1 reads "Not Supported" and 5 reads "Activated",
  // whereas the SAS file prints "Unknown value 7".
  const struct {
    std::function<void(DRIVE_INFO*)> set;
    const char* strLine;
  } cases[] = {
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_NEAR_TBW; }, "Drive Status         : Drive near TBW\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_HAS_MET_TBW; }, "Drive Status         : Drive at TBW\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_NEARING_WRITE_PROTECT; },
       "Drive Status         : Drive near write protect\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_IN_WRITE_PROTECT; },
       "Drive Status         : Drive in write protect\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_IS_BUSY; }, "Drive Status         : Drive is busy\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_IN_SECURITY_LOCK; },
       "Drive Status         : Drive in security locked state\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_IN_THERMAL_SHUTDOWN; },
       "Drive Status         : Drive in thermal shutdown\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_READ_ONLY_LOW_CAPACITANCE; },
       "Drive Status         : Drive is in write protect mode due to failed backup power\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = static_cast<DRIVE_STATUS>(7); },
       "Drive Status         : Unknown drive status value 7!\n"},
      {[](DRIVE_INFO* d) { d->eDriveStatus = DRIVE_STATUS_TEMPERATURE_TRIP; },
       "Drive Status         : Unknown drive status value 304!\n"},
      {[](DRIVE_INFO* d) { d->SataDriveInfo.sSataCurrentLinkSpeed = SATA_GEN1; },
       "Sata Link Speed      : Gen1 (1.5 Gbps)\n"},
      {[](DRIVE_INFO* d) { d->SataDriveInfo.sSataMaxLinkSpeed = SATA_GEN2; },
       "Sata Link Max Speed  : Gen2 (3.0 Gbps)\n"},
      {[](DRIVE_INFO* d) { d->SataDriveInfo.sSataCurrentLinkSpeed = static_cast<SATA_LINK_SPEED>(3); },
       "Sata Link Speed      : Unknown\n"},
      {[](DRIVE_INFO* d) { d->eTCGStatus = static_cast<TCG_STATUS>(-1); }, "TCG Status           : Not Supported\n"},
      {[](DRIVE_INFO* d) { d->eTCGStatus = TCG_STATUS_DISABLED; }, "TCG Status           : Deactivated\n"},
      {[](DRIVE_INFO* d) { d->eTCGStatus = TCG_STATUS_ACTIVATED; }, "TCG Status           : Activated\n"},
      {[](DRIVE_INFO* d) { d->eTCGStatus = static_cast<TCG_STATUS>(5); }, "TCG Status           : Activated\n"},
      {[](DRIVE_INFO* d) { d->eTCGSSC = TCG_SSC_OPAL; }, "TCG SSC type         : OPAL\n"},
      {[](DRIVE_INFO* d) { d->eTCGSSC = TCG_SSC_ENTERPRISE; }, "TCG SSC type         : Enterprise\n"},
      {[](DRIVE_INFO* d) { d->eTCGSSC = TCG_SSC_PYRITE; }, "TCG SSC type         : Pyrite\n"},
      {[](DRIVE_INFO* d) { d->SataDriveInfo.bSMARTEnabled = false; }, "SMARTEnabled         : No\n"},
  };
  for (const auto& c : cases) {
    // A new record per case keeps an earlier change from showing up in a later one.
    auto pDrive = Record();
    c.set(pDrive.get());
    const std::string text = DriveInfo(pDrive.get());
    // Only the one line is searched for, with its line end, so a longer text that merely begins
    // the same way does not pass.
    EXPECT_NE(text.find(c.strLine), std::string::npos) << c.strLine << text;
  }
}

// One record goes through three stages, with no, one and two met thresholds added, so the order of
// the steps matters.
TEST(SataDriveInfo, SmartThresholdTexts) {
  simtest::SimHost host(sata_vu_test::HostJson({"H820DC"}));
  auto pDrive = Record();
  // This status stays set for all three stages; only the attribute tables change the text.
  pDrive->eDriveStatus = DRIVE_STATUS_EXCEED_SMART_THRESHOLD;
  // With no met attribute to name, the plural headline stands alone and the next line is already
  // SMARTEnabled.
  EXPECT_NE(DriveInfo(pDrive.get())
                .find("Drive Status         : Attention! Drive has met or exceeded multiple SMART Thresholds!\n"
                      "SMARTEnabled"),
            std::string::npos);

  // Value and threshold are equal, which already counts as met.
  Attribute(pDrive.get(), 0, 5, 10, 10);
  Attribute(pDrive.get(), 1, 9, 100, 0);  // no threshold: never trips
  // A single met attribute has its own wording: no blank after "Attention!" or before the bracket,
  // and a line break before "with value". Attribute 9 must not count, or the plural text would
  // appear.
  EXPECT_NE(DriveInfo(pDrive.get())
                .find("Drive Status         : Attention!Drive SMART Attribute 5(" + Name(pDrive.get(), 5) +
                      ")\n                       with value of 10 has met or exceeded its specified threshold of "
                      "10.\nSMARTEnabled"),
            std::string::npos);

  // 3 is below 50, so a second attribute is met and the text changes to the plural form. The id
  // BBh is printed in decimal, as 187.
  Attribute(pDrive.get(), 2, 0xBB, 3, 50);
  const std::string text = DriveInfo(pDrive.get());
  // The list follows table order. Its 23 blanks are the width of "Drive Status         : ", so the
  // entries line up under the headline. The text is searched as one piece, so a line for attribute
  // 9 between the two would fail the test.
  const std::string expected =
      "Drive Status         : Attention! Drive has met or exceeded multiple SMART Thresholds!\n" +
      std::string(23, ' ') + "Drive SMART Attribute 5 (" + Name(pDrive.get(), 5) +
      ") with value of 10 has met or exceeded its specified threshold of 10.\n" + std::string(23, ' ') +
      "Drive SMART Attribute 187 (" + Name(pDrive.get(), 0xBB) +
      ") with value of 3 has met or exceeded its specified threshold of 50.\nSMARTEnabled";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(SataDriveInfo, UnwritableFolderGivesEight) {
  simtest::SimHost host(sata_vu_test::HostJson({"H820DC"}));
  auto pDrive = Record();
  EXPECT_EQ(DumpDriveInfoClientDrive("/nonexistent-folder-qpx", pDrive.get()), QPX_STATUS_INSUFFICIENT_RESOURCES);
  // A null folder is refused as an invalid parameter, before the question of writing a file
  // arises.
  EXPECT_EQ(GetDebugDataClientDrive(pDrive.get(), nullptr, "x"), QPX_STATUS_INVALID_PARAMETER);
}

}  // namespace
