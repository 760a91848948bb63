// The catalogue of vendor-unique taskfile commands: its invariants, and the
// writes and actions against simulated drives (registers, time-out and the
// drive's state afterwards), with the refusals that send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/status.h"
#include "config/qpx_config.h"
#include "sata_vu_test_host.h"
#include "vu/sata_vu_actions.h"
#include "vu/sata_vu_catalogue.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_unlock.h"

using namespace sata_vu_test;

namespace {

TEST(SataVuCatalogue, RowsAreInOrderAndConsistent) {
  // Collects operation name plus registers of the rows seen so far, to catch two variants that
  // would send the same command.
  std::set<std::string> variants;
  for (int i = 0; i < VU_OP_COUNT; ++i) {
    const SATA_VU_COMMAND& row = kSataVuCommands[i];
    SCOPED_TRACE(row.strOperation);
    // Position and id must agree for a row to be found by using its operation id as the index.
    EXPECT_EQ(row.eOp, i);
    EXPECT_EQ(std::string(row.strOperation).compare(0, 2, "VU"), 0);
    // A row moves data exactly when it has a buffer rule.
    EXPECT_EQ(row.eDirection == ATA_NO_DATA, row.eBuffer == VU_BUFFER_NONE);
    // These three rules state a size in bytes, and the two checks below tie them to it in both
    // directions: a sized rule needs a size, and any other rule must leave it zero.
    const bool bSized = row.eBuffer == VU_BUFFER_EXACT || row.eBuffer == VU_BUFFER_INTERNAL ||
                        row.eBuffer == VU_BUFFER_ONE_OF_TWO;
    EXPECT_EQ(bSized, row.nBufferBytes > 0);
    EXPECT_EQ(row.eBuffer == VU_BUFFER_ONE_OF_TWO, row.nBufferBytes2 > 0);
    if (bSized) {
      // Transfers are counted in sectors of 512 bytes, so a size such as 700 could not be
      // expressed in the count register.
      EXPECT_EQ(row.nBufferBytes % 512, 0);
    }
    // A fixed count never asks more than a fixed buffer holds, but for the
    // two reads whose drives ask more (the transfer is the buffer's).
    const bool bAsksMore = row.eOp == VU_OP_GET_BACKGROUND_BEC_HISTOGRAM_JV624 || row.eOp == VU_OP_GET_VKL_INFO_DATA;
    // A count of 2 needs 1,024 bytes. With two permitted sizes the larger one sets the limit, and
    // nBufferBytes2 is zero for the other rules, so the same expression fits them.
    if (row.eCount == VU_COUNT_FIXED && bSized && !bAsksMore) {
      EXPECT_LE(row.ucCount * 512, row.nBufferBytes > row.nBufferBytes2 ? row.nBufferBytes : row.nBufferBytes2);
    }
    // Variants of one operation differ in their registers.
    char key[64];
    snprintf(key, sizeof key, "%s %02X %02X %02X %02X", row.strOperation, row.ucOpcode, row.usSubCommand,
             row.ucCount, row.ucDevice);
    // The second member of insert's result is false when the key was already present, which marks
    // a duplicate variant.
    EXPECT_TRUE(variants.insert(key).second) << key;
  }
}

// One expected command. The first text holds seven registers in the order feature, count, LBA low,
// mid, high, device, command; the second holds the five upper halves that belong to the registers
// before device.
struct Sent {
  std::string strTaskFile;
  std::string strTaskFileExt;
  uint64_t ullTimeoutMs;
};

// An action and the commands it must produce. An empty list means the call has to be refused
// before anything reaches the drive.
struct ActionCase {
  const char* strName;
  DRIVE_MODEL eModel;
  const char* strFamily;
  std::function<int(PDRIVE_INFO)> call;
  int nStatus;
  std::vector<Sent> sent;
};

TEST(SataVuCatalogue, ActionsAndRefusals) {
  simtest::SimHost host(HostJson({"K260", "RK590", "JV620", "H820DC", "S6N30MAX"}));
  unsigned char aBuffer[1024] = {};
  const std::string kNoExt = Hex({0, 0, 0, 0, 0});  // the 15:8 registers the transport sends zero
  // In the JV620 row channel 13h and CE 2 give 23h: the CE fills the upper four bits and the
  // channel keeps its lower four, 3. The count of 2 follows from the 1,024-byte buffer. In the
  // scan with the guard pair the arguments 11h, 22h, 33h land in LBA mid, high and low, and a
  // time-out of 30 seconds becomes 30,000 ms.
  const ActionCase cases[] = {
      {"ship preparation: FCh/29h, 720 s", K260, "K260", VUShipDrivePreparation, 0,
       {{Hex({0x29, 0, 0, 0, 0, 0, 0xFC}), kNoExt, 720000}}},
      {"true erase count on RK590 has no opcode: nothing sent", RK590, "RK590",
       [&](PDRIVE_INFO d) { return VUGetTrueEraseCountClientDrive(d, aBuffer, 512, 1, 2); }, 18, {}},
      {"true erase count on JV620: 29h, LBA low CE x 16 + channel", JV620, "JV620",
       [&](PDRIVE_INFO d) { return VUGetTrueEraseCountClientDrive(d, aBuffer, 1024, 0x13, 2); }, 0,
       {{Hex({0x29, 2, 0x23, 0, 0, 0xA0, 0xFA}), kNoExt, 20000}}},
      {"bad-block scan asking more sectors than the buffer", H820DC, "H820DC",
       [&](PDRIVE_INFO d) { return VUScanAllBadBlocks(d, aBuffer, 1024, 3, 0, 0, 0, nullptr, nullptr, 20); }, 6, {}},
      {"bad-block scan with the guard pair", H820DC, "H820DC",
       [&](PDRIVE_INFO d) { return VUScanAllBadBlocks(d, aBuffer, 1024, 2, 0x11, 0x22, 0x33, nullptr, nullptr, 30); },
       0,
       {{Hex({0x32, 2, 0x33, 0x11, 0x22, 0xA0, 0xFA}),
         Hex({0, 0, 0, qpxconfig::kSataVuGuardPair[0], qpxconfig::kSataVuGuardPair[1]}), 30000}}},
      {"NOR sector read asking more sectors than the buffer", H820DC, "H820DC",
       [&](PDRIVE_INFO d) {
         // Two sectors need 1,024 bytes, so a stated size of 512 is too small even though aBuffer
         // itself is larger.
         int n = 512;
         return VUReadNORSector(d, 4, 2, aBuffer, &n);
       },
       6, {}},
      {"a buffer of more sectors than the count register holds", JV620, "JV620",
       [](PDRIVE_INFO d) {
         // 256 sectors, one more than the 255 that an eight-bit count can express; cut to eight
         // bits the count would become 0.
         std::vector<unsigned char> big(256 * 512);
         return VUGetTrueEraseCountClientDrive(d, big.data(), static_cast<int>(big.size()), 0, 0);
       },
       6, {}},
      {"a buffer the read does not take", H820DC, "H820DC",
       [&](PDRIVE_INFO d) { return VUReadProgramCounters(d, aBuffer, 1024); }, 6, {}},
      {"hardware information only on RK710, S3W50, JV880", H820DC, "H820DC",
       [&](PDRIVE_INFO d) { return VUGetHwInfo(d, aBuffer, 1024); }, 18, {}},
      {"BIBB format of a buffer off the sector boundary", H820DC, "H820DC",
       [&](PDRIVE_INFO d) { return VULowLevelFormatWithBIBBInput(d, aBuffer, 700, nullptr, nullptr, 60); }, 6, {}},
      {"NOR sector erase refused on JV620", JV620, "JV620",
       [](PDRIVE_INFO d) { return VUEraseNORSector(d, 1, 20); }, 18, {}},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.strName);
    auto pDrive = Sata(c.eModel, c.strFamily);
    VUUnlockScope unlock(pDrive.get());
    // Cleared after the unlock scope is set up, so that commands sent for unlocking do not count
    // as the action's own. For the same reason the trace is read before the scope ends.
    host.ClearTrace();
    EXPECT_EQ(c.call(pDrive.get()), c.nStatus);
    const auto trace = host.Trace("ata");
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(trace.size(), c.sent.size());
    for (size_t i = 0; i < trace.size(); ++i) {
      EXPECT_EQ(TaskFile(trace[i]), c.sent[i].strTaskFile);
      EXPECT_EQ(TaskFileExt(trace[i]), c.sent[i].strTaskFileExt);
      EXPECT_EQ(trace[i].ullTimeout, c.sent[i].ullTimeoutMs);
    }
  }
}

