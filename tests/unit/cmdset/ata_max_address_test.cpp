// Maximum address, sanitize status and SET FEATURES against a simulated
// drive: the registers that go out (from the pass-through CDB) and what the
// drive answers from its native capacity and sanitize state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_max_address.h"
#include "cmdset/ata_sanitize.h"
#include "cmdset/ata_set_features.h"
#include "cmdset_test_host.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"

using cmdset_test::Byte;
using cmdset_test::HostJson;
using cmdset_test::Sata;

namespace {

// The third case asks for the AMAX command on a drive that has only HPA: the abort must reach the
// caller.
TEST(AtaMaxAddress, ReadsTheNativeMaximumThroughAmaxOrHpa) {
  struct Case {
    const char* strFeatures;
    bool bUseAmax;
    unsigned uiCommand;
    // Also selects the expected address below: any failure must leave it at 0.
    int nStatus;
  } cases[] = {
      {R"("amax": true)", true, 0x78, 0},
      {R"("hpa": true)", false, 0x27, 0},
      {R"("hpa": true)", true, 0x78, QPX_STATUS_ATA_ERROR_CMD_ABORTED},
  };
  for (const Case& c : cases) {
    // The two capacities differ so that the native maximum cannot be confused with the accessible
    // one: 1000000 native sectors end at address 999999, 900000 accessible ones at 899999.
    simtest::SimHost host(HostJson("", std::string(R"(, "native_sectors": 1000000, "sectors": 900000, "features": {)") +
                                           c.strFeatures + "}"));
    auto pDrive = Sata();
    EXPECT_EQ(AtaGetNativeMaxAddress(pDrive.get(), nullptr, c.bUseAmax), c.nStatus) << c.strFeatures;
    const uint64_t ullNative = pDrive->SataDriveInfo.ullNativeMaxAddress;  // a packed field: copied
    EXPECT_EQ(ullNative, c.nStatus ? 0u : 999999u) << c.strFeatures;
    auto trace = host.Trace("ata");
    // One command even when it is aborted: there is no silent retry with the other command set.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(Byte(trace[0], 14), c.uiCommand);
    // Bit 0 of CDB byte 1 is the EXTEND bit of ATA PASS-THROUGH(16); without it the upper register
    // halves would not count.
    EXPECT_EQ(Byte(trace[0], 1) & 0x01, 1u);  // a 48-bit command
  }
}

TEST(AtaMaxAddress, SetsTheAccessibleMaximumUpToTheNativeOne) {
  // Both feature sets are on, so the same drive can be set first through AMAX and then through
  // HPA.
  simtest::SimHost host(HostJson("", R"(, "native_sectors": 1000000, "sectors": 1000000, "features": {"amax": true, "hpa": true})"));
  auto pDrive = Sata();
  ASSERT_EQ(AtaSetAccessibleMaxAddress(pDrive.get(), nullptr, 799999, true), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 1u);
  // 78h, features 0001h, count 0; LBA 799999 = C34FFh: low FFh, mid 34h, high 0Ch.
  EXPECT_EQ(trace[0].strTaskFile, "0100ff340c0078");
  long long llMax = 0;
  ASSERT_EQ(GetMaxAccessibleLBA(pDrive.get(), &llMax), QPX_STATUS_SUCCESS);
  EXPECT_EQ(llMax, 799999);
  // SET MAX ADDRESS EXT: count 1; then one above the native maximum.
  host.ClearTrace();
  ASSERT_EQ(AtaSetAccessibleMaxAddress(pDrive.get(), nullptr, 899999, false), QPX_STATUS_SUCCESS);
  // 899999 is DBB9Fh: low 9Fh, mid BBh, high 0Dh. The text lists features, count, the three LBA
  // bytes, device and command.
  EXPECT_EQ(host.Trace("ata")[0].strTaskFile, "00019fbb0d0037");
  EXPECT_NE(AtaSetAccessibleMaxAddress(pDrive.get(), nullptr, 1000000, true), QPX_STATUS_SUCCESS);
  ASSERT_EQ(GetMaxAccessibleLBA(pDrive.get(), &llMax), QPX_STATUS_SUCCESS);
  // The refused request leaves the previous limit in place.
  EXPECT_EQ(llMax, 899999);
  ASSERT_EQ(AtaGetNativeMaxAddress(pDrive.get(), nullptr, false), QPX_STATUS_SUCCESS);
  const uint64_t ullNative = pDrive->SataDriveInfo.ullNativeMaxAddress;
  // Moving the accessible maximum does not move the native one.
  EXPECT_EQ(ullNative, 999999u);
}

// The percentage is cut, not rounded: 32768 of 65536 gives 50, and 65534 gives 99 rather than 100
// while the work is still running. A completed sanitize reports 0 percent, so completion cannot be
// read from the percentage.
TEST(AtaSanitize, ProgressAndCryptoScramble) {
  struct Case {
    const char* strState;
    int nInProgress, nPercent;
  } cases[] = {
      {R"({"in_progress": true, "progress": 32768})", 1, 50},
      {R"({"in_progress": true, "progress": 65534})", 1, 99},
      {R"({"completed": true})", 0, 0},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson("", std::string(R"(, "features": {"sanitize": true}, "sanitize_state": )") + c.strState));
    auto pDrive = Sata();
    // Support is marked twice, in the simulated drive's features and in the host's record; the
    // status call is refused for the plain record at the end of this test.
    pDrive->SataDriveInfo.bSanitizeSupport = true;
    SANITIZEPROGRESS progress;
    ASSERT_EQ(AtaSanitizeStatus(pDrive.get(), nullptr, &progress), QPX_STATUS_SUCCESS) << c.strState;
    EXPECT_EQ(progress.nSanitizeInProgress, c.nInProgress) << c.strState;
    EXPECT_EQ(progress.nPercentComplete, c.nPercent) << c.strState;
    // B4h, features 0000h.
    EXPECT_EQ(host.Trace("ata")[0].strTaskFile, "000000000000b4");
  }
  // A crypto scramble runs on the drive's clock and erases the media.
  simtest::SimHost host(HostJson("", R"(, "features": {"sanitize": true}, "sanitize_duration_s": 3600)"));
  // The duration of 3600 seconds keeps the operation running when its status is read a moment
  // later.
  auto pDrive = Sata();
  pDrive->SataDriveInfo.bSanitizeSupport = true;
  ASSERT_EQ(AtaCryptoScrambleExt(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
  // Features 0011h, LBA 43727970h: low 70h, mid 79h, high 72h, LBA 31:24 43h (CDB byte 7).
  auto trace = host.Trace("ata");
  EXPECT_EQ(trace[0].strTaskFile, "110070797200b4");
  // Checked apart because the task file text carries only the low 24 bits of the LBA.
  EXPECT_EQ(Byte(trace[0], 7), 0x43u);
  SANITIZEPROGRESS progress;
  ASSERT_EQ(AtaSanitizeStatus(pDrive.get(), nullptr, &progress), QPX_STATUS_SUCCESS);
  EXPECT_EQ(progress.nSanitizeInProgress, 1);
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata0", &ref));
  // The media already counts as erased while the operation is still in progress.
  EXPECT_EQ(sim::JsonText(ref.pEntry, "media"), "erased");
  // Unsupported, and the drive of another maker.
  simtest::SimHost plain(HostJson());
  auto pPlain = Sata();
  EXPECT_EQ(AtaSanitizeStatus(pPlain.get(), nullptr, &progress), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  auto pOther = Sata(UNSUPPORTED_MODEL);
  EXPECT_EQ(AtaSanitizeStatus(pOther.get(), nullptr, &progress), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

TEST(AtaSetFeatures, StandbyAndTheStoredWorldWideName) {
  simtest::SimHost host(HostJson("", R"(, "wwn": "5e83a97100a1c3f2")"));
  auto pDrive = Sata();
  EXPECT_EQ(StandbyImmediate(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(host.Trace("ata")[0].strTaskFile, "000000000000e0");
  {
    sim::DRIVE_REF ref;
    sim::ResetHost();
    ASSERT_TRUE(sim::FindDriveById("sata0", &ref));
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(ref.pEntry, "power_state")), "standby");
  }
  unsigned short aus[256];
  ASSERT_EQ(GetIdentifyDeviceData(pDrive.get(), aus), QPX_STATUS_SUCCESS);
  // Puts the identify words into the drive record before GetWWN is asked for the name.
  memcpy(pDrive->SataDriveInfo.usIdentifyData, aus, sizeof aus);
  // Sixteen hex digits for the 64-bit name, plus the terminator.
  char strWwn[17];
  ASSERT_EQ(GetWWN(pDrive.get(), strWwn), QPX_STATUS_SUCCESS);
  // The digits come out in upper case, although the drive was described in lower case.
  EXPECT_STREQ(strWwn, "5E83A97100A1C3F2");
  auto pNvme = cmdset_test::Nvme();
  // The buffer is valid here, so the refusal comes from the drive type; the next call has the
  // right drive but no buffer.
  EXPECT_EQ(GetWWN(pNvme.get(), strWwn), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(GetWWN(pDrive.get(), nullptr), QPX_STATUS_INVALID_PARAMETER);
}

TEST(AtaSetFeatures, DisablesTheWriteCache) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sata();
  // Subcommand 82h goes out in the features register of command EFh, with the other registers
  // zero.
  ASSERT_EQ(AtaSetFeatures(pDrive.get(), 0x82, 0, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(host.Trace("ata")[0].strTaskFile, "820000000000ef");
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata0", &ref));
  // The default passed is true, so a feature that was never stored would fail here; only a stored
  // false passes.
  EXPECT_FALSE(sim::DriveFeature(ref.pEntry, "write_cache", true));
  // A subcommand the simulated drive does not accept must come back as a failure.
  EXPECT_NE(AtaSetFeatures(pDrive.get(), 0x77, 0, 0), QPX_STATUS_SUCCESS);
}

}  // namespace
