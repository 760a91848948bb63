// The RAID controller library: set-up once per process, the FIS conversions,
// ATA over STP (record layout, data in, status), SCSI and NVMe pass-through,
// and the drive facts read through the library. Expected bytes are written
// from the SATA register FIS layouts and the record offsets, not from our
// structures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transport/raid_library.h"
#include "transport/raid_passthrough.h"
#include "transport/read_memo.h"
#include "unit/transport/raid_test_host.h"

namespace {

using raid_test::Member;
using raid_test::RaidHostTest;

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  size_t n = 0;
  for (const std::string& e : v) n += e == s;
  return n;
}

TEST(RaidFis, TaskfilesRoundTripThroughTheRegisterFises) {
  ATA_TASKFILE tf, prev;
  memset(&tf, 0, sizeof tf);
  memset(&prev, 0, sizeof prev);
  // features, count, LBA 7:0, 15:8, 23:16, device, command
  const uint8_t in[7] = {0x11, 0x12, 0x13, 0x14, 0x15, 0xE0, 0x25};
  memcpy(&tf, in, 7);
  // the 15:8 bytes: features, count, LBA 31:24, 39:32, 47:40
  const uint8_t inExt[5] = {0x21, 0x22, 0x23, 0x24, 0x25};
  memcpy(&prev, inExt, 5);
  const struct {
    bool bPrevious;
    uint8_t aFis[20];  // SATA Register Host to Device FIS
  } kCases[] = {
      // type, C bit, command, features, LBA 7:0-23:16, device, LBA 31:24-47:40, features 15:8, count, count 15:8
      {true, {0x27, 0x80, 0x25, 0x11, 0x13, 0x14, 0x15, 0xE0, 0x23, 0x24, 0x25, 0x21, 0x12, 0x22, 0, 0, 0, 0, 0, 0}},
      {false, {0x27, 0x80, 0x25, 0x11, 0x13, 0x14, 0x15, 0xE0, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    REGISTER_HOST_TO_DEVICE_FIS_LBA48 fis;
    memset(&fis, 0xCC, sizeof fis);
    ConvertTaskfileToFis(&tf, c.bPrevious ? &prev : nullptr, &fis);
    EXPECT_EQ(memcmp(&fis, c.aFis, sizeof c.aFis), 0) << "previous " << c.bPrevious;
  }

  // Register Device to Host FIS: type, I bit, status, error, LBA 7:0-23:16,
  // device, LBA 31:24-47:40, reserved, count, count 15:8.
  const uint8_t d2h[20] = {0x34, 0x40, 0x51, 0x04, 0x31, 0x32, 0x33, 0xE0, 0x41, 0x42, 0x43, 0, 0x35, 0x45};
  REGISTER_DEVICE_TO_HOST_FIS_LBA48 response;
  memcpy(&response, d2h, sizeof response);
  ATA_TASKFILE out, outPrev;
  memset(&out, 0, sizeof out);
  memset(&outPrev, 0, sizeof outPrev);
  ConvertFisResponseToTaskfile(&response, &out, &outPrev);
  // error, count, LBA 7:0, 15:8, 23:16, device (untouched), status
  const uint8_t expectOut[7] = {0x04, 0x35, 0x31, 0x32, 0x33, 0x00, 0x51};
  EXPECT_EQ(memcmp(&out, expectOut, 7), 0);
  const uint8_t expectPrev[5] = {0x00, 0x45, 0x41, 0x42, 0x43};
  EXPECT_EQ(memcmp(&outPrev, expectPrev, 5), 0);
  ConvertFisResponseToTaskfile(&response, &out, nullptr);  // no previous registers: nothing else written
}

class RaidLibraryTest : public RaidHostTest {};

TEST_F(RaidLibraryTest, IsSetUpOncePerProcessAndLeftByExit) {
  ASSERT_EQ(InitStorelib(), QPX_STATUS_SUCCESS);
  ASSERT_EQ(InitStorelib(), QPX_STATUS_SUCCESS);
  EXPECT_EQ((std::vector<std::string>{"0/0", "0/3"}), RaidOps());
  ASSERT_EQ(StorelibControllerCount(), 2);
  EXPECT_EQ(StorelibControllerNumber(0), 0);
  EXPECT_EQ(StorelibControllerNumber(1), 2);
  ExitStorelib();
  EXPECT_FALSE(IsStorelibInitialized());
  EXPECT_EQ(RaidOps().back(), "0/9");
  ASSERT_EQ(InitStorelib(), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Count(RaidOps(), "0/0"), 2u);
}

// Host-level faults: the library missing, or failing its set-up.
class RaidLibraryFaultTest : public RaidHostTest {
 protected:
  RaidLibraryFaultTest() : RaidHostTest([](cJSON* root) { cJSON_AddObjectToObject(root, "faults"); }) {}
  void SetFault(const char* pText) {
    m_host.Edit([pText](cJSON* root) {
      cJSON_ReplaceItemInObjectCaseSensitive(root, "faults", cJSON_Parse(pText));
    });
  }
};

TEST_F(RaidLibraryFaultTest, FailedSetUpGives19AndLeavesNothingOpen) {
  const struct {
    const char* strFaults;
    std::vector<std::string> ops;
  } kCases[] = {
      {R"({"raid_library_missing": true})", {}},
      {R"({"raid_fail": ["0/0"]})", {"0/0"}},
      {R"({"raid_fail": ["0/3"]})", {"0/0", "0/3", "0/9"}},
  };
  for (const auto& c : kCases) {
    SetFault(c.strFaults);
    m_host.ClearTrace();
    EXPECT_EQ(InitStorelib(), QPX_STATUS_SYSTEM_ERROR) << c.strFaults;
    EXPECT_FALSE(IsStorelibInitialized());
    EXPECT_EQ(StorelibControllerCount(), 0);
    EXPECT_EQ(RaidOps(), c.ops) << c.strFaults;
    // A command to a member then fails with 7 without reaching a drive.
    auto pDrive = Member(0, 5);
    ATA_TASKFILE tf;
    memset(&tf, 0, sizeof tf);
    tf.input.ucCommand = 0xE7;
    EXPECT_EQ(SendATACommandStorelib(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, 5),
              QPX_STATUS_IO_ERROR);
    EXPECT_EQ(Count(RaidOps(), "6/2"), 0u);
  }
  // A controller count beyond the list's 64 entries is bounded.
  SetFault(R"({"raid_controller_count": 1000})");
  ASSERT_EQ(InitStorelib(), QPX_STATUS_SUCCESS);
  EXPECT_EQ(StorelibControllerCount(), 64);
}

TEST_F(RaidLibraryTest, IdentifyTravelsAsOneStpRecordWithTheDataAfterIt) {
  auto pDrive = Member(0, 5);
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof tf);
  tf.input.ucSectorCount = 1;
  tf.input.ucCommand = 0xEC;
  unsigned char aData[512];
  memset(aData, 0xEE, sizeof aData);
  int nSize = sizeof aData;
  ASSERT_EQ(STPPassthru(pDrive.get(), nullptr, ATA_DATA_IN, &tf, nullptr, aData, &nSize, 5), QPX_STATUS_SUCCESS);

  const std::vector<std::string> ops = RaidOps();
  ASSERT_EQ(ops.back(), "6/2");
  EXPECT_EQ(Field("record").back(), "572");  // 60-byte record and 512 bytes of data
  EXPECT_EQ(Field("ctrl").back(), "0");
  EXPECT_EQ(Field("device").back(), "mraid0:5");
  EXPECT_EQ(Field("stp_flags").back(), "17");
  EXPECT_EQ(Field("timeout_s").back(), "5");
  // H2D FIS: 27h, C bit, ECh, features 0, LBA 0, device 0, count 1.
  EXPECT_EQ(Field("fis").back(), "2780ec00000000000000000001000000" "00000000");
  // The data came back from offset 60: the model number (words 27-46,
  // two characters per word, the first in the high byte) and the integrity
  // signature A5h in byte 510.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(aData) + 54, 4), "uQev");
  EXPECT_EQ(aData[510], 0xA5);
  EXPECT_EQ(+tf.output.ucStatus, 0x50);
}

TEST_F(RaidLibraryTest, KeptReadsOfAMemberAreDroppedByACommandThatChangesIt) {
  const READ_MEMO_SCOPE reads;
  auto pDrive = Member(0, 5);
  ATA_TASKFILE tf;
  unsigned char aData[512];
  ASSERT_EQ(SendIdentifyDevice(pDrive.get(), &tf, aData, 5), QPX_STATUS_SUCCESS);
  ASSERT_EQ(SendIdentifyDevice(pDrive.get(), &tf, aData, 5), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Count(RaidOps(), "6/2"), 1u);  // the second was answered from memory
  memset(&tf, 0, sizeof tf);
  tf.input.ucFeatures = 0x02;  // SET FEATURES: enable the write cache
  tf.input.ucCommand = 0xEF;
  ASSERT_EQ(SendATACommandStorelib(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, 5),
            QPX_STATUS_SUCCESS);
  ASSERT_EQ(SendIdentifyDevice(pDrive.get(), &tf, aData, 5), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Count(RaidOps(), "6/2"), 3u);
}

// ATA status and error registers as the drive answers them, through fail
// rows of the member's drive entry (SET FEATURES, one subcommand per case).
class RaidStpStatusTest : public RaidHostTest {
 protected:
  RaidStpStatusTest()
      : RaidHostTest([](cJSON* root) {
          cJSON* drive = raid_test::MemberDrive(root, 0, 0);
          cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"fail": [
              {"ata_opcode": "0xEF", "sub": 1, "status": "0x50", "error": "0x04"},
              {"ata_opcode": "0xEF", "sub": 2, "status": "0x51", "error": "0x04"},
              {"ata_opcode": "0xEF", "sub": 3, "status": "0x41", "error": "0x04"},
              {"ata_opcode": "0xEF", "sub": 4, "status": "0x71", "error": "0x40"},
              {"ata_opcode": "0xEF", "sub": 5, "status": "0x51", "error": "0x00"}]})"));
        }) {}
};

