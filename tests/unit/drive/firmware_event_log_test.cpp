// The SATA firmware event log: its tables, the two-call read through the
// public drive API on a simulated drive, and the vendor-unique operations
// beside it (ship preparation, single-parameter write).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/firmware_event_catalogue.h"
#include "drive/firmware_event_log.h"
#include "drive/qpx_api.h"
#include "unit/drive/sim_sata_fixture.h"

namespace {

TEST(FirmwareEventLog, Descriptions) {
  const struct {
    uint32_t uiId;
    int nLength;
    QPX_STATUS eStatus;
    const char* strText;
  } cases[] = {
      {0x40003, 64, QPX_STATUS_SUCCESS, "SATA PHY establish success"},  // the first of its two rows
      {0x1650, 64, QPX_STATUS_SUCCESS, "Retired"},
      {0x100, 5, QPX_STATUS_SUCCESS, "Firm"},                          // cut, always terminated
      {0xC100, 64, QPX_STATUS_SUCCESS, "Event Log Injected with user input"},  // the last row
      {0x0, 64, QPX_STATUS_SUCCESS, "Serial Terminal Event"},
      {0x12345, 64, QPX_STATUS_INVALID_PARAMETER, ""},                 // no row
  };
  for (const auto& c : cases) {
    char strText[64];
    memset(strText, 'x', sizeof(strText));
    EXPECT_EQ(QPXGetFirmwareLogDescription(c.uiId, SATA, strText, c.nLength), c.eStatus) << std::hex << c.uiId;
    EXPECT_STREQ(strText, c.strText) << std::hex << c.uiId;
  }
  char strText[8];
  EXPECT_EQ(QPXGetFirmwareLogDescription(0x100, NVME, strText, 8), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(QPXGetFirmwareLogDescription(0x100, SATA, nullptr, 8), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QPXGetFirmwareLogDescription(0x100, SATA, strText, 0), QPX_STATUS_INVALID_PARAMETER);
  char strLong[80];
  EXPECT_EQ(GetFirmwareRLCEventLogDescriptionMeridane(0x20086, strLong, sizeof(strLong)), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strLong, "RRD- RR0 with RLC Offset  with 1H1S Read Fail");
  EXPECT_EQ(GetFirmwareRLCEventLogDescriptionMeridane(0x100, strLong, sizeof(strLong)), QPX_STATUS_INVALID_PARAMETER);
}

TEST(FirmwareEventLog, TablesHoldTheirRows) {
  EXPECT_EQ(gnFirmwareEventDescriptionCount, 456);
  EXPECT_EQ(gnReadRetryEventDescriptionCount, 37);
  // Ids repeat only where the table lists them twice; texts are distinct
  // except for the repeated rows that share theirs.
  std::map<uint32_t, int> ids;
  std::set<std::string> texts;
  for (int i = 0; i < gnFirmwareEventDescriptionCount; ++i) {
    ids[gaFirmwareEventDescriptions[i].uiEventId]++;
    texts.insert(gaFirmwareEventDescriptions[i].strDescription);
  }
  std::map<uint32_t, int> repeated;
  for (const auto& id : ids) {
    if (id.second > 1) repeated[id.first] = id.second;
  }
  EXPECT_EQ(repeated, (std::map<uint32_t, int>{{0x1650, 2}, {0x26A0, 2}, {0x40003, 2}}));
  EXPECT_EQ(texts.size(), 454u);
}

TEST(FirmwareEventLog, EventSubtypes) {
  const struct {
    uint16_t usId;
    int nSubtype;
  } cases[] = {{0x1800, 166}, {0x1801, 167}, {0x16CC, 88}, {0x16CD, 166}, {0x16C0, 88}, {0x100, 0},
               {0x1903, 91},  {0x190E, 167}, {0xA55F, 165}, {0x7004, 146}, {0xFFFF, 167}};
  for (const auto& c : cases) {
    int nSubtype = -1;
    GetClientFirmwareError(c.usId, &nSubtype);
    EXPECT_EQ(nSubtype, c.nSubtype) << std::hex << c.usId;
  }
}

// Log A0h of two pages, in the general-purpose directory only.
const char kEventLog[] = R"(, "logs": {"0xA0": {"pages": 2, "smart": false}})";

TEST(FirmwareEventLog, SizeQueryThenRead) {
  simtest::SimHost host(sim_sata::HostJson(kEventLog));
  auto pDrive = sim_sata::Record();
  int nSize = 0;
  EXPECT_EQ(QPXGetFirmwareLog(pDrive.get(), &nSize, nullptr), QPX_STATUS_INSUFFICIENT_MEMORY);
  EXPECT_EQ(nSize, 1024);
  std::vector<unsigned char> buffer(1024, 0xEE);
  EXPECT_EQ(QPXGetFirmwareLog(pDrive.get(), &nSize, buffer.data()), QPX_STATUS_SUCCESS);
  // READ LOG EXT of log A0h, two pages; page 1 starts with its number.
  const auto reads = sim_sata::AtaCommands(host, "2f");
  ASSERT_EQ(reads.size(), 3u);  // the directory for each call, then the log
  EXPECT_EQ(reads.back().strTaskFile, "0002a00000002f");
  EXPECT_EQ(buffer[512], 0x01);

  // The whole log into a file.
  const std::string strFile = host.Folder() + "/events.bin";
  EXPECT_EQ(GetErrorEventLog(pDrive.get(), strFile.c_str()), QPX_STATUS_SUCCESS);
  std::ifstream in(strFile, std::ios::binary);
  const std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.size(), 1024u);
}

TEST(FirmwareEventLog, RefusedAndMissing) {
  {
    simtest::SimHost host(sim_sata::HostJson(kEventLog, "Bellwin_WK480RK590SSD1"));
    auto pDrive = sim_sata::Record(UNSUPPORTED_MODEL);
    int nSize = 0;
    EXPECT_EQ(QPXGetFirmwareLog(pDrive.get(), &nSize, nullptr), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  }
  {
    // No A0h in the directory: 20 before any buffer check.
    simtest::SimHost host(sim_sata::HostJson());
    auto pDrive = sim_sata::Record();
    int nSize = 0;
    EXPECT_EQ(QPXGetFirmwareLog(pDrive.get(), &nSize, nullptr), QPX_STATUS_PAGE_NOT_FOUND);
    EXPECT_EQ(nSize, 0);
    EXPECT_EQ(QPXGetFirmwareLog(nullptr, &nSize, nullptr), QPX_STATUS_INVALID_PARAMETER);
  }
}

// Features and command registers of the vendor-unique commands sent.
std::string VendorSequence(const simtest::SimHost& host) {
  std::string out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) out += r.strTaskFile.substr(0, 2) + "/" + r.strTaskFile.substr(12) + " ";
  return out;
}

TEST(FirmwareEventLog, ShipPreparationLocksOnEveryPath) {
  const struct {
    const char* strFamily;
    DRIVE_MODEL eModel;
    const char* strFaults;
    QPX_STATUS eStatus;
    const char* strSequence;
  } cases[] = {
      {"H820DC", H820DC, "", QPX_STATUS_SUCCESS, "55/fd 29/fc aa/fd "},
      // A failed preparation is locked again.
      {"H820DC", H820DC, R"(, "faults": {"fail": [{"ata_opcode": "0xFC", "sub": "0x29"}]})",
       QPX_STATUS_ATA_ERROR_CMD_ABORTED, "55/fd 29/fc aa/fd "},
      // The no-guard models take it without unlock and lock.
      {"S6N31", S6N31, "", QPX_STATUS_SUCCESS, "29/fc "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strFamily + std::string(c.strFaults));
    simtest::SimHost host(
        sim_sata::HostJson(std::string(R"(, "vu": {"model": ")") + c.strFamily + "\"}" + c.strFaults));
    auto pDrive = sim_sata::Record(c.eModel);
    host.ClearTrace();
    EXPECT_EQ(ShipDrivePrep(pDrive.get()), c.eStatus);
    EXPECT_EQ(VendorSequence(host), c.strSequence);
  }
}

}  // namespace
