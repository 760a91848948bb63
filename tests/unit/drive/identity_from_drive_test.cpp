// Identity read from drives of the simulated host: SAS identity and capacity
// from the INQUIRY data, the SANITIZE STATUS probe of SATA drives, the
// firmware revision read afresh from IDENTIFY DEVICE and the record's
// revision read again after a download.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive/capacity_part_number.h"
#include "drive/extended_firmware_version.h"
#include "drive/model_detection_sata_sas.h"
#include "sim_fixture.h"
#include "unit/drive/drive_text_fixture.h"

using namespace drive_fixture;

namespace {

// One SAS drive; extra holds further members of its host.json entry.
std::string SasHost(const std::string& strVendor, const std::string& strModel, const std::string& extra = "") {
  return R"({"drives": [{"id": "sas0", "type": "sas", "vendor": ")" + strVendor + R"(", "model": ")" + strModel +
         R"(", "serial": "QV7D1C0045B2", "firmware": "Q1A0", "sectors": 1562824368, "sector_size": 512,)"
         R"( "wwn": "5e83a97300045b20")" + extra + "}]}";
}

std::unique_ptr<DRIVE_INFO> SasRecord(DRIVE_MODEL eModel) {
  auto pDrive = NewDrive(SAS, eModel);
  strcpy(pDrive->strDriveId, "/vmfs/devices/disks/naa.5e83a97300045b20");
  return pDrive;
}