TEST_F(RaidStpStatusTest, ErrBitDecidesWhateverTheOtherStatusBitsSay) {
  const struct {
    uint8_t ucSub;
    int nExpected;
  } kCases[] = {
      {1, QPX_STATUS_SUCCESS},                     // 50h: ERR clear, the error register means nothing
      {2, QPX_STATUS_ATA_ERROR_CMD_ABORTED},       // 51h/04h
      {3, QPX_STATUS_ATA_ERROR_CMD_ABORTED},       // 41h/04h: ERR without DSC
      {4, QPX_STATUS_ATA_ERROR_UNCORRECTABLE},     // 71h/40h
      {5, QPX_STATUS_ATA_ERROR},                   // 51h with no error bit known
  };
  auto pDrive = Member(0, 5);
  for (const auto& c : kCases) {
    ATA_TASKFILE tf;
    memset(&tf, 0, sizeof tf);
    tf.input.ucFeatures = c.ucSub;
    tf.input.ucCommand = 0xEF;
    EXPECT_EQ(SendATACommandStorelib(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, 5),
              c.nExpected)
        << "subcommand " << int(c.ucSub);
    EXPECT_EQ(Field("stp_flags").back(), "16");
  }
}

TEST_F(RaidLibraryTest, StpRefusesBadArgumentsAndUnknownMembers) {
  auto pDrive = Member(0, 5);
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof tf);
  tf.input.ucCommand = 0xEC;
  unsigned char aData[512];
  int nSize = -1;
  EXPECT_EQ(STPPassthru(pDrive.get(), nullptr, ATA_DATA_IN, &tf, nullptr, aData, &nSize, 5),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(STPPassthru(pDrive.get(), nullptr, ATA_DATA_IN, nullptr, nullptr, aData, &nSize, 5),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(RaidOps().empty());
  auto pMissing = Member(0, 6);
  nSize = sizeof aData;
  EXPECT_EQ(STPPassthru(pMissing.get(), nullptr, ATA_DATA_IN, &tf, nullptr, aData, &nSize, 5), QPX_STATUS_IO_ERROR);
}

TEST_F(RaidLibraryTest, ScsiCommandsReachSasMembers) {
  auto pDrive = Member(0, 12, SAS);
  unsigned char aCdb[6] = {0x12, 0, 0, 0, 36, 0};  // INQUIRY, standard data, 36 bytes
  unsigned int nCdb = sizeof aCdb;
  unsigned char aData[36];
  memset(aData, 0, sizeof aData);
  unsigned int nData = sizeof aData;
  unsigned char aSense[32];
  memset(aSense, 0xCC, sizeof aSense);
  unsigned int nSense = 8;
  ASSERT_EQ(SendSCSICommandStorelib(pDrive.get(), nullptr, SCSI_DATA_IN, aCdb, &nCdb, aData, &nData, aSense, &nSense,
                                    10),
            QPX_STATUS_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(aData) + 8, 6), "QUVERA");  // vendor identification
  EXPECT_EQ(Field("cdb").back(), "120000002400");
  EXPECT_EQ(Field("record").back(), "100");  // 64-byte record and 36 bytes of data
  EXPECT_EQ(nSense, 8u);
  EXPECT_EQ(aSense[8], 0xCC);  // nothing beyond the caller's sense size

  auto pDirect = Member(0, 12, SAS);
  pDirect->sAvagoRaidInfo.bIsMegaRAID = false;
  EXPECT_EQ(SendSCSICommandStorelib(pDirect.get(), nullptr, SCSI_DATA_IN, aCdb, &nCdb, aData, &nData, aSense,
                                    &nSense, 10),
            QPX_STATUS_COMMAND_NOT_SUPPORTED);
  unsigned char aTur[6] = {0};
  unsigned int nTur = sizeof aTur;
  auto pSata = Member(0, 5);  // not a SAS member: the library refuses it
  EXPECT_EQ(SendSCSICommandStorelib(pSata.get(), nullptr, SCSI_NO_DATA, aTur, &nTur, nullptr, nullptr, nullptr,
                                    nullptr, 10),
            QPX_STATUS_IO_ERROR);
}

