// Self-tests started through the public drive API on the simulated drives of
// the demonstration host and polled to their end, with the decoding tables
// of the SATA execution status, polling times and the selective log.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "drive/drive_enumeration.h"
#include "drive/qpx_api.h"
#include "cmdset/nvme_drive_checks.h"
#include "drive/self_test.h"
#include "sim_fixture.h"
#include "platform/platform.h"
#include "unit/drive/drive_text_fixture.h"
#include "unit/drive/sim_sata_fixture.h"

namespace {

// The demonstration host, its second NVMe drive a P4G10ECO (PCI device
// 5188h) that offers the device self-test (OACS bit 4).
void WithNvmeSelfTest(cJSON* pRoot) {
  cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
    const cJSON* pType = cJSON_GetObjectItemCaseSensitive(pDrive, "type");
    if (!cJSON_IsString(pType) || std::string(pType->valuestring) != "nvme") continue;
    cJSON_DeleteItemFromObjectCaseSensitive(pDrive, "oacs");
    cJSON_AddStringToObject(pDrive, "oacs", "0x001e");
    cJSON* pPci = cJSON_GetObjectItemCaseSensitive(pDrive, "pci");
    cJSON_DeleteItemFromObjectCaseSensitive(pPci, "device");
    cJSON_AddStringToObject(pPci, "device", "0x5188");
  }
}

struct DemoHost {
  simtest::SimHost host{"demo", WithNvmeSelfTest};
  std::unique_ptr<ALL_DRIVE_INFO> pTable{new ALL_DRIVE_INFO()};
  DemoHost() { EXPECT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS); }
  PDRIVE_INFO Find(const char* strModelPart) {
    for (int i = 0; i < pTable->nDriveCount; ++i) {
      if (strstr(pTable->aDriveInfo[i].strModelNumber, strModelPart)) return &pTable->aDriveInfo[i];
    }
    ADD_FAILURE() << "no drive " << strModelPart;
    return nullptr;
  }
};

// Polls until the test no longer runs; the number of polls that saw it run.
int PollToEnd(PDRIVE_INFO pDrive, QPX_STATUS* peLast) {
  SELF_TEST_PROGRESS progress = {1, 0};
  int nPolls = 0;
  while (progress.nSelftestInProgress && nPolls < 1000) {
    *peLast = QPXGetSelfTestProgress(pDrive, &progress);
    if (*peLast != QPX_STATUS_SUCCESS) break;
    if (progress.nSelftestInProgress) ++nPolls;
  }
  return nPolls;
}

TEST(SelfTests, EachInterfacePolledToItsEnd) {
  DemoHost demo;
  struct {
    const char* strModel;
    int nType;  // SMART_SELF_TEST, or NVME_DST_TYPE for the NVMe drive
  } cases[] = {{"H820DC", SHORT_SELF_TEST}, {"W736DC", SHORT_SELF_TEST}, {"QVFDNF41T9", NVME_SHORT_SELF_TEST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strModel);
    PDRIVE_INFO pDrive = demo.Find(c.strModel);
    ASSERT_NE(pDrive, nullptr);
    const bool bNvme = pDrive->eDriveType == NVME;
    ASSERT_EQ(bNvme ? QPXRunNVMEDST(pDrive, c.nType, 0xFFFFFFFFu) : QPXRunSMARTSelfTest(pDrive, c.nType),
              QPX_STATUS_SUCCESS);
    // Read at once, the test just started is in progress, not failed.
    SELF_TEST_PROGRESS progress = {};
    ASSERT_EQ(QPXGetSelfTestProgress(pDrive, &progress), QPX_STATUS_SUCCESS);
    EXPECT_NE(progress.nSelftestInProgress, 0);
    if (bNvme) {
      EXPECT_EQ(QPXRunNVMEDST(pDrive, c.nType, 0xFFFFFFFFu), QPX_STATUS_SELFTEST_IN_PROGRESS);
    }
    QPX_STATUS eLast = QPX_STATUS_SUCCESS;
    const int nPolls = PollToEnd(pDrive, &eLast);
    EXPECT_EQ(eLast, QPX_STATUS_SUCCESS);
    // Polls are at least 1 s apart: a 2-minute test is seen at most ~120 times.
    EXPECT_GT(nPolls, 0);
    EXPECT_LE(nPolls, 2 * 60 + 3);
  }
}

