// The SATA log read of the public drive API against a simulated drive: the
// page checks, the size answer, the two directories, the read itself and
// SMART enabled only for the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/qpx_api.h"
#include "transport/ata_passthrough.h"
#include "unit/drive/sim_sata_fixture.h"

namespace {

// Logs of the drive entry: 06h and B0h one page (SMART only), 03h three
// pages and 07h two pages (general-purpose only). Without a blob the
// simulator fills byte i of page p of log a with (a + 3p + i) mod 256 and
// puts p in bytes 0-1.
const char kLogs[] = R"(, "logs": {"0x06": {"pages": 1, "gpl": false}, "0xB0": {"pages": 1, "gpl": false},
                                    "0x03": {"pages": 3, "smart": false}, "0x07": {"pages": 2, "smart": false}})";

// The features registers of the SMART commands (B0h) the drive received.
std::vector<std::string> SmartFeatures(const simtest::SimHost& host) {
  std::vector<std::string> out;
  for (const sim::TRACE_RECORD& r : sim_sata::AtaCommands(host, "b0")) out.push_back(r.strTaskFile.substr(0, 2));
  return out;
}

TEST(QPXGetSATASMARTLog, RefusedBeforeAnyCommand) {
  simtest::SimHost host(sim_sata::HostJson(kLogs));
  auto pDrive = sim_sata::Record();
  auto pNvme = drive_fixture::NewDrive(NVME, P4G10ECO);
  int nSize = 512;
  unsigned char aBuffer[512];
  struct {
    PDRIVE_INFO pDrive;
    int nPage;
    int* pnSize;
    QPX_STATUS eStatus;
  } cases[] = {
      {nullptr, 0x06, &nSize, QPX_STATUS_INVALID_PARAMETER},
      {pDrive.get(), 0x06, nullptr, QPX_STATUS_INVALID_PARAMETER},
      {pDrive.get(), 256, &nSize, QPX_STATUS_INVALID_PARAMETER},
      {pDrive.get(), -1, &nSize, QPX_STATUS_INVALID_PARAMETER},
      {pNvme.get(), 0x06, &nSize, QPX_STATUS_COMMAND_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QPXGetSATASMARTLog(c.pDrive, c.nPage, c.pnSize, aBuffer), c.eStatus) << c.nPage;
  }
  EXPECT_TRUE(host.Trace("ata").empty());
}

TEST(QPXGetSATASMARTLog, PagesOutsideTheListAndOfTheRK130) {
  struct {
    const char* strModel;  // the model number decides the model the validity check finds
    int nPage;
    QPX_STATUS eStatus;
  } cases[] = {
      {"Quvera DRIVE TEST", 0x04, QPX_STATUS_INVALID_PARAMETER},
      {"Quvera DRIVE TEST", 0xA1, QPX_STATUS_INVALID_PARAMETER},
      {"Bellwin WK120RK130SSD1", 0x02, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"Bellwin WK120RK130SSD1", 0x03, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {"Bellwin WK120RK130SSD1", 0x06, QPX_STATUS_SUCCESS},
      {"Quvera DRIVE TEST", 0x02, QPX_STATUS_PAGE_NOT_FOUND},  // allowed, but the drive has no such log
  };
  for (const auto& c : cases) {
    simtest::SimHost host(sim_sata::HostJson(kLogs, c.strModel));
    // A record not yet filled: the validity check takes the model from the
    // drive's identify data.
    auto pDrive = sim_sata::Record(UNSUPPORTED_MODEL);
    int nSize = 512;
    unsigned char aBuffer[512] = {};
    EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), c.nPage, &nSize, aBuffer), c.eStatus) << c.strModel << " " << c.nPage;
  }
}

TEST(QPXGetSATASMARTLog, InvalidDriveIsRefused) {
  simtest::SimHost host(sim_sata::HostJson(R"(, "faults": {"vanished": true})"));
  auto pDrive = sim_sata::Record();
  int nSize = 512;
  unsigned char aBuffer[512];
  EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0x06, &nSize, aBuffer), QPX_STATUS_DRIVE_NOT_FOUND);  // no device file
  EXPECT_TRUE(sim_sata::AtaCommands(host, "b0").empty());
}

