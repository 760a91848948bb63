// ATA identify, SMART and log commands against a simulated SATA drive: the
// registers that go out (from the ATA PASS-THROUGH(16) CDB in the trace:
// count byte 6, LBA low 8, LBA mid 10, LBA 31:24 byte 7, LBA 39:32 byte 9),
// the checksum rule, the chunking of READ LOG EXT and the SMART state
// restored after a log read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_drive_check.h"
#include "record/ata_layouts.h"
#include "cmdset/ata_logs.h"
#include "cmdset_test_host.h"
#include "transport/read_memo.h"
#include "sim/json_util.h"

using cmdset_test::Byte;
using cmdset_test::HostJson;
using cmdset_test::Sata;

namespace {

TEST(AtaIdentify, ChecksumAndAbort) {
  struct Case {
    const char* strFaults;
    int nStatus;
  } cases[] = {
      {"", QPX_STATUS_SUCCESS},
      {R"(, "faults": {"bad_identify_checksum": true})", QPX_STATUS_CHECKSUM_ERROR},
      // Word 255 without the A5h signature carries no checksum to judge.
      {R"(, "faults": {"no_integrity_word": true, "bad_identify_checksum": true})", QPX_STATUS_SUCCESS},
      // Aborted with no data: the empty buffer is not accepted.
      {R"(, "faults": {"fail": [{"ata_opcode": "0xEC", "error": "0x04", "status": "0x51"}]})",
       QPX_STATUS_ATA_ERROR_CMD_ABORTED},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson("", c.strFaults));
    auto pDrive = Sata();
    unsigned short ausIdentify[256];
    EXPECT_EQ(GetIdentifyDeviceData(pDrive.get(), ausIdentify), c.nStatus) << c.strFaults;
    auto trace = host.Trace("ata");
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].strTaskFile, "000100000000ec");  // count 1, command ECh
  }
}

// Within a memo scope a read that was answered is not sent again, until a
// command that changes the drive (SMART DISABLE here) drops what was kept.
TEST(AtaReadMemo, KeepsAnsweredReadsUntilTheDriveChanges) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sata();
  unsigned short ausIdentify[256];
  unsigned char aucSmart[512];
  {
    const READ_MEMO_SCOPE reads;
    ASSERT_EQ(GetIdentifyDeviceData(pDrive.get(), ausIdentify), QPX_STATUS_SUCCESS);
    ASSERT_EQ(GetIdentifyDeviceData(pDrive.get(), ausIdentify), QPX_STATUS_SUCCESS);
    ASSERT_EQ(AtaSMARTReadData(pDrive.get(), aucSmart), QPX_STATUS_SUCCESS);
    ASSERT_EQ(AtaSMARTReadData(pDrive.get(), aucSmart), QPX_STATUS_SUCCESS);
    EXPECT_EQ(host.Trace("ata").size(), 2u);
    EXPECT_NE(ausIdentify[27], 0);  // the kept data, not a cleared buffer
    ASSERT_EQ(ManageSmartValue(pDrive.get(), false), QPX_STATUS_SUCCESS);
    ASSERT_EQ(ManageSmartValue(pDrive.get(), true), QPX_STATUS_SUCCESS);
    ASSERT_EQ(GetIdentifyDeviceData(pDrive.get(), ausIdentify), QPX_STATUS_SUCCESS);
    EXPECT_EQ(host.Trace("ata").size(), 5u);  // IDENTIFY goes out again
  }
  host.ClearTrace();
  ASSERT_EQ(GetIdentifyDeviceData(pDrive.get(), ausIdentify), QPX_STATUS_SUCCESS);  // no scope: sent
  EXPECT_EQ(host.Trace("ata").size(), 1u);
}