// Written little-endian, read big-endian: the drive keeps 12345678h either
// way only when both byte orders are right.
TEST(SataVuCatalogue, SingleParameterByteOrder) {
  simtest::SimHost host(HostJson({"H820DC"}));
  auto pDrive = Sata(H820DC, "H820DC");
  VUUnlockScope unlock(pDrive.get());
  host.ClearTrace();
  EXPECT_EQ(VUWriteSingleParameter(pDrive.get(), 5, 0x12345678), 0);
  const auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 1u);
  // The parameter number 5 travels in LBA low and the count is one sector; the value itself is in
  // the 512 bytes of data.
  EXPECT_EQ(TaskFile(trace[0]), Hex({0x94, 1, 5, 0, 0, 0, 0xFB}));
  EXPECT_EQ(trace[0].strDirection, "out");
  EXPECT_EQ(trace[0].ullLength, 512u);
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("H820DC", &ref));
  // Looks at the value the drive stored, not at what a read returns. Two matching byte-order
  // mistakes in write and read would cancel out in the round trip below, but not here.
  EXPECT_EQ(sim::JsonU64(sim::JsonItem(sim::JsonItem(ref.pEntry, "vu"), "parameters"), "5"), 0x12345678u);
  unsigned int uiValue = 0;
  EXPECT_EQ(VUGetSingleParameter(pDrive.get(), 5, &uiValue), 0);
  EXPECT_EQ(uiValue, 0x12345678u);
}