TEST(DriveApiGuards, RefusedBeforeAnyCommand) {
  DemoHost demo;
  PDRIVE_INFO pSas = demo.Find("W736DC");
  PDRIVE_INFO pSata = demo.Find("H820DC");
  PDRIVE_INFO pNvme = demo.Find("QVFDNF41T9");
  DRIVE_INFO raidMember = *pSata;
  raidMember.sAvagoRaidInfo.bIsMegaRAID = true;
  demo.host.ClearTrace();
  SELF_TEST_PROGRESS progress;
  NVME_ADMIN_COMMAND command = {};
  unsigned char aCdb[6] = {};
  unsigned int uiCdbLength = sizeof(aCdb);
  char strJson[16];
  const struct {
    const char* strName;
    QPX_STATUS eResult;
    QPX_STATUS eExpected;
  } cases[] = {
      {"self-test, no drive", QPXRunSMARTSelfTest(nullptr, 0), QPX_STATUS_INVALID_PARAMETER},
      {"self-test type 6", QPXRunSMARTSelfTest(pSata, VU_SELF_TEST), QPX_STATUS_INVALID_PARAMETER},
      {"SAS conveyance", QPXRunSMARTSelfTest(pSas, CONVEYANCE_SELF_TEST), QPX_STATUS_INVALID_PARAMETER},
      {"captive behind MegaRAID", QPXRunSMARTSelfTest(&raidMember, SHORT_SELF_TEST_CAPTIVE), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"progress, no record", QPXGetSelfTestProgress(pSata, nullptr), QPX_STATUS_INVALID_PARAMETER},
      {"selective, no spans", QPXRunSMARTSelectiveSelfTest(pSata, nullptr), QPX_STATUS_INVALID_PARAMETER},
      {"NVMe self-test type 0", QPXRunNVMEDST(pNvme, 0, 1), QPX_STATUS_INVALID_PARAMETER},
      {"NVMe self-test, unknown namespace", QPXRunNVMEDST(pNvme, NVME_SHORT_SELF_TEST, 7), QPX_STATUS_INVALID_PARAMETER},
      {"prepare to remove on a VMkernel host", QPXPrepareToRemove(pNvme), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"NVMe admin to SAS", QPXSendNVMEAdminCommand(pSas, &command, nullptr, nullptr, 10), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"NVMe admin, no command", QPXSendNVMEAdminCommand(pNvme, nullptr, nullptr, nullptr, 10), QPX_STATUS_INVALID_PARAMETER},
      {"SCSI to SATA", QPXSendSCSICommand(pSata, SCSI_NO_DATA, aCdb, &uiCdbLength, nullptr, nullptr, nullptr, nullptr, 10),
       QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"SCSI direction 3", QPXSendSCSICommand(pSas, static_cast<SCSI_DATA_TRANSFER>(3), aCdb, &uiCdbLength, nullptr, nullptr,
                                              nullptr, nullptr, 10), QPX_STATUS_INVALID_PARAMETER},
      {"set feature on SATA", QPXNVMESetFeature(pSata, 2, 0, false, nullptr), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"system JSON", QPXGetSystemInfoJSON(strJson, false), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"drive JSON", QPXGetAllDriveInfoJSON(strJson, pSata), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"VDB JSON", QPXGetVDBJSON(strJson, strJson, strJson), QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"firmware log, no size", QPXGetFirmwareLog(pSas, nullptr, nullptr), QPX_STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.eResult, c.eExpected) << c.strName;
  (void)progress;
  EXPECT_TRUE(demo.host.Trace("ata").empty());
  EXPECT_TRUE(demo.host.Trace("scsi").empty());
  EXPECT_TRUE(demo.host.Trace("nvme").empty());
  QPXFreeAllocatedMemory(nullptr);
}

TEST(SelfTests, SelectiveSelfTestWaitsForTheEnd) {
  DemoHost demo;
  PDRIVE_INFO pSata = demo.Find("H820DC");
  SATA_SELECTIVE_SELF_TEST_CONFIG config = {};
  config.StartingLBATestSpan1 = 0;
  config.EndngLBATestSpan1 = 1000;
  EXPECT_EQ(QPXRunSMARTSelectiveSelfTest(pSata, &config), QPX_STATUS_SUCCESS);
  SELF_TEST_PROGRESS progress = {};
  EXPECT_EQ(QPXGetSelfTestProgress(pSata, &progress), QPX_STATUS_SUCCESS);
  EXPECT_EQ(progress.nSelftestInProgress, 0);
}

TEST(SelfTests, ExecutionStatusByte) {
  const struct {
    uint8_t ucByte;
    QPX_STATUS eStatus;
    int nInProgress;
    uint16_t usPercent;
  } cases[] = {
      {0xF3, QPX_STATUS_SUCCESS, 1, 70},
      {0xF9, QPX_STATUS_SUCCESS, 1, 10},
      {0x00, QPX_STATUS_SUCCESS, 0, 100},
      {0x2F, QPX_STATUS_SELF_TEST_ERROR, 0, 0},  // remaining Fh: no percent
      {0x10, QPX_STATUS_SELF_TEST_ERROR, 0, 100},
      {0xF0, QPX_STATUS_DEVICE_ERROR, 0, 100},
  };
  for (const auto& c : cases) {
    SELF_TEST_PROGRESS progress = {7, 7};
    EXPECT_EQ(DecodeSelfTestExecutionStatus(c.ucByte, &progress), c.eStatus) << +c.ucByte;
    EXPECT_EQ(progress.nSelftestInProgress, c.nInProgress) << +c.ucByte;
    EXPECT_EQ(progress.usPercentComplete, c.usPercent) << +c.ucByte;
  }
}

TEST(SelfTests, PollingTimes) {
  SMARTDATA data = {};
  data.ucOfflineCapability = 0x10;  // self-test, no conveyance
  data.ucShortSelfTestTime = 2;
  data.ucExtendedSelfTestTime = 90;
  data.ucConveyanceSelfTestTime = 5;
  unsigned int uiMinutes = 0;
  EXPECT_EQ(GetMaxSMARTTestPollingTime(nullptr, &data, &uiMinutes), QPX_STATUS_SUCCESS);
  EXPECT_EQ(uiMinutes, 10u);
  EXPECT_EQ(GetSMARTTestPollingTime(nullptr, EXTENDED_SELF_TEST_CAPTIVE, &data, &uiMinutes), QPX_STATUS_SUCCESS);
  EXPECT_EQ(uiMinutes, 90u);
  EXPECT_EQ(GetSMARTTestPollingTime(nullptr, 6, &data, &uiMinutes), QPX_STATUS_SMART_TEST_NOT_SUPPORTED);
  EXPECT_EQ(ValidateSMARTSelfTestSupport(nullptr, CONVEYANCE_SELF_TEST, &data), QPX_STATUS_SMART_TEST_NOT_SUPPORTED);
  EXPECT_EQ(ValidateSMARTSelfTestSupport(nullptr, SHORT_SELF_TEST_CAPTIVE, &data), QPX_STATUS_SUCCESS);
  // Extended time FFh: the word at sector bytes 375-376, little-endian
  // (2Ch 01h is 300 minutes).
  unsigned char aSector[512] = {};
  aSector[373] = 0xFF;
  aSector[375] = 0x2C;
  aSector[376] = 0x01;
  memcpy(&data, aSector + 362, sizeof(data));
  EXPECT_EQ(GetSMARTTestPollingTime(nullptr, EXTENDED_SELF_TEST, &data, &uiMinutes), QPX_STATUS_SUCCESS);
  EXPECT_EQ(uiMinutes, 300u);
}

TEST(SelfTests, SelectiveLogFromTheSpans) {
  auto pDrive = drive_fixture::NewDrive(SATA, H820DC);
  pDrive->SataDriveInfo.usIdentifyData[100] = 0x4240;  // 1,000,000 sectors
  pDrive->SataDriveInfo.usIdentifyData[101] = 0x000F;
  SATA_SELECTIVE_SELF_TEST_CONFIG config = {};
  config.StartingLBATestSpan1 = 10;
  config.EndngLBATestSpan1 = 999999;  // the last LBA
  config.StartingLBATestSpan5 = 0x0102;
  SATA_SMART_LOG_PAGE_9 log;
  ASSERT_EQ(FillSMARTLog9(pDrive.get(), &config, &log), QPX_STATUS_SUCCESS);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&log);
  unsigned int uiSum = 0;
  for (int i = 0; i < 512; ++i) uiSum += p[i];
  EXPECT_EQ(uiSum % 256, 0u);
  EXPECT_EQ(p[0], 1);                       // revision
  EXPECT_EQ(p[2], 10);                      // span 1 start
  EXPECT_EQ(p[10] | p[11] << 8 | p[12] << 16, 999999);  // span 1 end
  EXPECT_EQ(p[66] | p[67] << 8, 0x0102);    // span 5 start
  EXPECT_EQ(p[508], 1);                     // pending time
  config.EndngLBATestSpan1 = 1000000;
  EXPECT_EQ(FillSMARTLog9(pDrive.get(), &config, &log), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(FillSMARTLog9(pDrive.get(), nullptr, &log), QPX_STATUS_INVALID_PARAMETER);
}

}  // namespace