// A drive that answers "not ready" instead of running the command is busy;
// a data-in command that moved nothing has not answered.
TEST(AtaPassThrough, NotReadyIsBusyAndNoDataIsNoAnswer) {
  {
    simtest::SimHost host(HostJson("", R"(, "faults": {"busy": true})"));
    auto pDrive = Sata();
    unsigned short ausIdentify[256];
    EXPECT_EQ(GetIdentifyDeviceData(pDrive.get(), ausIdentify), QPX_STATUS_DRIVE_IS_BUSY);
  }
  {
    simtest::SimHost host(HostJson("", R"(, "faults": {"fail": [{"ata_opcode": "0xB0", "error": 0, "status": "0x50"}]})"));
    auto pDrive = Sata();
    unsigned char aucSmart[512];
    EXPECT_EQ(AtaSMARTReadData(pDrive.get(), aucSmart), QPX_STATUS_IO_ERROR);
  }
}

TEST(AtaSmart, ReadDataAndThresholds) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sata();
  ATA_SMART_DATA data;
  ASSERT_EQ(AtaSMARTReadData(pDrive.get(), reinterpret_cast<unsigned char*>(&data)), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 1u);
  // Features D0h, count 1, LBA mid 4Fh, high C2h, device A0h, command B0h.
  EXPECT_EQ(trace[0].strTaskFile, "d001004fc2a0b0");
  const unsigned char* pRaw = reinterpret_cast<const unsigned char*>(&data);
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i) sum += pRaw[i];
  EXPECT_EQ(sum % 256, 0u);
  // Attribute 09h (power-on hours) is the second entry: id at byte 14, raw
  // value (48 bits, little-endian) at bytes 19-24.
  EXPECT_EQ(pRaw[14], 0x09);
  EXPECT_EQ(int{data.aAttributes[1].nDataValue[0]}, 1234);
  EXPECT_EQ(int{data.aAttributes[2].ucAttributeId}, 0x0C);
  EXPECT_EQ(int{data.aAttributes[2].nDataValue[0]}, 56);
  // Extended polling time of 300 minutes: byte 373 is FFh and bytes 375-376
  // hold 300 little-endian (2Ch, 01h).
  EXPECT_EQ(pRaw[373], 0xFF);
  EXPECT_EQ(pRaw[375], 0x2C);
  EXPECT_EQ(pRaw[376], 0x01);
  EXPECT_EQ(int{data.sSmartData.ucExtendedSelfTestTime}, 0xFF);
  EXPECT_EQ(int{data.sSmartData.usExtendedSelfTestTime}, 300);

  ATA_SMART_THRESHOLDS thresholds;
  ASSERT_EQ(AtaSMARTReadThresholds(pDrive.get(), reinterpret_cast<unsigned char*>(&thresholds)),
            QPX_STATUS_SUCCESS);
  EXPECT_EQ(int{thresholds.aThresholds[0].ucAttributeId}, 0x05);
  EXPECT_EQ(int{thresholds.aThresholds[0].ucThreshold}, 10);
}

TEST(AtaSmart, RefusedReads) {
  // SMART disabled in the record: nothing is sent.
  {
    simtest::SimHost host(HostJson());
    auto pDrive = Sata();
    pDrive->SataDriveInfo.bSMARTEnabled = false;
    unsigned char buffer[512];
    EXPECT_EQ(AtaSMARTReadData(pDrive.get(), buffer), QPX_STATUS_COMMAND_NOT_SUPPORTED);
    EXPECT_EQ(AtaSMARTReadThresholds(pDrive.get(), buffer), QPX_STATUS_COMMAND_NOT_SUPPORTED);
    EXPECT_TRUE(host.Trace("ata").empty());
  }
  // A sector whose bytes do not sum to zero.
  {
    simtest::SimHost host(HostJson("", R"(, "faults": {"bad_smart_checksum": true})"));
    auto pDrive = Sata();
    unsigned char buffer[512];
    EXPECT_EQ(AtaSMARTReadData(pDrive.get(), buffer), QPX_STATUS_CHECKSUM_ERROR);
    EXPECT_EQ(AtaSMARTReadThresholds(pDrive.get(), buffer), QPX_STATUS_CHECKSUM_ERROR);
  }
}

