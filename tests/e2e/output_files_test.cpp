// Output files end to end: a name taken by a planted link, a FIFO or a
// folder is refused with the reason and a failure status for the SMART-log
// JSON file (-j), the raw log file (-b) and the debug-data archive (-P); the
// link's target is left as it was, and a FIFO never blocks the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/package_folder.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

const std::string kH820DC = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";

struct Case {
  std::vector<std::string> args;
  std::string strName;  // the output file the run writes
};

const Case kCases[] = {
    {{"-S", "-p", "-j", "x.json", "-n", kH820DC}, "x.json"},
    {{"-S", "-l", "6", "-b", "l.bin", "-n", kH820DC}, "l.bin"},
    {{"-S", "-g", "0", "-b", "l.bin", "-n", kH820DC}, "l.bin"},
    {{"-P", "dbg", "-n", kH820DC}, "dbg.tar"},
};

TEST(OutputFiles, PlantedLinkIsRefusedAndItsTargetKept) {
  simtest::SimHost host;
  e2e::WorkFolder work(host);
  const std::string strVictim = (work.Path() / "victim").string();
  for (const Case& c : kCases) {
    { std::ofstream(strVictim) << "keep"; }
    unlink(c.strName.c_str());
    ASSERT_EQ(symlink("victim", c.strName.c_str()), 0);
    const e2e::RunResult r = e2e::RunQpxcli(c.args);
    EXPECT_NE(0, r.nExitStatus) << c.args[1] << "\n" << r.strOut;
    EXPECT_NE(std::string::npos,
              r.strOut.find("Unable to open file " + c.strName + ": it is a symbolic link, which is not followed\n"))
        << r.strOut;
    EXPECT_EQ("keep", ReadTextFile(strVictim)) << c.args[1];
    unlink(c.strName.c_str());
  }
  // Nothing is left of the refused collections: no folder, no archive.
  EXPECT_EQ(std::set<std::string>({"victim"}), work.Entries());
}

TEST(OutputFiles, FifoAndFolderAreRefusedAtOnce) {
  simtest::SimHost host;
  e2e::WorkFolder work(host);
  for (const Case& c : kCases) {
    for (const bool bFifo : {true, false}) {
      ASSERT_EQ(bFifo ? mkfifo(c.strName.c_str(), 0600) : mkdir(c.strName.c_str(), 0700), 0);
      const e2e::RunResult r = e2e::RunQpxcli(c.args);  // a blocked open would hang here
      EXPECT_NE(0, r.nExitStatus) << c.args[1] << " " << bFifo;
      EXPECT_NE(std::string::npos, r.strOut.find("Unable to open file " + c.strName + ": it is not a regular file\n"))
          << r.strOut;
      ASSERT_EQ(bFifo ? unlink(c.strName.c_str()) : rmdir(c.strName.c_str()), 0);
    }
  }
}

// The archive replaces a regular file of its name only once it is complete;
// the private folder it was made in is gone.
TEST(OutputFiles, ArchiveIsRenamedIntoPlace) {
  simtest::SimHost host;
  e2e::WorkFolder work(host);
  { std::ofstream(work.Path() / "dbg.tar") << "old"; }
  const e2e::RunResult r = e2e::RunQpxcli({"-P", "dbg", "-n", kH820DC});
  ASSERT_EQ(0, r.nExitStatus) << r.strOut;
  EXPECT_EQ(std::set<std::string>({"dbg.tar"}), work.Entries());
  EXPECT_EQ(1u, work.Members("dbg.tar").count("H8DC1947A0213/timestamp_info.txt"));
}

}  // namespace
