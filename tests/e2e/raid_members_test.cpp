// Drives behind a RAID controller end to end, on a host from the "raid"
// template: the demonstration drives plus controller 0 with the maker's SATA
// drive as device 5, another maker's as device 7, a device that is no disk
// (9), the maker's SAS drive (11), not listed, and one whose id does not fit
// a name (300).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

std::vector<std::string> DeviceNames(const std::string& strOut) {
  std::vector<std::string> names;
  const std::string kKey = "Device Name          : ";
  for (size_t at = strOut.find(kKey); at != std::string::npos; at = strOut.find(kKey, at + 1)) {
    const size_t begin = at + kKey.size();
    names.push_back(strOut.substr(begin, strOut.find('\n', begin) - begin));
  }
  return names;
}

// The "op" texts of the host's RAID library packets, in order.
std::vector<std::string> RaidOps(const simtest::SimHost& host) {
  std::vector<std::string> ops;
  for (const sim::TRACE_RECORD& r : host.Trace("raid")) ops.push_back(simtest::TraceText(r, "op"));
  return ops;
}

size_t Count(const std::vector<std::string>& v, const std::string& s) {
  size_t n = 0;
  for (const std::string& e : v) n += e == s;
  return n;
}

TEST(RaidMembersE2e, ListShowsTheMakersSataMemberBetweenDiskPathsAndAdapters) {
  simtest::SimHost host("raid");
  const e2e::RunResult run = e2e::RunQpxcli({"-L"});
  ASSERT_EQ(run.nExitStatus, 0) << run.strOut << run.strErr;

  const std::vector<std::string> names = DeviceNames(run.strOut);
  ASSERT_EQ(names.size(), 7u) << run.strOut;
  size_t nMember = 0;
  while (nMember < names.size() && names[nMember] != "mraid0:5") ++nMember;
  ASSERT_LT(nMember, names.size()) << run.strOut;
  for (size_t i = 0; i < nMember; ++i) EXPECT_EQ(names[i].rfind("/vmfs/devices/disks/", 0), 0u) << names[i];
  EXPECT_EQ(names[nMember + 1], "vmhba1");
  for (const char* other : {"mraid0:7", "mraid0:9", "mraid0:11", "mraid0:300", "mraid0:44"}) {
    EXPECT_EQ(run.strOut.find(other), std::string::npos) << other;
  }
  const size_t at = run.strOut.find("Device Name          : mraid0:5");
  EXPECT_NE(run.strOut.find("Serial No            : H8DC2011B0455", at), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("Model No             : Quvera SSD H820DC 480GB", at), std::string::npos);

  // The library is set up once per process and left at exit.
  const std::vector<std::string> ops = RaidOps(host);
  EXPECT_EQ(Count(ops, "0/0"), 1u);
  EXPECT_EQ(Count(ops, "0/3"), 1u);
  EXPECT_EQ(ops.back(), "0/9");
}

TEST(RaidMembersE2e, NamedMembersAreValidatedThroughTheLibrary) {
  simtest::SimHost host("raid");
  const struct {
    const char* strName;
    int nExit;
  } kCases[] = {
      {"mraid0:5", 0},   // the maker's SATA drive
      {"MRAID0:5", 0},   // names are read in any case
      {"mraid0:7", 17},  // another maker's drive
      {"mraid0:9", 17},  // not a disk
      {"mraid0:11", 17}, // a SAS drive: not reached
      {"mraid0:6", 2},   // no such device
      {"mraid1:5", 2},   // no such controller
  };
  for (const auto& c : kCases) {
    const e2e::RunResult run = e2e::RunQpxcli({"-L", "-n", c.strName});
    EXPECT_EQ(run.nExitStatus, c.nExit) << c.strName << "\n" << run.strOut;
  }
  const e2e::RunResult run = e2e::RunQpxcli({"-L", "-n", "mraid0:5"});
  EXPECT_NE(run.strOut.find("Serial No            : H8DC2011B0455"), std::string::npos) << run.strOut;
}

TEST(RaidMembersE2e, WithoutTheLibraryTheOtherDrivesAreListed) {
  simtest::SimHost host("raid", [](cJSON* root) {
    cJSON* faults = cJSON_AddObjectToObject(root, "faults");
    cJSON_AddTrueToObject(faults, "raid_library_missing");
  });
  const e2e::RunResult list = e2e::RunQpxcli({"-L"});
  EXPECT_EQ(list.nExitStatus, 0) << list.strOut;
  EXPECT_EQ(DeviceNames(list.strOut).size(), 6u) << list.strOut;
  EXPECT_EQ(list.strOut.find("mraid"), std::string::npos);
  EXPECT_EQ(e2e::RunQpxcli({"-L", "-n", "mraid0:5"}).nExitStatus, 19);
  EXPECT_TRUE(host.Trace("raid").empty());
}

}  // namespace
