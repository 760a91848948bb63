// The firmware build identifier of SATA drives read from the simulated
// drives' firmware version blocks: the enterprise block without an unlock,
// the consumer blocks between the unlock and the lock, and the lock that
// follows a failed read.
#include <gtest/gtest.h>

#include <string>

#include "drive/firmware_type.h"
#include "sim_fixture.h"
#include "unit/drive/sim_sata_fixture.h"

namespace {

std::string VendorSequence(const simtest::SimHost& host) {
  std::string out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) out += r.strTaskFile.substr(0, 2) + "/" + r.strTaskFile.substr(12) + " ";
  return out;
}

TEST(FirmwareBuildIdSim, FromEachFamilysBlock) {
  const struct {
    const char* strFamily;
    DRIVE_MODEL eModel;
    const char* strVu;  // further members of the drive's "vu"
    const char* strExpected;
    const char* strSequence;
  } cases[] = {
      // 16 characters at 48 of 3 sectors, no unlock.
      {"S6N30PRO", S6N30PRO, R"(, "build_id": "a1b2c3d4e5f60718")", "a1b2c3d4e5f60718", "12/fa "},
      // "$Rev: 4d2 $" in 2 sectors between unlock-all (FAh/55h) and lock.
      {"RK280", RK280, "", "4d2", "55/fa 21/fa aa/fa "},
      // The first 8 characters; the RK590 takes no unlock.
      {"RK590", RK590, R"(, "build_id": "77aa88bb")", "77aa88bb", "21/fa "},
      // "$Rev: ..." in 4 sectors between unlock-all (FDh/55h) and lock.
      {"H820DC", H820DC, R"(, "revision": 4096)", "1000", "55/fd 12/fa aa/fd "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strFamily);
    simtest::SimHost host(sim_sata::HostJson(std::string(R"(, "vu": {"model": ")") + c.strFamily + "\"" + c.strVu + "}"));
    auto pDrive = sim_sata::Record(c.eModel);
    host.ClearTrace();
    char strText[FIRMWARE_BUILD_ID_SIZE] = {};
    EXPECT_EQ(GetFirmwareSHAvalue(pDrive.get(), strText), QPX_STATUS_SUCCESS);
    EXPECT_STREQ(strText, c.strExpected);
    EXPECT_EQ(VendorSequence(host), c.strSequence);
  }
}

TEST(FirmwareBuildIdSim, FailedReadIsLocked) {
  simtest::SimHost host(sim_sata::HostJson(
      R"(, "vu": {"model": "H820DC"}, "faults": {"fail": [{"ata_opcode": "0xFA", "sub": "0x12"}]})"));
  auto pDrive = sim_sata::Record(H820DC);
  host.ClearTrace();
  char strText[FIRMWARE_BUILD_ID_SIZE] = {};
  EXPECT_EQ(GetFirmwareSHAvalue(pDrive.get(), strText), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_STREQ(strText, "NA");
  EXPECT_EQ(VendorSequence(host), "55/fd 12/fa aa/fd ");
}

}  // namespace