TEST(AtaLogs, ReadLogExtChunks) {
  struct Case {
    DRIVE_MODEL eModel;
    unsigned char ucLog;
    unsigned short usPages;
    std::vector<unsigned> auCounts;
  } cases[] = {
      {S6N30PRO, 0xA1, 2, {2}},
      {S6N30PRO, 0xE1, 255, {255}},            // log E1h: up to 255 pages at once
      {S6N30PRO, 0xE1, 300, {255, 45}},
      {H840, 0xE1, 300, {48, 48, 48, 48, 48, 48, 12}},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson());
    auto pDrive = Sata(c.eModel);
    std::vector<unsigned short> log(c.usPages * 256u, 0xEEEE);
    ASSERT_EQ(ReadLogPageEx(pDrive.get(), c.ucLog, c.usPages, log.data(), 0), QPX_STATUS_SUCCESS);
    auto trace = host.Trace("ata");
    ASSERT_EQ(trace.size(), c.auCounts.size()) << c.eModel << " log " << int(c.ucLog);
    unsigned uiPage = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
      EXPECT_EQ(Byte(trace[i], 14), 0x2Fu);                 // READ LOG EXT
      EXPECT_EQ(Byte(trace[i], 6), c.auCounts[i]);          // count 7:0
      EXPECT_EQ(Byte(trace[i], 8), c.ucLog);                // log address
      EXPECT_EQ(Byte(trace[i], 10), uiPage & 0xFF);         // page 7:0 in LBA 15:8
      EXPECT_EQ(Byte(trace[i], 9), uiPage >> 8);            // page 15:8 in LBA 39:32
      EXPECT_EQ(trace[i].ullLength, c.auCounts[i] * 512u);
      uiPage += c.auCounts[i];
    }
    // Every page arrived at its place: the simulated log begins each page
    // with its number.
    for (unsigned p = 0; p < c.usPages; ++p) ASSERT_EQ(log[p * 256], p) << "page " << p;
  }
}

TEST(AtaLogs, ReadLogExtPageOffsets) {
  // 300 pages at 128 per command: 128, 128, 44 at pages 0, 128, 256; page
  // 256 puts 1 into LBA 39:32, or into LBA 31:24 with the work-around.
  for (int nWorkAround : {0, 1}) {
    simtest::SimHost host(HostJson());
    auto pDrive = Sata(S6N30PRO);
    std::vector<unsigned short> log(300 * 256);
    ReadLogPageEx(pDrive.get(), 0xC4, 300, log.data(), nWorkAround);
    auto trace = host.Trace("ata");
    ASSERT_EQ(trace.size(), 3u);
    const unsigned auCounts[] = {128, 128, 44}, auPageLow[] = {0, 128, 0};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Byte(trace[i], 6), auCounts[i]);
      EXPECT_EQ(Byte(trace[i], 10), auPageLow[i]);
    }
    EXPECT_EQ(Byte(trace[2], 9), nWorkAround ? 0u : 1u);
    EXPECT_EQ(Byte(trace[2], 7), nWorkAround ? 1u : 0u);
  }
}

TEST(AtaLogs, ReadLogExtRefusals) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sata();
  std::vector<unsigned short> log(256);
  EXPECT_EQ(ReadLogPageEx(pDrive.get(), 0xA1, 0, log.data(), 0), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace("ata").empty());
  // A log the drive does not have is aborted.
  EXPECT_EQ(ReadLogPageEx(pDrive.get(), 0xC7, 1, log.data(), 0), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
}

bool SimSmartEnabled() {
  sim::DRIVE_REF ref;
  if (!sim::FindDriveById("sata0", &ref)) return true;
  return sim::JsonFlag(sim::JsonItem(ref.pEntry, "features"), "smart_enabled", true);
}