TEST(QPXGetSATASMARTLog, SizeAnswer) {
  struct {
    int nPage;
    int nSize;
    int nExpectedSize;  // pages x 512
  } cases[] = {
      {0x03, 0, 1536},     // three pages, from the general-purpose directory
      {0x07, 512, 1024},   // a buffer smaller than the log
      {0xB0, 0, 512},      // one page, from the SMART directory
  };
  for (const auto& c : cases) {
    simtest::SimHost host(sim_sata::HostJson(kLogs));
    auto pDrive = sim_sata::Record();
    int nSize = c.nSize;
    unsigned char aBuffer[512] = {};
    EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), c.nPage, &nSize, aBuffer), QPX_STATUS_INSUFFICIENT_MEMORY) << c.nPage;
    EXPECT_EQ(nSize, c.nExpectedSize) << c.nPage;
    // Only the directory was read.
    EXPECT_TRUE(sim_sata::AtaCommands(host, "2f").size() + SmartFeatures(host).size() == 1u) << c.nPage;
  }
}

// A directory may list more pages than a log can have: the size answer and
// the read stop at the log's size (02h 51 pages, 03h 16,383, 06h 1,
// 07h 3,449); the device internal status logs keep the directory's count.
TEST(QPXGetSATASMARTLog, PageCountsPastTheLogsSizeAreCapped) {
  const char kHuge[] = R"(, "logs": {"0x02": {"pages": 200, "gpl": false}, "0x06": {"pages": 3, "gpl": false},
                                    "0x03": {"pages": 65535, "smart": false}, "0x07": {"pages": 65535, "smart": false},
                                    "0x24": {"pages": 65535, "smart": false}})";
  simtest::SimHost host(sim_sata::HostJson(kHuge));
  auto pDrive = sim_sata::Record();
  const struct {
    int nPage;
    int nPages;
  } cases[] = {{0x02, 51}, {0x03, 16383}, {0x06, 1}, {0x07, 3449}, {0x24, 65535}};
  for (const auto& c : cases) {
    int nSize = 0;
    EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), c.nPage, &nSize, nullptr), QPX_STATUS_INSUFFICIENT_MEMORY) << c.nPage;
    EXPECT_EQ(nSize, c.nPages * 512) << c.nPage;
  }
  host.ClearTrace();
  std::vector<unsigned char> buffer(51 * 512, 0xEE);
  int nSize = static_cast<int>(buffer.size());
  ASSERT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0x02, &nSize, buffer.data()), QPX_STATUS_SUCCESS);
  // SMART READ LOG (features D5h) of log 02h with the count 51 (33h).
  std::vector<std::string> reads;
  for (const sim::TRACE_RECORD& r : sim_sata::AtaCommands(host, "b0"))
    if (r.strTaskFile.compare(0, 2, "d5") == 0) reads.push_back(r.strTaskFile.substr(0, 6));
  EXPECT_EQ(reads, (std::vector<std::string>{"d50100", "d53302"}));  // the directory, then the log
}

TEST(QPXGetSATASMARTLog, NullBufferOfTheRightSize) {
  simtest::SimHost host(sim_sata::HostJson(kLogs));
  auto pDrive = sim_sata::Record();
  int nSize = 512;
  EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0x06, &nSize, nullptr), QPX_STATUS_INSUFFICIENT_RESOURCES);
}

TEST(QPXGetSATASMARTLog, ReadsTheWholeLog) {
  simtest::SimHost host(sim_sata::HostJson(kLogs));
  auto pDrive = sim_sata::Record();
  std::vector<unsigned char> buffer(1024, 0xEE);
  int nSize = static_cast<int>(buffer.size());
  ASSERT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0x07, &nSize, buffer.data()), QPX_STATUS_SUCCESS);
  // READ LOG EXT (2Fh) of the directory, then of log 07h: count 2, LBA low 07h.
  auto reads = sim_sata::AtaCommands(host, "2f");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].strTaskFile, "0001000000002f");
  EXPECT_EQ(reads[1].strTaskFile, "0002070000002f");
  EXPECT_EQ(buffer[512], 0x01);  // page 1, bytes 0-1: its page number
  EXPECT_EQ(buffer[513], 0x00);
  EXPECT_EQ(buffer[514], 0x0C);  // 07h + 3 x 1 + 2
  EXPECT_EQ(buffer[2], 0x09);    // page 0: 07h + 2

  // A SMART log through SMART READ LOG, with a buffer larger than the log.
  std::vector<unsigned char> smartBuffer(2048, 0xEE);
  nSize = static_cast<int>(smartBuffer.size());
  ASSERT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0x06, &nSize, smartBuffer.data()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(smartBuffer[2], 0x08);      // 06h + 2
  EXPECT_EQ(smartBuffer[512], 0xEE);    // beyond the log's one page: untouched
}

