// The sanitize commands of the vendor-unique family against a simulated
// drive with the sanitize feature set: BLOCK ERASE EXT with its signature
// starts a sanitize that SANITIZE STATUS EXT then reports, and the progress
// indicator becomes a percentage.
#include <gtest/gtest.h>

#include <string>

#include "base/status.h"
#include "sata_vu_test_host.h"
#include "vu/sata_vu_actions.h"

using namespace sata_vu_test;

namespace {

TEST(SataVuSanitize, BlockEraseStartsASanitizeTheStatusReports) {
  simtest::SimHost host(HostJson({"H820DC"}, R"(, "features": {"sanitize": true}, "sanitize_duration_s": 600)"));
  auto pDrive = Sata(H820DC, "H820DC");
  pDrive->SataDriveInfo.bSanitizeSupport = true;
  host.ClearTrace();
  EXPECT_EQ(VUSanitizeBlockErase(pDrive.get(), nullptr), 0);
  auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 1u);
  // Feature 0012h; LBA 31:0 426B4572h (7:0 first, 31:24 in the 15:8 set).
  EXPECT_EQ(TaskFile(trace[0]), Hex({0x12, 0, 0x72, 0x45, 0x6B, 0, 0xB4}));
  EXPECT_EQ(TaskFileExt(trace[0]), Hex({0, 0, 0x42, 0, 0}));
  EXPECT_EQ(trace[0].ullTimeout, 720000u);

  SANITIZEPROGRESS progress = {};
  EXPECT_EQ(VUGetSanitizeStatus(pDrive.get(), nullptr, &progress), 0);
  EXPECT_EQ(progress.nSanitizeInProgress, 1);
  EXPECT_LT(progress.nPercentComplete, 100);
}

TEST(SataVuSanitize, ProgressIndicatorAsPercentage) {
  const struct {
    const char* strState;
    int nInProgress, nPercent;
  } cases[] = {
      {R"({"in_progress": true, "progress": 32768})", 1, 50},
      {R"({"in_progress": true, "progress": 65278})", 1, 99},  // FEFEh, truncated
      {R"({"in_progress": true, "progress": 33023})", 0, 0},   // 80FFh: an FFh byte reads as none
      {R"({"completed": true})", 0, 0},                         // FFFFh: none running
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strState);
    simtest::SimHost host(
        HostJson({"H820DC"}, std::string(R"(, "features": {"sanitize": true}, "sanitize_state": )") + c.strState));
    auto pDrive = Sata(H820DC, "H820DC");
    pDrive->SataDriveInfo.bSanitizeSupport = true;
    SANITIZEPROGRESS progress = {7, 7};
    EXPECT_EQ(VUGetSanitizeStatus(pDrive.get(), nullptr, &progress), 0);
    EXPECT_EQ(progress.nSanitizeInProgress, c.nInProgress);
    EXPECT_EQ(progress.nPercentComplete, c.nPercent);
  }
}

// A drive not known to support sanitize is asked; without the feature set
// the answer is 18 and no status command goes out.
TEST(SataVuSanitize, UnsupportedDriveIsRefused) {
  simtest::SimHost host(HostJson({"H820DC"}));
  auto pDrive = Sata(H820DC, "H820DC");
  vu_test::ClearTraceAndLog(host);
  SANITIZEPROGRESS progress = {};
  EXPECT_EQ(VUGetSanitizeStatus(pDrive.get(), nullptr, &progress), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  for (const auto& r : host.Trace("ata")) EXPECT_NE(r.strTaskFile.substr(12), "b4");
  EXPECT_NE(vu_test::LogText(host).find("Sanitize is not supported on the current drive!"), std::string::npos);
}

}  // namespace
