// SCSI commands to a simulated SAS drive: the command blocks that go out
// (written here from SPC and SBC), the decoding of VPD and capacity data, and
// the maximum-address change through the mode data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/scsi_commands.h"
#include "record/scsi_layouts.h"
#include "cmdset/scsi_max_address.h"
#include "cmdset_test_host.h"
#include "sim/json_util.h"

using cmdset_test::Cdb;
using cmdset_test::HostJson;
using cmdset_test::Sas;

namespace {

// Each row makes one call and compares the whole command block, the direction and the transfer
// length with what the simulated drive received. A new command needs only a new row, as long as it
// sends exactly one command.
TEST(ScsiCommands, CommandBlocks) {
  struct Case {
    const char* strName;
    std::function<int(PDRIVE_INFO, unsigned char*)> call;
    // Hex digits of the command block; spaces are allowed for grouping. For example, 120180001800
    // is opcode 12h, the VPD bit, page 80h and the big-endian length 0018h = 24. In the write
    // buffer row, mode 7 is followed by buffer id 0, the 3-byte offset 008000h and the 3-byte
    // length 001000h.
    const char* strCdb;
    const char* strDirection;
    // Length in bytes even where the command block counts other units: 512 for one block in read
    // 10, 1,024 for two blocks in write 10, and 512 for the single unit of the security-in row.
    uint64_t ullLength;
  } cases[] = {
      {"standard inquiry", [](PDRIVE_INFO d, unsigned char* b) { return GetInquiryData(d, 0, b, 136); },
       "120000008800", "in", 136},
      {"VPD page 80h", [](PDRIVE_INFO d, unsigned char* b) { return GetInquiryData(d, 0x80, b, 24); },
       "120180001800", "in", 24},
      {"read capacity 16", [](PDRIVE_INFO d, unsigned char* b) { return ReadCapacity16(d, b, 32); },
       "9e100000000000000000000000200000", "in", 32},
      {"read capacity 10", [](PDRIVE_INFO d, unsigned char* b) { return ReadCapacity10(d, b, 8); },
       "25000000000000000000", "in", 8},
      // LLBAA bit 4, page control 0, page 08h, allocation 24.
      {"mode sense", [](PDRIVE_INFO d, unsigned char* b) { return ModeSense10(d, true, false, 0, 0x08, 0, 24, b); },
       "5a100800000000001800", "in", 24},
      // PF bit 4, SP bit 0.
      {"mode select", [](PDRIVE_INFO d, unsigned char* b) { return ModeSelect10(d, true, true, 24, b); },
       "55110000000000001800", "out", 24},
      // Power condition 3 (standby) in byte 4 bits 7-4.
      {"start stop unit", [](PDRIVE_INFO d, unsigned char*) { return StartStopUnit(d, 3, 0, false, false); },
       "1b0000003000", "none", 0},
      // Page control 01b (cumulative) with page 2Fh.
      {"log sense", [](PDRIVE_INFO d, unsigned char* b) { return LogSense(d, 0x2F, 0, b, 16); },
       "4d006f00000000001000", "in", 16},
      // Self-test code 2 (background extended) in byte 1 bits 7-5.
      {"send diagnostic", [](PDRIVE_INFO d, unsigned char*) { return SendDiagnostics(d, 2); },
       "1d4000000000", "none", 0},
      {"request sense", [](PDRIVE_INFO d, unsigned char* b) { return RequestSense(d, b); },
       "03000000fc00", "in", 252},
      // FUA (08h), LBA 12345h, one block.
      {"read 10", [](PDRIVE_INFO d, unsigned char* b) { return Read10(d, nullptr, 0x12345, 1, b, 512); },
       "28080001234500000100", "in", 512},
      {"write 10", [](PDRIVE_INFO d, unsigned char* b) { return Write10(d, nullptr, 7, 2, b, 1024); },
       "2a080000000700000200", "out", 1024},
      // 512 bytes go as one 512-byte unit (INC_512 in byte 4 bit 7).
      {"security in, 512", [](PDRIVE_INFO d, unsigned char* b) { return SecurityProtocolIn(d, nullptr, 1, 0x0001, b, 512); },
       "a2010001800000000001 0000", "in", 512},
      {"security out, 100", [](PDRIVE_INFO d, unsigned char* b) { return SecurityProtocolOut(d, nullptr, 1, 0x0100, b, 100); },
       "b5010100000000000064 0000", "out", 100},
      // Service action 02h: block erase.
      {"sanitize", [](PDRIVE_INFO d, unsigned char*) { return SanitizeBlockEraseSAS(d); },
       "48020000000000000000", "none", 0},
      {"write buffer", [](PDRIVE_INFO d, unsigned char* b) { return WriteBufferMicrocode(d, 0x8000, b, 0x1000); },
       "3b070000800000100000", "out", 4096},
      {"DASK2 details", [](PDRIVE_INFO d, unsigned char* b) { return GetDask2Details(d, b, 4096); },
       "e6060000000000000000000000000000", "in", 4096},
      {"DASK2 info block", [](PDRIVE_INFO d, unsigned char* b) { return GetReadInfoBlockDask2(d, b, 528); },
       "0605494e464f00000000000000000000", "in", 528},
      {"DASK2 SMART", [](PDRIVE_INFO d, unsigned char* b) { return GetSMARTDask2(d, b, 512); },
       "06008901000000000000000000000000", "in", 512},
  };
  for (const Case& c : cases) {
    // A new host and record for every row, so that the trace holds that row's command alone.
    simtest::SimHost host(HostJson());
    auto pDrive = Sas();
    // Large enough for the longest transfers in the table, 4,096 bytes, and zeroed so that
    // outgoing data is defined.
    std::vector<unsigned char> buffer(4096, 0);
    // The status is ignored on purpose: the row is about what was sent and holds even if the drive
    // answers with an error.
    c.call(pDrive.get(), buffer.data());
    auto trace = host.Trace("scsi");
    ASSERT_EQ(trace.size(), 1u) << c.strName;
    std::string expected = c.strCdb;
    // Takes out the grouping spaces, since the trace gives the command block as unbroken hex.
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(Cdb(trace[0]), expected) << c.strName;
    EXPECT_EQ(trace[0].strDirection, c.strDirection) << c.strName;
    EXPECT_EQ(trace[0].ullLength, c.ullLength) << c.strName;
  }
}

// Reads the page straight into its packed layout, whose size is also the allocation length.
TEST(ScsiCommands, SerialNumberPage) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sas();
  INQ_SERIAL_NUM_VPD page;
  ASSERT_EQ(GetInquiryData(pDrive.get(), SCSI_VPD_UNIT_SERIAL_NUMBER, reinterpret_cast<unsigned char*>(&page),
                           sizeof page),
            QPX_STATUS_SUCCESS);
  EXPECT_EQ(page.ucPageCode, 0x80);
  // SCSI numbers are big-endian, so the 2-byte length goes through ScsiGetBigEndian. It counts
  // only the serial number, not the 4 header bytes.
  EXPECT_EQ(ScsiGetBigEndian(page.ucPageLength, 2), 8u);
  // The serial number has no terminator, so the string is built with its length of 8.
  EXPECT_EQ(std::string(page.strSerialNumber, 8), "SAS00001");
  // A page the drive does not have fails.
  unsigned char buffer[64];
  EXPECT_NE(GetInquiryData(pDrive.get(), 0xB9, buffer, sizeof buffer), QPX_STATUS_SUCCESS);
}