TEST(QPXGetSATASMARTLog, DirectoryListingNoPagesIsAskedTwice) {
  simtest::SimHost host(sim_sata::HostJson(kLogs));
  auto pDrive = sim_sata::Record();
  int nSize = 512;
  unsigned char aBuffer[512];
  EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0x30, &nSize, aBuffer), QPX_STATUS_PAGE_NOT_FOUND);
  EXPECT_EQ(SmartFeatures(host), (std::vector<std::string>{"d5", "d5"}));
}

TEST(QPXGetSATASMARTLog, SmartEnabledOnlyForTheCall) {
  struct {
    int nPage;
    int nSize;
    QPX_STATUS eStatus;
    std::vector<std::string> features;  // of the SMART commands, in order
  } cases[] = {
      // enable, directory, log, disable
      {0xB0, 512, QPX_STATUS_SUCCESS, {"d8", "d5", "d5", "d9"}},
      // a size answer from the general-purpose directory: enable, disable
      {0x03, 0, QPX_STATUS_INSUFFICIENT_MEMORY, {"d8", "d9"}},
  };
  for (const auto& c : cases) {
    simtest::SimHost host(sim_sata::HostJson(std::string(kLogs) + R"(, "features": {"smart_enabled": false})"));
    auto pDrive = sim_sata::Record(UNKNOWN_QUVERA_MODEL, false);
    int nSize = c.nSize;
    unsigned char aBuffer[512];
    EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), c.nPage, &nSize, aBuffer), c.eStatus) << c.nPage;
    EXPECT_EQ(SmartFeatures(host), c.features) << c.nPage;
    EXPECT_FALSE(pDrive->SataDriveInfo.bSMARTEnabled);
  }
}

TEST(QPXGetSATASMARTLog, FailedEnableIsReturned) {
  simtest::SimHost host(sim_sata::HostJson(
      std::string(kLogs) +
      R"(, "features": {"smart_enabled": false}, "faults": {"fail": [{"ata_opcode": "0xB0", "sub": "0xD8"}]})"));
  auto pDrive = sim_sata::Record(UNKNOWN_QUVERA_MODEL, false);
  int nSize = 512;
  unsigned char aBuffer[512];
  EXPECT_EQ(QPXGetSATASMARTLog(pDrive.get(), 0xB0, &nSize, aBuffer), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_EQ(SmartFeatures(host), (std::vector<std::string>{"d8"}));
}

TEST(QPXSendATACommand, GuardsThenSends) {
  simtest::SimHost host(sim_sata::HostJson());
  auto pDrive = sim_sata::Record();
  auto pNvme = drive_fixture::NewDrive(NVME, P4G10ECO);
  ATA_TASKFILE tf = {};
  tf.input.ucSectorCount = 1;
  tf.input.ucCommand = 0xEC;
  unsigned char aBuffer[512];
  int nSize = 512;
  int nZero = 0;
  struct {
    PDRIVE_INFO pDrive;
    int nDirection;
    unsigned char* pBuffer;
    int* pnSize;
    QPX_STATUS eStatus;
  } cases[] = {
      {nullptr, ATA_DATA_IN, aBuffer, &nSize, QPX_STATUS_INVALID_PARAMETER},
      {pDrive.get(), 3, aBuffer, &nSize, QPX_STATUS_INVALID_PARAMETER},
      {pNvme.get(), ATA_DATA_IN, aBuffer, &nSize, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {pDrive.get(), ATA_NO_DATA, nullptr, &nSize, QPX_STATUS_INVALID_PARAMETER},
      {pDrive.get(), ATA_DATA_IN, aBuffer, &nZero, QPX_STATUS_INVALID_PARAMETER},
      {pDrive.get(), ATA_DATA_IN, nullptr, &nSize, QPX_STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QPXSendATACommand(c.pDrive, static_cast<ATA_DATA_TRANSFER>(c.nDirection), &tf, nullptr, c.pBuffer,
                                c.pnSize, 5),
              c.eStatus)
        << c.nDirection;
  }
  EXPECT_TRUE(host.Trace("ata").empty());
  ASSERT_EQ(QPXSendATACommand(pDrive.get(), ATA_DATA_IN, &tf, nullptr, aBuffer, &nSize, 5), QPX_STATUS_SUCCESS);
  // Words 27-46: the model number, two characters a word, the first in the high byte.
  EXPECT_EQ(aBuffer[54], 'u');
  EXPECT_EQ(aBuffer[55], 'Q');
  EXPECT_EQ(host.Trace("ata").size(), 1u);
}

}  // namespace
