// The listing's vendor-unique commands on the demonstration host: the lock
// before the SMART reads and the protected-status read between unlock and
// lock on the H820DC, the read alone on the RK590 (which takes no lock),
// nothing on the other maker's drive; the write-protect state in the drive
// status; and the lock that follows a failed read but no failed unlock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// The trace of one drive as "<features>/<command>" for every ATA command,
// SMART commands (B0h) written "smart".
std::string AtaSequence(const simtest::SimHost& host, const std::string& strDrive, bool bVendorOnly) {
  std::string out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    if (r.strDrive != strDrive) continue;
    const std::string command = r.strTaskFile.substr(12, 2);
    const bool bVendor = command == "f7" || command == "fa" || command == "fb" || command == "fc" || command == "fd";
    if (command == "b0" && !bVendorOnly) {
      if (out.size() < 6 || out.compare(out.size() - 6, 6, "smart ") != 0) out += "smart ";
    } else if (bVendor) {
      out += r.strTaskFile.substr(0, 2) + "/" + command + " ";
    }
  }
  return out;
}

std::string LogText(const simtest::SimHost& host) {
  std::ifstream in(host.MappedPath("/scratch/log/qpxcli.log"));
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Adds members to the entry of drive strId in host.json.
std::function<void(cJSON*)> EditDrive(const char* strId, const char* strMember, const char* strJson) {
  return [=](cJSON* root) {
    cJSON* drives = cJSON_GetObjectItem(root, "drives");
    for (cJSON* d = drives->child; d; d = d->next) {
      if (std::string(cJSON_GetObjectItem(d, "id")->valuestring) == strId)
        cJSON_AddItemToObject(d, strMember, cJSON_Parse(strJson));
    }
  };
}

bool AnyDriveLeftUnlocked(const simtest::SimHost&) {
  sim::ResetHost();
  for (const cJSON* d = sim::DriveList()->child; d; d = d->next)
    if (sim::JsonFlag(sim::JsonItem(d, "vu"), "unlocked", false)) return true;
  return false;
}

TEST(ListVendorUniqueTest, LocksBeforeTheSmartReadsAndReadsTheProtectedStatus) {
  simtest::SimHost host("demo");
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  EXPECT_EQ(AtaSequence(host, "sata1", false), "aa/fd smart 55/fd e2/fa aa/fd ");
  EXPECT_EQ(AtaSequence(host, "sata0", true), "20/fa ");
  EXPECT_EQ(AtaSequence(host, "sata2", true), "");
  EXPECT_FALSE(AnyDriveLeftUnlocked(host));
}

TEST(ListVendorUniqueTest, WriteProtectedDriveShowsItsState) {
  simtest::SimHost host("demo", EditDrive("sata0", "vu", R"({"write_protected": true})"));
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  EXPECT_EQ(result.nExitStatus, 0);
  const size_t at = result.strOut.find("Model No             : Bellwin_WK480RK590SSD1");
  ASSERT_NE(at, std::string::npos) << result.strOut;
  const std::string block = result.strOut.substr(at, result.strOut.find("\n\n", at) - at);
  EXPECT_NE(block.find("\nDrive Status         : Attention! The Drive is now in Write Protect(Read Only) Mode. "
                       "Any pending data should be saved to another storage device"),
            std::string::npos)
      << block;
}

TEST(ListVendorUniqueTest, FailedReadIsLockedAfterAndFailedUnlockSendsNothingMore) {
  {
    simtest::SimHost host("demo", EditDrive("sata1", "faults", R"({"fail": [{"ata_opcode": "0xFA", "sub": "0xE2"}]})"));
    const e2e::RunResult result = e2e::RunQpxcli({"-L"});
    EXPECT_EQ(result.nExitStatus, 0);
    EXPECT_EQ(AtaSequence(host, "sata1", true), "aa/fd 55/fd e2/fa aa/fd ");
    EXPECT_NE(LogText(host).find("VU Get Protected Status failed with status 12"), std::string::npos);
    EXPECT_FALSE(AnyDriveLeftUnlocked(host));
  }
  simtest::SimHost host("demo", EditDrive("sata1", "faults", R"({"fail": [{"ata_opcode": "0xFD", "sub": "0x55"}]})"));
  const e2e::RunResult result = e2e::RunQpxcli({"-L"});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_EQ(AtaSequence(host, "sata1", true), "aa/fd 55/fd ");
  EXPECT_NE(LogText(host).find("CheckProtectedStatus: VUUnlock Failed with status 12"), std::string::npos);
}

}  // namespace
