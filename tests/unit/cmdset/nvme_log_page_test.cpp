// NVMe Get Log Page read in pieces: the dwords of every command (NUMDL in
// CDW10 bits 31:16, the byte offset in CDW12/CDW13) as the simulated
// controller received them, and the data the buffer holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset_test_host.h"

using cmdset_test::Cdw;
using cmdset_test::HostJson;
using cmdset_test::Nvme;

namespace {

// The simulated controller's raw log n: byte i is (n + i) mod 256.
uint8_t RawLogByte(uint8_t ucLog, uint64_t ullOffset) { return static_cast<uint8_t>(ucLog + ullOffset); }

// Its telemetry log: a header block, then data blocks holding their number
// in bytes 0-1, the generation number in byte 2 and (block + i) mod 256.
uint8_t TelemetryByte(uint64_t ullOffset, uint8_t ucGeneration) {
  const uint64_t block = ullOffset / 512, i = ullOffset % 512;
  if (i == 0) return static_cast<uint8_t>(block);
  if (i == 1) return static_cast<uint8_t>(block >> 8);
  if (i == 2) return ucGeneration;
  return static_cast<uint8_t>(block + i);
}

struct Case {
  const char* strName;
  DRIVE_MODEL eModel;
  uint8_t ucMdts;          // in the record and in the simulated controller
  const char* strSimExtra;
  uint8_t ucLog;
  int nSize;
  unsigned uiOffset;
  size_t nCommands;
  uint32_t uiFirstCdw10;
  uint32_t uiPieceDwords;  // of every piece but the last
};

TEST(NvmeLogPage, Pieces) {
  const Case cases[] = {
      {"one command", P4J30ECO, 5, "", 0xC0, 512, 0, 1, 0x007F00C0, 128},
      // MDTS 1: 8 KiB per command; the running offset goes into CDW12.
      {"MDTS pieces", P4J30ECO, 1, "", 0xC0, 20480, 0, 3, 0x07FF00C0, 2048},
      // A drive outside the wide length set takes a 12-bit dword count, so a
      // piece is at most 4,096 dwords even without MDTS.
      {"narrow drive", P4J30ECO, 0, R"(, "log_numd_bits": 12)", 0x07, 1048576, 512, 64, 0x0FFF0007, 4096},
      {"wide drive", P3H10, 0, "", 0x07, 1048576, 512, 16, 0x3FFF0007, 16384},
      // Log C1h of PRYLE is read as D1h.
      {"renamed log", PRYLE, 5, "", 0xC1, 512, 0, 1, 0x007F00D1, 128},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(std::string(R"(, "mdts": )") + std::to_string(c.ucMdts) + c.strSimExtra));
    auto pDrive = Nvme(c.eModel, c.ucMdts);
    std::vector<uint8_t> buffer(c.nSize, 0xEE);
    ASSERT_EQ(NVMEGetLogPage(pDrive.get(), c.ucLog, buffer.data(), c.nSize, c.uiOffset, 0), QPX_STATUS_SUCCESS)
        << c.strName;
    auto trace = host.Trace("nvme");
    ASSERT_EQ(trace.size(), c.nCommands) << c.strName;
    EXPECT_EQ(Cdw(trace[0], 10), c.uiFirstCdw10) << c.strName;
    uint64_t ullNext = c.uiOffset;
    for (size_t i = 0; i < trace.size(); ++i) {
      const uint32_t uiDwords = (Cdw(trace[i], 10) >> 16) + 1;
      EXPECT_EQ(trace[i].nOpcode, 0x02);
      EXPECT_EQ(Cdw(trace[i], 1), 0xFFFFFFFFu);                                   // NSID
      EXPECT_EQ(Cdw(trace[i], 10) & 0x100, 0u) << c.strName << " piece " << i;    // no telemetry create
      EXPECT_EQ(uint64_t(Cdw(trace[i], 13)) << 32 | Cdw(trace[i], 12), ullNext) << c.strName << " piece " << i;
      EXPECT_EQ(trace[i].ullLength, uiDwords * 4u);
      if (i + 1 < trace.size()) {
        EXPECT_EQ(uiDwords, c.uiPieceDwords) << c.strName;
      }
      ullNext += uiDwords * 4u;
    }
    EXPECT_EQ(ullNext, c.uiOffset + static_cast<uint64_t>(c.nSize)) << c.strName;
    // Every byte read once, in place: the buffer starts with the byte at the
    // starting offset.
    const uint8_t ucSimLog = static_cast<uint8_t>(Cdw(trace[0], 10) & 0xFF);
    for (int i = 0; i < c.nSize; ++i) {
      const uint8_t expected = ucSimLog == 0x07 ? TelemetryByte(c.uiOffset + i, 0) : RawLogByte(ucSimLog, i);
      ASSERT_EQ(buffer[i], expected) << c.strName << " byte " << i;
    }
  }
}