TEST(ScsiCommands, Capacity) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sas();
  READ_CAP16_DATA cap16;
  ASSERT_EQ(ReadCapacity16(pDrive.get(), reinterpret_cast<unsigned char*>(&cap16), sizeof cap16), QPX_STATUS_SUCCESS);
  // Both commands return the last address, not the number of blocks: 3,125,627,567 means
  // 3,125,627,568 blocks of 512 bytes, or 1,600,321,314,816 bytes.
  EXPECT_EQ(ScsiGetBigEndian(cap16.ucLastLBA, 8), 3125627567u);
  EXPECT_EQ(ScsiGetBigEndian(cap16.ucBlockLength, 4), 512u);
  READ_CAP10_DATA cap10;
  ASSERT_EQ(ReadCapacity10(pDrive.get(), reinterpret_cast<unsigned char*>(&cap10), sizeof cap10), QPX_STATUS_SUCCESS);
  // The last address is below FFFFFFFFh, so it fits the 4-byte field and READ CAPACITY (10) gives
  // the same value as the 16-byte command. A larger drive would report FFFFFFFFh here.
  EXPECT_EQ(ScsiGetBigEndian(cap10.ucLastLBA, 4), 3125627567u);
  EXPECT_EQ(ScsiGetBigEndian(cap10.ucBlockLength, 4), 512u);
}

// Takes the size from the simulated drive's entry without sending a command, so the trace stays as
// it is. Gives 0 if the drive is not found.
uint64_t SimSectors() {
  sim::DRIVE_REF ref;
  return sim::FindDriveById("sas0", &ref) ? sim::DriveSectors(ref.pEntry) : 0;
}

TEST(ScsiMaxAddress, UpToTheNativeMaximum) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sas();
  // The limit comes from the record, so the test sets it by hand. It lies below the drive's
  // 3,125,627,568 blocks, which shows that the record's value and not the current capacity bounds
  // the change.
  pDrive->SASDriveInfo.ullNativeMaxAddress = 3000000000ull;
  // One block more than native: refused after MODE SENSE, no MODE SELECT.
  EXPECT_EQ(SetNewMaxAddressSAS(pDrive.get(), 3000000001ull), QPX_STATUS_INVALID_PARAMETER);
  auto trace = host.Trace("scsi");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].nOpcode, 0x5A);
  host.ClearTrace();
  // Exactly the native maximum is still accepted; the limit is inclusive.
  ASSERT_EQ(SetNewMaxAddressSAS(pDrive.get(), 3000000000ull), QPX_STATUS_SUCCESS);
  trace = host.Trace("scsi");
  // MODE SENSE first, then MODE SELECT (55h), which sends the mode data back with the new size.
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1].nOpcode, 0x55);
  // The argument becomes the number of blocks as it stands, without adding or taking away one.
  EXPECT_EQ(SimSectors(), 3000000000ull);
}

}  // namespace
