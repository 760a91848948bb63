// The vendor-unique commands over the SCT logs against simulated drives: the
// command packet the drive kept (bytes at the packet's offsets), the log
// commands that carried it and the data, what the data does, and the
// refusals that send nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "sata_vu_test_host.h"
#include "vu/sata_vu_sct.h"

using namespace sata_vu_test;

namespace {

// The drive's last SCT command packet, as hex text.
std::string KeptPacket(const char* strId) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById(strId, &ref)) return "";
  return sim::JsonText(sim::JsonItem(ref.pEntry, "vu"), "sct_command");
}

// Packet head: action, function, feature, state (little-endian), then the
// first parameter bytes given.
std::string PacketHead(int nAction, int nFunction, int nFeature, int nState, std::initializer_list<int> params) {
  std::string head = Hex({nAction & 0xFF, nAction >> 8, nFunction & 0xFF, nFunction >> 8, nFeature & 0xFF,
                          nFeature >> 8, nState & 0xFF, nState >> 8});
  return head + Hex(params);
}

// The log commands of the trace: "w<log>/<pages>" for WRITE LOG EXT,
// "r<log>/<pages>@<first page>" for READ LOG EXT.
std::string LogCommands(const simtest::SimHost& host) {
  std::string out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    const std::string tf = r.strTaskFile;  // features, count, LBA low, mid, high, device, command
    const std::string command = tf.substr(12, 2);
    if (command != "2f" && command != "3f") continue;
    out += (command == "3f" ? "w" : "r") + tf.substr(4, 2) + "/" + std::to_string(std::stoi(tf.substr(2, 2), nullptr, 16));
    if (command == "2f") out += "@" + std::to_string(std::stoi(tf.substr(6, 2), nullptr, 16));
    out += " ";
  }
  return out;
}