class RaidBusySasTest : public RaidHostTest {
 protected:
  RaidBusySasTest()
      : RaidHostTest([](cJSON* root) {
          cJSON* drive = raid_test::MemberDrive(root, 0, 3);
          cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"busy": true})"));
        }) {}
};

TEST_F(RaidBusySasTest, ANotReadyAnswerGives21) {
  auto pDrive = Member(0, 12, SAS);
  unsigned char aTur[6] = {0};
  unsigned int nTur = sizeof aTur;
  EXPECT_EQ(SendSCSICommandStorelib(pDrive.get(), nullptr, SCSI_NO_DATA, aTur, &nTur, nullptr, nullptr, nullptr,
                                    nullptr, 10),
            QPX_STATUS_DEVICE_NOT_READY);
}

TEST_F(RaidLibraryTest, NvmeCommandsAreEncapsulatedAndTheirCompletionJudged) {
  auto pDrive = Member(0, 14, NVME);
  NVME_ADMIN_COMMAND identify;
  memset(&identify, 0, sizeof identify);
  identify.ucOpcode = 0x06;  // Identify, CNS 01h: the controller
  identify.uiCDW10 = 1;
  std::vector<unsigned char> data(4096, 0);
  ASSERT_EQ(SendNVMEStorelib(pDrive.get(), &identify, data.data(), static_cast<int>(data.size()), 10),
            QPX_STATUS_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()) + 24, 16), "QVFDNF43T8TN0-01");  // MN at byte 24
  EXPECT_EQ(+identify.uiReturnCode, 0u);
  EXPECT_EQ(Field("record").back(), std::to_string(228 + 4096));
  EXPECT_EQ(Field("direction").back(), "in");

  NVME_ADMIN_COMMAND log;
  memset(&log, 0, sizeof log);
  log.ucOpcode = 0x02;                   // Get Log Page
  log.uiCDW10 = 0xEE | (127u << 16);     // a log the drive does not have, 512 bytes
  std::vector<unsigned char> page(512, 0);
  EXPECT_EQ(SendNVMEStorelib(pDrive.get(), &log, page.data(), 512, 10), QPX_STATUS_NVME_ERROR_INVALID_LOG_PAGE);
  EXPECT_EQ(+log.uiReturnCode, 0x109u);   // SCT 1, SC 09h

  auto pSata = Member(0, 5);  // not an NVMe member: the library refuses it
  EXPECT_EQ(SendNVMEStorelib(pSata.get(), &identify, data.data(), static_cast<int>(data.size()), 10),
            QPX_STATUS_IO_ERROR);
}