TEST(InquiryIdentity, MakersSasDrive) {
  // Byte 114 of the INQUIRY data "6": TCG Enterprise.
  simtest::SimHost host(SasHost("QUVERA", "W758DC-800", R"(, "inquiry_text": {"114": "6"})"));
  auto pDrive = SasRecord(W758DC);
  ASSERT_EQ(GetDriveInfoFromInquiry(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->strSerialNumber, "QV7D1C0045B2");          // bytes 36-59, blanks trimmed
  EXPECT_STREQ(pDrive->strModelNumber, "QUVERA  W758DC-800");     // vendor and product, bytes 8-31
  EXPECT_STREQ(pDrive->strFirmwareRev, "Q1A0");                   // bytes 32-35
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_DISABLED);
  EXPECT_EQ(+pDrive->eTCGSSC, TCG_SSC_ENTERPRISE);

  // Its capacity: the number after the model number's hyphen.
  int nCapacity = -7;
  EXPECT_EQ(GetDriveCapacityUsingMPN(pDrive.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 800);
}

TEST(InquiryIdentity, PartNumberInVendorBytesGivesCapacity) {
  // Bytes 96 on: a part number whose capacity code (bytes 103-105) is "1T9".
  simtest::SimHost host(SasHost("QUVERA", "W736DC", R"(, "inquiry_text": {"96": "QVFDAXX1T9KBT"})"));
  auto pDrive = SasRecord(W736DC);
  ASSERT_EQ(GetDriveInfoFromInquiry(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_NOT_SUPPORTED);
  int nCapacity = -7;
  EXPECT_EQ(GetDriveCapacityUsingMPN(pDrive.get(), &nCapacity), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCapacity, 1920);
}

TEST(InquiryIdentity, OtherMakersDriveTakesTheSerialNumberPage) {
  simtest::SimHost host(SasHost("ACME", "ACME SAS 1TB"));
  auto pDrive = SasRecord(UNSUPPORTED_MODEL);
  ASSERT_EQ(GetDriveInfoFromInquiry(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->strModelNumber, "ACME SAS 1TB");  // product identification only
  EXPECT_STREQ(pDrive->strSerialNumber, "QV7D1C0045B2");
  EXPECT_STREQ(pDrive->strFirmwareRev, "Q1A0");
}

TEST(InquiryIdentity, FailedInquiryLeavesTheRecord) {
  simtest::SimHost host(SasHost("QUVERA", "W758DC-800"));
  auto pDrive = SasRecord(W758DC);
  strcpy(pDrive->strDriveId, "/vmfs/devices/disks/naa.0000000000000000");
  strcpy(pDrive->strSerialNumber, "BEFORE");
  EXPECT_NE(GetDriveInfoFromInquiry(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->strSerialNumber, "BEFORE");
}

// ---- SATA: the sanitize probe ---------------------------------------------------

// One SATA drive; faults holds its "faults" member, when any.
std::string SataHost(const std::string& faults = "") {
  return R"({"trace": true, "drives": [{"id": "sata0", "type": "sata", "device": "t10.ATA_____PROBE", "model": "Quvera H820",)"
         R"( "serial": "S1", "firmware": "F1", "sectors": 1000215216)" +
         (faults.empty() ? "" : ", \"faults\": " + faults) + "}]}";
}

class SanitizeProbeTest : public ::testing::Test {
 protected:
  void Probe(const std::string& faults) {
    host.reset();  // one simulated host at a time
    host = std::make_unique<simtest::SimHost>(SataHost(faults));
    pDrive = NewDrive(SATA, H820);
    strcpy(pDrive->strDriveId, "/vmfs/devices/disks/t10.ATA_____PROBE");
    Identify idd;
    idd.SetWord(48, 0x0001);  // trusted computing supported
    idd.SetWord(82, 0x0002);  // security feature set supported: TCG disabled, go on
    idd.SetWord(59, 0x1000);  // sanitize feature set supported
    idd.CopyTo(pDrive.get());
    status = GetDriveInfoFromIdentify(pDrive.get());
  }
  // The taskfiles and time-outs (ms) of the ATA commands the drive received.
  std::vector<std::string> TaskFiles() const {
    std::vector<std::string> out;
    for (const auto& r : host->Trace("ata")) out.push_back(r.strTaskFile + " " + std::to_string(r.ullTimeout));
    return out;
  }
  std::unique_ptr<simtest::SimHost> host;
  std::unique_ptr<DRIVE_INFO> pDrive;
  QPX_STATUS status = QPX_STATUS_SUCCESS;
};

TEST_F(SanitizeProbeTest, AnsweringDriveSupportsSanitize) {
  // SANITIZE STATUS EXT (B4h) answered with status 50h (ready, seek complete).
  Probe(R"({"fail": [{"ata_opcode": 180, "error": 0, "status": 80}]})");
  EXPECT_EQ(status, QPX_STATUS_SUCCESS);
  EXPECT_TRUE(pDrive->SataDriveInfo.bSanitizeSupport);
  // features, count, LBA low, mid, high, device all 0; command B4h; 20 s
  EXPECT_EQ(TaskFiles(), std::vector<std::string>{"000000000000b4 20000"});
}

TEST_F(SanitizeProbeTest, AllZeroRegistersMeanNoSanitize) {
  // An HBA that returns no sense data leaves every register 0.
  Probe(R"({"fail": [{"ata_opcode": 180, "error": 0, "status": 0}]})");
  EXPECT_EQ(status, QPX_STATUS_SUCCESS);
  EXPECT_FALSE(pDrive->SataDriveInfo.bSanitizeSupport);
}

TEST_F(SanitizeProbeTest, FailedProbeIsReturned) {
  // The drive aborts the command (error 04h, status 51h).
  Probe("");
  EXPECT_EQ(status, QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_TRUE(pDrive->SataDriveInfo.bSanitizeSupport);  // its registers answered
}

// ---- SATA: firmware revision read afresh ---------------------------------------------

class ExtendedFirmwareTest : public ::testing::Test {
 protected:
  QPX_STATUS Read(const std::string& faults, DRIVE_TYPE eType = SATA) {
    host.reset();  // one simulated host at a time
    host = std::make_unique<simtest::SimHost>(SataHost(faults));
    auto pDrive = NewDrive(eType, S6N30PRO);
    strcpy(pDrive->strDriveId, "/vmfs/devices/disks/t10.ATA_____PROBE");
    strcpy(strRevision, "BEFORE");
    return GetExtendedFirmwareVersion(pDrive.get(), strRevision);
  }
  std::unique_ptr<simtest::SimHost> host;
  char strRevision[EXTENDED_FIRMWARE_VERSION_SIZE];
};

TEST_F(ExtendedFirmwareTest, RevisionOfIdentifyWords) {
  EXPECT_EQ(Read(""), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strRevision, "F1");  // words 23-26, blanks trimmed
}

TEST_F(ExtendedFirmwareTest, FailuresLeaveTheText) {
  // IDENTIFY aborted without data: nothing usable.
  EXPECT_EQ(Read(R"({"fail": [{"ata_opcode": 236, "error": 4, "status": 81}]})"),
            QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_STREQ(strRevision, "BEFORE");
  EXPECT_EQ(Read(R"({"bad_identify_checksum": true})"), QPX_STATUS_CHECKSUM_ERROR);
  EXPECT_STREQ(strRevision, "BEFORE");
  EXPECT_EQ(Read("", SAS), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}


// ---- The revision read again after a download ----------------------------------------

TEST(RefreshFirmwareRevision, ReadsWhatTheDriveRunsNow) {
  struct Case {
    std::string strHost;
    DRIVE_TYPE eType;
    DRIVE_MODEL eModel;
    const char* strDevice;
    const char* strRevision;
  } cases[] = {
      // IDENTIFY words 23-26, blanks trimmed; INQUIRY bytes 32-35 as they stand.
      {SataHost(), SATA, H820, "/vmfs/devices/disks/t10.ATA_____PROBE", "F1"},
      {SasHost("QUVERA", "W736DC-1600"), SAS, W736DC, "/vmfs/devices/disks/naa.5e83a97300045b20", "Q1A0"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(c.strHost);
    auto pDrive = NewDrive(c.eType, c.eModel, "", "OLD");
    strcpy(pDrive->strDriveId, c.strDevice);
    strcpy(pDrive->strSerialNumber, "KEPT");
    EXPECT_EQ(RefreshFirmwareRevision(pDrive.get()), QPX_STATUS_SUCCESS) << c.strDevice;
    EXPECT_STREQ(pDrive->strFirmwareRev, c.strRevision);
    EXPECT_STREQ(pDrive->strSerialNumber, "KEPT");  // nothing else changes
  }
}

TEST(RefreshFirmwareRevision, FailuresLeaveTheRecord) {
  simtest::SimHost host(SataHost(R"({"fail": [{"ata_opcode": 236, "error": 4, "status": 81}]})"));
  auto pDrive = NewDrive(SATA, H820, "", "OLD");
  strcpy(pDrive->strDriveId, "/vmfs/devices/disks/t10.ATA_____PROBE");
  EXPECT_EQ(RefreshFirmwareRevision(pDrive.get()), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_STREQ(pDrive->strFirmwareRev, "OLD");
  auto pSas = SasRecord(W736DC);
  strcpy(pSas->strDriveId, "/vmfs/devices/disks/naa.0000000000000000");
  strcpy(pSas->strFirmwareRev, "OLD");
  EXPECT_NE(RefreshFirmwareRevision(pSas.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pSas->strFirmwareRev, "OLD");
  EXPECT_EQ(RefreshFirmwareRevision(NewDrive(NVME, P8S90PRO).get()), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

}  // namespace