// Set and clear of the maker's write protection on the three kinds of
// firmware; the protected-status read shows the result.
TEST(SataVuCatalogue, WriteProtectByFamily) {
  simtest::SimHost host(HostJson({"K260", "S6N30MAX", "JV620"}));
  const struct {
    DRIVE_MODEL eModel;
    const char* strFamily;
    std::string strSetTaskFile;  // "" for the SCT command
    std::string strClearTaskFile;
  } cases[] = {
      {K260, "K260", Hex({0x01, 0, 0, 0, 0, 0, 0xFC}), Hex({0x02, 0, 0, 0, 0, 0, 0xFC})},
      {S6N30MAX, "S6N30MAX", "", ""},
      {JV620, "JV620", Hex({0x60, 0, 0, 0, 0, 0, 0xFA}), Hex({0x61, 0, 0, 0, 0, 0, 0xFA})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strFamily);
    auto pDrive = Sata(c.eModel, c.strFamily);
    // Set comes first, so that the clear in the second pass has a protection to remove.
    for (bool bSet : {true, false}) {
      host.ClearTrace();
      EXPECT_EQ(bSet ? VUSetWriteProtect(pDrive.get()) : VUClearWriteProtect(pDrive.get()), 0);
      const auto trace = host.Trace("ata");
      ASSERT_EQ(trace.size(), 1u);
      const std::string& expected = bSet ? c.strSetTaskFile : c.strClearTaskFile;
      // An empty text selects the SCT branch, in which the command is judged by what the drive
      // recorded.
      if (expected.empty()) {
        // WRITE LOG EXT of one page to log E0h; the drive kept action
        // C000h, function A101h, parameter byte 0 the state.
        EXPECT_EQ(TaskFile(trace[0]).substr(0, 6), Hex({0, 1, 0xE0}));
        sim::ResetHost();
        sim::DRIVE_REF ref;
        ASSERT_TRUE(sim::FindDriveById(c.strFamily, &ref));
        // Eighteen digits are nine bytes: action and function as little-endian words, four zero
        // bytes, then the state, 1 for set and 0 for clear.
        EXPECT_EQ(sim::JsonText(sim::JsonItem(ref.pEntry, "vu"), "sct_command").substr(0, 18),
                  Hex({0x00, 0xC0, 0x01, 0xA1, 0, 0, 0, 0, bSet ? 1 : 0}));
      } else {
        EXPECT_EQ(TaskFile(trace[0]), expected);
      }
      // Opened only now, for the status read; the trace of the set or clear command has been taken
      // by then, so it holds that one command.
      VUUnlockScope unlock(pDrive.get());
      // Starts as the opposite of the expected state, so a read that succeeds without storing a
      // result fails the comparison.
      bool bProtected = !bSet;
      EXPECT_EQ(VUGetProtectedStatus(pDrive.get(), bProtected), 0);
      EXPECT_EQ(bProtected, bSet);
    }
  }
  // A SAS drive does not take these taskfile commands and must be refused by status.
  auto pSas = Sas();
  EXPECT_EQ(VUSetWriteProtect(pSas.get()), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

}  // namespace