TEST_F(RaidLibraryTest, DriveFactsComeFromTheControllerRecords) {
  auto pDrive = Member(0, 44);
  ASSERT_EQ(GetDriverVersionStorelib(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->sDriver.strDriverName, "lsi_mr3");
  EXPECT_STREQ(pDrive->sDriver.strDriverVersion, "7.708.07.00-1OEM");  // one trailing blank dropped
  ASSERT_EQ(GetTCGDetailsStorelib(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_LOCKED);  // full-disk encryption on
  auto pOther = Member(0, 5);
  ASSERT_EQ(GetTCGDetailsStorelib(pOther.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pOther->eTCGStatus, TCG_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(GetTCGDetailsStorelib(Member(0, 6).get()), QPX_STATUS_DRIVE_NOT_FOUND);

  ASSERT_EQ(GetLDOSDevice(pDrive.get(), 3), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->sAvagoRaidInfo.strLDOSDev, "vmhba4:C2:T3:L0");

  MR_CTRL_DETAILS details;
  auto pInArray = Member(0, 5);
  pInArray->sAvagoRaidInfo.bIsInArray = true;
  ASSERT_EQ(GetMegaRaidControllerDetails(pInArray.get(), &details), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(details.productName, "MegaRAID SAS 9361-8i");
  EXPECT_STREQ(details.serialNo, "SK71234567");
  EXPECT_STREQ(details.packageVersion, "24.21.0-0012");
  EXPECT_EQ(+details.nRaidLevel, 1);
  ASSERT_EQ(GetMegaRaidControllerDetails(pDrive.get(), &details), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+details.nRaidLevel, 0);  // not in an array
  EXPECT_EQ(GetMegaRaidControllerDetails(Member(1, 5).get(), &details), QPX_STATUS_COMMAND_FAILED);
}

// Texts of the library's records end inside our fields.
class RaidLongTextsTest : public RaidHostTest {
 protected:
  RaidLongTextsTest()
      : RaidHostTest([](cJSON* root) {
          cJSON* controller = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "raid_controllers"), 0);
          cJSON_ReplaceItemInObjectCaseSensitive(
              controller, "driver",
              cJSON_Parse(R"({"name": "a_driver_name_of_20c_", "version": "0123456789012345678901234567890123"})"));
          cJSON* ld = cJSON_GetArrayItem(cJSON_GetObjectItem(controller, "logical_drives"), 0);
          cJSON_ReplaceItemInObjectCaseSensitive(ld, "os_device", cJSON_CreateString("vmhba44:C2:T10:L0"));
        }) {}
};

TEST_F(RaidLongTextsTest, AreCutToTheirFields) {
  auto pDrive = Member(0, 5);
  ASSERT_EQ(GetDriverVersionStorelib(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->sDriver.strDriverName, "a_driver_name_of_20c");
  EXPECT_STREQ(pDrive->sDriver.strDriverVersion, "0123456789012345678901234567890");
  ASSERT_EQ(GetLDOSDevice(pDrive.get(), 0), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->sAvagoRaidInfo.strLDOSDev, "vmhba44:C2:T10:");
}

}  // namespace