namespace {

// A test that never ends (execution status F3h after its time) ends the wait
// at 4 times its polling time (or the interval, when longer) and 10 minutes
// on the drive clock, polls at least a second apart also for a polling time
// of 0.
TEST(SelfTests, WaitEndsAtItsBound) {
  const struct {
    uint32_t uiPollSeconds;
    uint32_t uiTestSeconds;
    time_t tBound;
  } cases[] = {{0, 0, 4 * 1 + 600}, {120, 120, 4 * 120 + 600}, {60, 300, 4 * 300 + 600}, {120, 60, 4 * 120 + 600}};
  for (const auto& c : cases) {
    simtest::SimHost host(sim_sata::HostJson(R"(, "smart": {"self_test_outcome": 243})"));
    auto pDrive = sim_sata::Record();
    ASSERT_EQ(RunSMARTSelfTest(pDrive.get(), SHORT_SELF_TEST), QPX_STATUS_SUCCESS);
    host.ClearTrace();
    const time_t tStart = PlatformTimeNow();
    EXPECT_EQ(VerifySelfTestExecutionStatus(pDrive.get(), c.uiPollSeconds, c.uiTestSeconds),
              QPX_STATUS_SELFTEST_IN_PROGRESS);
    const time_t tTaken = PlatformTimeNow() - tStart;
    EXPECT_GE(tTaken, c.tBound);
    // The simulated clock runs on while the machine is slow, a little with
    // every reading: a margin of 60 modelled seconds (60 ms here) and a tenth
    // of the bound keeps a loaded machine from failing it.
    EXPECT_LE(tTaken, c.tBound + std::max<time_t>(c.uiPollSeconds, 1) + 60 + c.tBound / 10);
    // At most one reading per second (or per interval), and one more at the end.
    const size_t nReads = sim_sata::AtaCommands(host, "b0").size();
    EXPECT_LE(nReads, static_cast<size_t>(c.tBound / std::max<uint32_t>(c.uiPollSeconds, 1) + 2)) << c.uiPollSeconds;
  }
}

}  // namespace
