// qpxcli -L -d on the demonstration host with TPers: the TCG state of each
// drive as its Level 0 Discovery reports it, one discovery per TCG drive and
// none to the others, and drives whose discovery answer is malformed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "tcg_host.h"

namespace {

// The "TCG Type" and "TCG Status" lines of each drive block, by device name.
std::map<std::string, std::string> TcgLines(const std::string& out) {
  std::map<std::string, std::string> lines;
  std::string device;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line.rfind("Device Name", 0) == 0) device = line.substr(line.find(": ") + 2);
    if (line.rfind("TCG ", 0) == 0) lines[device] += line + "\n";
  }
  return lines;
}

const char kRk590[] =
    "/vmfs/devices/disks/t10.ATA_____Bellwin_WK480RK590SSD1__________________50026B7784A1C3F2____";
const char kSas[] = "/vmfs/devices/disks/naa.5e83a97300045b20";

// Level 0 Discovery commands in the trace, by drive id: SCSI A2h with
// protocol 01h and ComID 0001h, NVMe 82h with CDW10 01000100h, ATA 5Ch
// with features 01h and LBA mid/high 01h/00h.
std::map<std::string, int> Discoveries(const simtest::SimHost& host) {
  std::map<std::string, int> count;
  for (const sim::TRACE_RECORD& r : host.Trace()) {
    if (r.strKind == "scsi" && r.nOpcode == 0xA2 && r.strBytes.substr(2, 6) == "010001") ++count[r.strDrive];
    if (r.strKind == "ata" && r.nOpcode == 0x5C && r.strTaskFile.substr(0, 2) == "01" &&
        r.strTaskFile.substr(6, 4) == "0100")
      ++count[r.strDrive];
    if (r.strKind == "nvme" && r.nOpcode == 0x82 && r.strBytes.substr(80, 8) == "00010001") ++count[r.strDrive];
  }
  return count;
}

TEST(TcgListing, StateOfEachDriveFromItsDiscovery) {
  simtest::SimHost host("demo", [](cJSON* root) {
    tcgtest::AddTpers(root);
    cJSON_AddTrueToObject(root, "trace");
  });
  const e2e::RunResult r = e2e::RunQpxcli({"-L", "-d"});
  ASSERT_EQ(r.nExitStatus, 0) << r.strErr;
  EXPECT_NE(r.strOut.find("STATUS_CODE  : 0"), std::string::npos);
  std::map<std::string, std::string> tcg = TcgLines(r.strOut);
  EXPECT_EQ(tcg["vmhba1"], "TCG Type             : OPAL(0x0203)\nTCG Status           : Activated\n");
  EXPECT_EQ(tcg["vmhba2"], "TCG Type             : PYRITE-2.0(0x0303)\nTCG Status           : Deactivated\n");
  EXPECT_EQ(tcg[kSas], "TCG Status           : Locked\n");
  EXPECT_EQ(tcg[kRk590], "TCG Status           : Locked\n");
  int nNotSupported = 0;
  for (const auto& entry : tcg) nNotSupported += entry.second == "TCG Status           : Not Supported\n";
  EXPECT_GE(nNotSupported, 2);  // the two other SATA drives

  const std::map<std::string, int> discoveries = Discoveries(host);
  EXPECT_EQ(discoveries, (std::map<std::string, int>{{"nvme0", 1}, {"nvme1", 1}, {"sas0", 1}, {"sata0", 1}}));
}

TEST(TcgListing, MalformedDiscoveryAnswers) {
  // A descriptor running past the answer: the NVMe drive is taken as locked
  // and still listed; the records of the SAS and SATA drives cannot be filled.
  simtest::SimHost host("demo", [](cJSON* root) { tcgtest::AddTpers(root, R"(, "discovery_overrun": true)"); });
  const e2e::RunResult r = e2e::RunQpxcli({"-L", "-d"});
  std::map<std::string, std::string> tcg = TcgLines(r.strOut);
  EXPECT_EQ(tcg["vmhba1"], "TCG Type             : OPAL(0x0203)\nTCG Status           : Locked\n");
  EXPECT_EQ(tcg["vmhba2"], "TCG Type             : PYRITE-2.0(0x0303)\nTCG Status           : Locked\n");
  EXPECT_EQ(tcg.count(kSas), 0u) << r.strOut;
  EXPECT_EQ(tcg.count(kRk590), 0u) << r.strOut;
  EXPECT_NE(r.strOut.find("STATUS_CODE  : 38"), std::string::npos) << r.strOut;
}

}  // namespace