TEST(AtaLogs, RawUnifiedLogRestoresSmart) {
  simtest::SimHost host(HostJson("", R"(, "features": {"smart_enabled": false})"));
  auto pDrive = Sata();
  pDrive->SataDriveInfo.bSMARTEnabled = false;
  int nSize = 0;
  EXPECT_EQ(GetRawUnifiedSMARTLog(pDrive.get(), &nSize, nullptr), QPX_STATUS_INSUFFICIENT_MEMORY);
  EXPECT_EQ(nSize, 1024);  // log A1h has 2 pages
  host.ClearTrace();
  std::vector<unsigned char> buffer(nSize);
  ASSERT_EQ(GetRawUnifiedSMARTLog(pDrive.get(), &nSize, buffer.data()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(buffer[512], 1);  // page 1 begins with its number
  // Directory, SMART ENABLE, the log, SMART DISABLE.
  auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[1].strTaskFile, "d800004fc2a0b0");
  EXPECT_EQ(Byte(trace[2], 8), 0xA1u);
  EXPECT_EQ(trace[3].strTaskFile, "d900004fc2a0b0");
  EXPECT_FALSE(pDrive->SataDriveInfo.bSMARTEnabled);
  EXPECT_FALSE(SimSmartEnabled());
}

TEST(AtaSmart, ManageSmartAcceptsTheStateTheDriveHas) {
  // A drive with SMART disabled aborts SMART DISABLE; identify word 85 shows
  // the wanted state, so the call succeeds.
  simtest::SimHost host(HostJson("", R"(, "features": {"smart_enabled": false})"));
  auto pDrive = Sata();
  EXPECT_EQ(ManageSmartValue(pDrive.get(), false), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(pDrive->SataDriveInfo.bSMARTEnabled);
  EXPECT_EQ(ManageSmartValue(pDrive.get(), true), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(SimSmartEnabled());
}

TEST(AtaDriveCheck, RecordRoundTrip) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sata();
  char strDate[DRIVE_CHECK_DATE_TEXT_SIZE];
  bool bPassed = false;
  EXPECT_EQ(ReadDriveCheckResult(pDrive.get(), strDate, &bPassed), 149);  // no record yet
  EXPECT_STREQ(strDate, "");
  ASSERT_EQ(WriteDriveCheckResult(pDrive.get(), true), QPX_STATUS_SUCCESS);
  ASSERT_EQ(ReadDriveCheckResult(pDrive.get(), strDate, &bPassed), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(bPassed);
  EXPECT_EQ(strlen(strDate), 24u);  // "Www Mmm dd hh:mm:ss yyyy"
  auto trace = host.Trace("ata");
  // SMART WRITE LOG to 99h, then READ LOG EXT of 99h.
  EXPECT_EQ(trace[1].strTaskFile, "d601994fc2a0b0");
  EXPECT_EQ(Byte(trace.back(), 8), 0x99u);
}

TEST(AtaTaskFile, Lba48RoundTrip) {
  ATA_TASKFILE current = {}, previous = {};
  SetLBAInTaskFile(&current, &previous, 0x0000A1B2C3D4E5F6ull);
  EXPECT_EQ(current.input.ucSectorNumber, 0xF6);
  EXPECT_EQ(current.input.ucCylinderLow, 0xE5);
  EXPECT_EQ(current.input.ucCylinderHigh, 0xD4);
  EXPECT_EQ(previous.input.ucSectorNumber, 0xC3);
  EXPECT_EQ(previous.input.ucCylinderLow, 0xB2);
  EXPECT_EQ(previous.input.ucCylinderHigh, 0xA1);
  auto pDrive = Sata();
  GetLBAFromTaskFile(current, previous, pDrive.get());
  EXPECT_EQ(uint64_t{pDrive->SataDriveInfo.ullNativeMaxAddress}, 0xA1B2C3D4E5F6ull);
}

}  // namespace