TEST(NvmeLogPage, TelemetryIsOneSnapshot) {
  // 64 KiB of the host-initiated telemetry log from its start, 8 KiB per
  // command: only the first command asks for new data (CDW10 bit 8), so all
  // blocks carry the one new generation number.
  simtest::SimHost host(HostJson(R"(, "mdts": 1)"));
  auto pDrive = Nvme(P3H10, 1);
  std::vector<uint8_t> buffer(65536);
  ASSERT_EQ(NVMEGetLogPage(pDrive.get(), 0x07, buffer.data(), 65536, 0, 0), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 8u);
  EXPECT_EQ(Cdw(trace[0], 10), 0x07FF0107u);
  for (size_t i = 1; i < trace.size(); ++i) EXPECT_EQ(Cdw(trace[i], 10), 0x07FF0007u) << "piece " << i;
  EXPECT_EQ(buffer[381], 1);  // header: host-initiated data generation number
  for (size_t block = 1; block < 128; ++block) ASSERT_EQ(buffer[block * 512 + 2], 1) << "block " << block;
}

TEST(NvmeLogPage, LengthsSentOrRefused) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme();
  uint8_t buffer[512];
  EXPECT_EQ(NVMEGetLogPage(pDrive.get(), 0x02, buffer, 0, 0, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(NVMEGetLogPage(pDrive.get(), 0x02, buffer, 3, 0, 0), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(NVMEGetLogPage(pDrive.get(), 0x02, buffer, 510, 0, 0), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace("nvme").empty());
  // The persistent event log's context field: 1 sets bit 8, 2 sets bit 9.
  NVMEGetLogPage(pDrive.get(), 0x0D, buffer, 512, 0, 1);
  NVMEGetLogPage(pDrive.get(), 0x0D, buffer, 512, 0, 2);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(Cdw(trace[0], 10), 0x007F010Du);
  EXPECT_EQ(Cdw(trace[1], 10), 0x007F020Du);
}

TEST(NvmeLogPage, OneCommandReads) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme();
  std::vector<uint8_t> buffer(4096);
  ASSERT_EQ(BasicGetLogPageNVME(pDrive.get(), 0xC0, buffer.data(), 4096, 8192), QPX_STATUS_SUCCESS);
  EXPECT_EQ(buffer[0], RawLogByte(0xC0, 8192));
  ASSERT_EQ(NVMEZnsChangedZoneListPage(pDrive.get(), 1, 0xC0, buffer.data(), 4096, true), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(Cdw(trace[0], 10), 0x03FF00C0u);
  EXPECT_EQ(Cdw(trace[0], 12), 8192u);
  EXPECT_EQ(Cdw(trace[1], 1), 1u);               // NSID
  EXPECT_EQ(Cdw(trace[1], 10), 0x03FF80C0u);     // RAE bit 15
  EXPECT_EQ(Cdw(trace[1], 11), 0u);              // NUMDU
  EXPECT_EQ(BasicGetLogPageNVME(pDrive.get(), 0xC0, buffer.data(), 0, 0), QPX_STATUS_INVALID_PARAMETER);
}

}  // namespace