TEST(SataVuSct, SectorSizeOfTheH840DC) {
  simtest::SimHost host(HostJson({"H840DC", "H820DC"}));
  auto pDrive = Sata(H840DC, "H840DC");
  vu_test::ClearTraceAndLog(host);
  EXPECT_EQ(VUSetSectorSize(pDrive.get(), 4096), 0);
  // Action 4 (feature control), function 1 (set state), feature D801h,
  // state 1, option flags 1.
  EXPECT_EQ(KeptPacket("H840DC").substr(0, 20), PacketHead(4, 1, 0xD801, 1, {1, 0}));
  EXPECT_EQ(LogCommands(host), "we0/1 ");
  sim::DRIVE_REF ref;
  sim::ResetHost();
  ASSERT_TRUE(sim::FindDriveById("H840DC", &ref));
  EXPECT_EQ(sim::DriveSectorSize(ref.pEntry), 4096u);

  host.ClearTrace();
  EXPECT_EQ(VUSetSectorSize(pDrive.get(), 520), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_NE(vu_test::LogText(host).find("Invalid sector size 0x208"), std::string::npos);
  auto pOther = Sata(H820DC, "H820DC");
  EXPECT_EQ(VUSetSectorSize(pOther.get(), 4096), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_TRUE(host.Trace().empty());
}

TEST(SataVuSct, WorkloadLogEntryAndStatus) {
  simtest::SimHost host(HostJson({"S6N31"}));
  auto pDrive = Sata(S6N31, "S6N31");
  host.ClearTrace();
  std::vector<unsigned char> entry(4096);
  EXPECT_EQ(VUGetVKLLogEntry(pDrive.get(), 1, 0x0203, entry.data(), 4096), 0);
  // Action C001h, function 20A2h, the log id as feature, 8 sectors as state,
  // the sequence id in parameter bytes 0-1; then 8 sectors of log E1h.
  EXPECT_EQ(KeptPacket("S6N31").substr(0, 20), PacketHead(0xC001, 0x20A2, 1, 8, {0x03, 0x02}));
  EXPECT_EQ(LogCommands(host), "we0/1 re1/8@0 ");
  for (const int nBad : {0, 1000, 256 * 512}) {
    EXPECT_EQ(VUGetVKLLogEntry(pDrive.get(), 1, 0, entry.data(), nBad), QPX_STATUS_INVALID_PARAMETER) << nBad;
  }

  tAtaWKLDStatus status = {};
  EXPECT_EQ(VUGetVKLLogStatus(pDrive.get(), 1, &status), 0);
  EXPECT_EQ(status.EntryNum, 6u);  // the drive's status of log 1
  EXPECT_EQ(status.entrySize, 4096u);
  EXPECT_EQ(status.maxEntryNum, 128u);
  EXPECT_EQ(status.ehFlowIdMapping[3], 4);
  EXPECT_EQ(status.xTmpHistogramNum, 9u);
}

// A failed entry read asks the SCT status and reports 7.
TEST(SataVuSct, FailedWorkloadReadReadsTheStatus) {
  simtest::SimHost host(HostJson({"S6N31"}, R"(, "faults": {"fail": [{"ata_opcode": "0x2F", "error": "0x04"}]})"));
  auto pDrive = Sata(S6N31, "S6N31");
  vu_test::ClearTraceAndLog(host);
  std::vector<unsigned char> entry(1024);
  EXPECT_EQ(VUGetVKLLogEntry(pDrive.get(), 0, 1, entry.data(), 1024), QPX_STATUS_IO_ERROR);
  EXPECT_EQ(LogCommands(host), "we0/1 re1/2@0 re0/1@0 ");
  EXPECT_NE(vu_test::LogText(host).find("VUGetVKLLogEntry: SCT status:"), std::string::npos);
}

// A character the text cleaning drops leaves eight; a drive without a MID
// answers FFh.
TEST(SataVuSct, MidIsTakenOnlyWhenNineCharactersRemain) {
  const struct {
    const char* strDriveMid;
    const char* strExpected;
  } cases[] = {{"QVM4A7721", "QVM4A7721"}, {"QVM4/7721", "unchanged"}, {"", "unchanged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strDriveMid);
    simtest::SimHost host(HostJson({"S6N31"}));
    host.Edit([&](cJSON* root) {
      cJSON* vu = cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0), "vu");
      cJSON_AddStringToObject(vu, "mid", c.strDriveMid);
    });
    auto pDrive = Sata(S6N31, "S6N31");
    char strMID[SCT_MID_TEXT_SIZE + 2] = "unchanged";
    EXPECT_EQ(VUSCTGetMID(pDrive.get(), strMID), 0);
    EXPECT_STREQ(strMID, c.strExpected);
    EXPECT_EQ(KeptPacket("S6N31").substr(0, 16), PacketHead(0xC000, 0x4041, 1, 0, {}));
  }
}

// 130 sectors read in the H820DC's chunks of 48; the 1,024-byte header is
// dropped.
TEST(SataVuSct, NorBlockIsStitchedAcrossChunks) {
  simtest::SimHost host(HostJson({"H820DC"}));
  auto pDrive = Sata(H820DC, "H820DC");
  host.ClearTrace();
  std::vector<unsigned char> block(SCT_NOR_FLASH_BLOCK_SIZE);
  EXPECT_EQ(VUReadNORFlashBlock(pDrive.get(), 7, block.data()), 0);
  EXPECT_EQ(KeptPacket("H820DC").substr(0, 20), PacketHead(0xC000, 0xA214, 0, 0, {7, 0x80}));
  EXPECT_EQ(LogCommands(host), "we0/1 re1/48@0 re1/48@48 re1/34@96 ");
  // The drive's block: byte j is (block id + j + j / 512) mod 256.
  size_t nWrong = 0;
  for (size_t j = 0; j < block.size(); ++j) nWrong += block[j] != static_cast<unsigned char>(7 + j + j / 512);
  EXPECT_EQ(nWrong, 0u);
}

TEST(SataVuSct, AbortedCommandWriteHasNoDataPhase) {
  simtest::SimHost host(HostJson({"H820DC"}, R"(, "faults": {"fail": [{"ata_opcode": "0x3F", "error": "0x04"}]})"));
  auto pDrive = Sata(H820DC, "H820DC");
  host.ClearTrace();
  unsigned char aData[2048];
  EXPECT_EQ(VUGetEnhanceBlockInfoTable(pDrive.get(), aData, 3), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_EQ(VUGetBBTable(pDrive.get(), 0, aData), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_EQ(LogCommands(host), "we0/1 we0/1 ");
}

TEST(SataVuSct, TrimFunctionByModelAndFeature) {
  simtest::SimHost host(HostJson({"S6T50PRO", "S6N31"}));
  const struct {
    DRIVE_MODEL eModel;
    const char* strFamily;
    const char* strRevision;
    int nFeature, nFunction;
  } cases[] = {{S6T50PRO, "S6T50PRO", "", 2, 0x4053}, {S6T50PRO, "S6T50PRO", "", 1, 0x4055},
               {S6N31, "S6N31", "S6QY01", 1, 0x4055},   {S6N31, "S6N31", "S6XX01", 1, 0x4053}};
  for (const auto& c : cases) {
    auto pDrive = Sata(c.eModel, c.strFamily);
    snprintf(pDrive->strFirmwareRev, sizeof pDrive->strFirmwareRev, "%s", c.strRevision);
    std::vector<unsigned char> data(1024);
    EXPECT_EQ(VUGetcRLCTrim(pDrive.get(), data.data(), 1024, static_cast<uint16_t>(c.nFeature), 0x01020304), 0);
    EXPECT_EQ(KeptPacket(c.strFamily).substr(0, 24), PacketHead(0xC001, c.nFunction, c.nFeature, 0, {4, 3, 2, 1}))
        << c.strFamily << " " << c.strRevision << " " << c.nFeature;
  }
}

// The message goes to log E1h after the command, cut to 503 characters.
TEST(SataVuSct, EventLogMessageIsCut) {
  simtest::SimHost host(HostJson({"S6N31"}));
  auto pDrive = Sata(S6N31, "S6N31");
  host.ClearTrace();
  const std::string message(600, 'm');
  EXPECT_EQ(VUWriteEventLogSCT(pDrive.get(), message.c_str()), 0);
  EXPECT_EQ(LogCommands(host), "we0/1 we1/1 ");
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("S6N31", &ref));
  const cJSON* log = sim::JsonItem(sim::JsonItem(ref.pEntry, "vu"), "event_log");
  ASSERT_EQ(cJSON_GetArraySize(log), 1);
  EXPECT_EQ(std::string(cJSON_GetArrayItem(log, 0)->valuestring), std::string(503, 'm'));
}

}  // namespace
