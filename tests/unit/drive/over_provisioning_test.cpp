// The over-provisioning change: the plan from model, capacity and request to
// the new maximum LBA, the SATA change on the simulated drive (erase, then
// the maximum; the listing shows the new size), the requests refused before
// anything is erased, and the SAS change counted in blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/over_provisioning.h"
#include "drive/qpx_api.h"
#include "e2e/qpxcli_runner.h"
#include "unit/drive/erase_fixture.h"

namespace {

using erase_fixture::AtaOps;
using erase_fixture::Count;
using erase_fixture::IndexOf;

// The SCSI commands of the trace that erase or resize: SANITIZE, MODE
// SELECT(10), FORMAT UNIT.
std::vector<int> ChangingScsiOps(const simtest::SimHost& host) {
  std::vector<int> out;
  for (const sim::TRACE_RECORD& r : host.Trace("scsi"))
    if (r.nOpcode == 0x48 || r.nOpcode == 0x55 || r.nOpcode == 0x04) out.push_back(r.nOpcode);
  return out;
}

TEST(OverProvisioning, PlanGivesTheNewMaximumLba) {
  struct Case {
    DRIVE_MODEL eModel;
    int nCapacityGB;
    unsigned long long ullRequest, ullMaxLBA;
  } cases[] = {
      {S6N30PRO, 1920, 999999, 999999},    // 1,000,000 blocks: a multiple of 8
      {S6N30PRO, 3840, 1000007, 999999},   // 1,000,008 cut down to 1,000,000 (16)
      {S6N30PRO, 1920, 1000007, 1000007},  // the same request in eights
      {S6K20ECO, 7680, 40, 31},
      {S6N32, 3840, 40, 31},
      {S6T50PRO, 3840, 40, 39},            // not of the families counted in sixteens
      {H820DC, 960, 1000005, 999999},
      {H820DC, 960, 6, 0},                 // rounds down to no block at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverProvisioningMaxLBA(c.eModel, c.nCapacityGB, c.ullRequest), c.ullMaxLBA)
        << c.eModel << " " << c.nCapacityGB << " " << c.ullRequest;
  }
}

TEST(OverProvisioning, SataDriveErasedThenGivenItsNewMaximum) {
  struct Case {
    const char* strFeatures;
    const char* strErase;  // the command that erases
  } cases[] = {
      {R"("security_frozen": false, "amax": true)", "f4"},  // security erase with the configured password
      {R"("sanitize": true, "amax": true)", "b4/12"},       // sanitize block erase
  };
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(std::string(R"(, "sanitize_duration_s": 5, "features": {)") +
                                                  c.strFeatures + "}"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    host.ClearTrace();
    ASSERT_EQ(+QPXSetAccessibleMaxAddress(pDrive.get(), 999999), +QPX_STATUS_SUCCESS) << c.strErase;
    const std::vector<std::string> ops = AtaOps(host);
    ASSERT_EQ(Count(ops, "78/01"), 1u) << c.strErase;
    ASSERT_GE(IndexOf(ops, c.strErase), 0) << c.strErase;
    EXPECT_LT(IndexOf(ops, c.strErase), IndexOf(ops, "78/01")) << c.strErase;
    EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), "erased") << c.strErase;
    // No password is left on the drive.
    EXPECT_FALSE(erase_fixture::EntryFeature("sata1", "security_enabled")) << c.strErase;
    const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", erase_fixture::kSataDevice});
    EXPECT_EQ(result.nExitStatus, 0) << c.strErase;
    EXPECT_NE(result.strOut.find("Total Size           : 0.51GB"), std::string::npos) << result.strOut;
  }
}

TEST(OverProvisioning, HostProtectedAreaReadsTheNativeMaximumFirst) {
  simtest::SimHost host(erase_fixture::SataHost(R"(, "features": {"security_frozen": false, "hpa": true})"));
  auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
  host.ClearTrace();
  ASSERT_EQ(+QPXSetAccessibleMaxAddress(pDrive.get(), 1999999), +QPX_STATUS_SUCCESS);
  const std::vector<std::string> ops = AtaOps(host);
  EXPECT_LT(IndexOf(ops, "f4"), IndexOf(ops, "37"));
  EXPECT_LT(IndexOf(ops, "27"), IndexOf(ops, "37"));
  sim::ResetHost();
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sata1", &ref));
  EXPECT_EQ(sim::DriveSectors(ref.pEntry), 2000000u);
}

TEST(OverProvisioning, RefusedBeforeAnythingIsErased) {
  struct Case {
    const char* strName;
    const char* strFeatures;
    unsigned long long ullRequest;
    QPX_STATUS eStatus;
  } cases[] = {
      {"zero", R"("amax": true)", 0, QPX_STATUS_INVALID_PARAMETER},
      {"below one unit", R"("amax": true)", 5, QPX_STATUS_INVALID_PARAMETER},
      {"above native", R"("amax": true)", 2000000000, QPX_STATUS_INVALID_PARAMETER},
      {"above native (HPA)", R"("hpa": true)", 2000000000, QPX_STATUS_INVALID_PARAMETER},
      {"neither AMAX nor HPA", R"("trim": true)", 999999, QPX_STATUS_COMMAND_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(std::string(R"(, "features": {"security_frozen": false, )") +
                                                  c.strFeatures + "}"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    host.ClearTrace();
    EXPECT_EQ(+QPXSetAccessibleMaxAddress(pDrive.get(), c.ullRequest), +c.eStatus) << c.strName;
    const std::vector<std::string> ops = AtaOps(host);
    EXPECT_EQ(Count(ops, "f1") + Count(ops, "f4") + Count(ops, "b4/12") + Count(ops, "78") + Count(ops, "37"), 0u)
        << c.strName;
    EXPECT_EQ(erase_fixture::EntryText("sata1", "media"), "") << c.strName;
    const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", erase_fixture::kSataDevice});
    EXPECT_NE(result.strOut.find("Total Size           : 960.00GB"), std::string::npos) << result.strOut;
  }
}

TEST(OverProvisioning, SasDriveCountsTheLastLbaAsOneBlockMore) {
  simtest::SimHost host("demo", [](cJSON* root) {
    cJSON* drives = cJSON_GetObjectItemCaseSensitive(root, "drives");
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, drives) {
      if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) == "sas0") {
        cJSON* f = cJSON_CreateObject();
        cJSON_AddBoolToObject(f, "sanitize", true);
        cJSON_AddItemToObject(d, "features", f);
      }
    }
  });
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sas0", &ref));
  const std::string device = "/vmfs/devices/disks/" + sim::DriveDeviceName(ref.pEntry);
  auto pDrive = erase_fixture::Filled(device.c_str());
  const unsigned long long ullNative = pDrive->SASDriveInfo.ullNativeMaxAddress;
  ASSERT_EQ(ullNative, 3125627568ull);
  host.ClearTrace();
  // The native block count as the last LBA is one block too many: refused
  // before the sanitize.
  EXPECT_EQ(+QPXSetAccessibleMaxAddress(pDrive.get(), ullNative), +QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(ChangingScsiOps(host).empty());
  ASSERT_EQ(+QPXSetAccessibleMaxAddress(pDrive.get(), 999999), +QPX_STATUS_SUCCESS);
  EXPECT_EQ(ChangingScsiOps(host), (std::vector<int>{0x48, 0x55, 0x04}));  // SANITIZE, MODE SELECT(10), FORMAT UNIT
  sim::ResetHost();
  ASSERT_TRUE(sim::FindDriveById("sas0", &ref));
  EXPECT_EQ(sim::DriveSectors(ref.pEntry), 1000000u);
}

}  // namespace
