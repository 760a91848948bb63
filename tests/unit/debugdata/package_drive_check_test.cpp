// The drive check of debug-data packages: tar packages made here, holding a
// firmware event log written by debug_package_fixture.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/printer.h"
#include "debug_package_fixture.h"
#include "debugdata/package_drive_check.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

using ddtest::LogBytes;
using ddtest::RecordBytes;
using ddtest::RECORD;

// A work folder inside a simulated host; the check unpacks into its "temp".
class PackageFolder {
 public:
  // m_dir can be built from m_host.Folder() because m_host is declared first. The old working
  // folder is saved before the change, and from then on bare names such as "p.tar" and "temp"
  // resolve inside m_dir.
  PackageFolder() : m_dir(m_host.Folder() + "/work") {
    fs::create_directories(m_dir);
    m_prev = fs::current_path();
    fs::current_path(m_dir);
  }
  // Leaves the folder before m_host, which owns its parent, is destroyed.
  ~PackageFolder() { fs::current_path(m_prev); }

  // strName.tar holding <serial>/Controller/<log file> (no file when log is null).
  std::string Make(const std::string& strName, const std::string& strSerial, const std::string* pLog,
                   const std::string& strLogFile = "gplog_A0.bin") {
    const fs::path tree = m_dir / ("src-" + strName);
    fs::create_directories(tree / strSerial / "Controller");
    std::ofstream(tree / strSerial / "timestamp_info.txt") << "OS: test\n";
    // With a null log the Controller folder still exists but is empty, which gives a well-formed
    // archive without a log.
    if (pLog) std::ofstream(tree / strSerial / "Controller" / strLogFile, std::ios::binary) << *pLog;
    const std::string archive = strName + ".tar";
    // With -C the entries start at the serial folder and not at the full path. That folder name is
    // the only place where the serial is written here, and the tests expect it back after "Drive".
    const std::string cmd = "tar -cf '" + (m_dir / archive).string() + "' -C '" + tree.string() + "' " + strSerial;
    EXPECT_EQ(system(cmd.c_str()), 0);
    // Only the archive stays behind. Its bare name is returned, which works because the working
    // folder is m_dir.
    fs::remove_all(tree);
    return archive;
  }
  const fs::path& Dir() const { return m_dir; }

 private:
  simtest::SimHost m_host;
  fs::path m_dir, m_prev;
};

// The check's text: it goes to the -s file when one is open.
struct CHECK_RESULT {
  QPX_STATUS eStatus;
  std::string strText;
};
// RunOSV runs with the global gfp pointing to a temporary file, and the old pointer is put back
// before the text is read, so output of later code does not land in a closed file.
CHECK_RESULT Check(const std::string& strPackage) {
  FILE* fp = tmpfile();
  FILE* previous = gfp;
  gfp = fp;
  const QPX_STATUS status = RunOSV(strPackage.c_str());
  gfp = previous;
  std::string text;
  // A stream that was written to must be repositioned before it can be read; this also flushes the
  // buffered text.
  rewind(fp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) text.append(buf, n);
  fclose(fp);
  return {status, text};
}

// The first column is 20 characters wide, so the expected rows pad "FW" with 18 spaces and
// "Hardware" with 12.
const std::string kHeader =
    "Issue(s) found!\n\nEvent Type          Event Description\n----------          -----------------\n";

TEST(RunOSV, ReportsCategoriesOnceWithinTheLastThreePowerCycles) {
  // The window is found by counting runs of equal power cycles from the end. With cycles 6, 7, 8,
  // 9 the fourth run is cycle 6, so its 0x103 is left out and 7 to 9 are examined. In the FFFFh
  // case the runs are 5, 6, 7, 8: the 0x103 of cycle 5 is outside, but the FFFFh record right
  // after it is already inside. The A500h cases turn on distance in records: two away from 0x100
  // is skipped, three away is reported.
  const struct {
    const char* strCase;
    // Each record is given as power cycle, event type and data length.
    std::vector<RECORD> records;
    std::string strExpected;  // after "\nDrive SN1: "
  } cases[] = {
      {"three cycles only: nothing examined", {{7, 0x103, 0}, {8, 0x103, 0}, {9, 0x111, 0}}, "No issues found.\n"},
      {"cycle 6 starts the fourth run: 7-9 examined",
       {{6, 0x103, 0}, {7, 0x10D, 4}, {8, 0x5, 0}, {9, 0x111, 0}},
       kHeader + "FW                  Bootup time longer than 5s\nHost                Temperature is too high\n"},
      {"repeated categories print once",
       {{5, 0x1, 0}, {6, 0x103, 0}, {7, 0x103, 0}, {7, 0x10D, 0}, {8, 0x233, 0}},
       kHeader + "FW                  Write Protect\nFW                  Bootup time longer than 5s\n"},
      {"Cap Fail and Power Back Up Fail share one flag",
       {{0, 0x1, 0}, {1, 0x1, 0}, {2, 0x60001, 0}, {2, 0x60053, 0}, {3, 0x60002, 0}},
       kHeader + "Hardware            Cap Fail\nHost                Brown Out\n"},
      {"FFFFh counts start no run and belong to the window",
       {{5, 0x103, 0}, {0xFFFF, 0x5190, 0}, {6, 0x1, 0}, {0xFFFF, 0x7002, 0}, {7, 0x1, 0}, {8, 0x1, 0}},
       kHeader + "Hardware            SRAM ECC\nHardware            NOR Fail\n"},
      {"type bits 28-31 are not part of the code", {{1, 0x1, 0}, {2, 0x30000103, 0}, {3, 0x1, 0}, {4, 0x1, 0}},
       kHeader + "FW                  Write Protect\n"},
      {"A500h two records after a firmware update is skipped",
       {{0, 0x1, 0}, {1, 0x1, 0}, {2, 0x100, 0}, {2, 0x1, 0}, {2, 0xA500, 0}, {3, 0x1, 0}}, "No issues found.\n"},
      {"A500h two records before a firmware update is skipped",
       {{0, 0x1, 0}, {1, 0x1, 0}, {2, 0xA500, 0}, {2, 0x1, 0}, {3, 0x100, 0}}, "No issues found.\n"},
      {"A500h three records after it is reported",
       {{0, 0x1, 0}, {1, 0x1, 0}, {2, 0x100, 0}, {2, 0x1, 0}, {2, 0x1, 0}, {3, 0xA500, 0}},
       kHeader + "FW                  Command time exceed 5s\n"},
      {"A500h as the last record", {{1, 0x1, 0}, {2, 0x1, 0}, {3, 0x1, 0}, {4, 0xA500, 0}},
       kHeader + "FW                  Command time exceed 5s\n"},
      {"ranges at both ends", {{1, 0x1, 0}, {2, 0xA55F, 0}, {3, 0x10004, 0}, {4, 0x190E, 0}},
       kHeader + "FW                  Assert\nHardware            DRAM ECC\nHost                Interface Error\n"},
      {"codes beside a range are no issue", {{1, 0x1, 0}, {2, 0x1904, 0}, {3, 0x5184, 0}, {4, 0xA560, 0}},
       "No issues found.\n"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps its archive and its "temp" apart from those of the other
    // cases.
    PackageFolder folder;
    const std::string log = LogBytes(c.records);
    const CHECK_RESULT r = Check(folder.Make("p", "SN1", &log));
    EXPECT_EQ(r.eStatus, QPX_STATUS_SUCCESS) << c.strCase;
    EXPECT_EQ(r.strText, "\nDrive SN1: " + c.strExpected) << c.strCase;
    EXPECT_FALSE(fs::exists(folder.Dir() / "temp")) << c.strCase;
  }
}

TEST(RunOSV, TheListEndsAtABadChecksumOrATruncatedHeader) {
  PackageFolder folder;
  // Four cycles are needed, since with three or fewer nothing would be examined and the checks
  // below would pass for the wrong reason. Type 0x1 is no issue, so these records add no text.
  std::string log = LogBytes({{1, 0x1, 0}, {2, 0x1, 0}, {3, 0x1, 0}, {4, 0x1, 0}});
  // Type 0x103 in the newest cycle would be reported as Write Protect if the record were accepted.
  std::string bad = RecordBytes({4, 0x103, 0}, 9);
  // Changing one byte makes the record disagree with its checksum while its length stays the same.
  bad[19] = static_cast<char>(bad[19] + 1);
  // An intact record follows the bad one, and it must not be reported either.
  const std::string withBad = log + bad + RecordBytes({4, 0x111, 0}, 10);
  EXPECT_EQ(Check(folder.Make("bad", "SN2", &withBad)).strText, "\nDrive SN2: No issues found.\n");
  // A data length running past the end leaves the next header outside.
  const std::string truncated = log + RecordBytes({4, 0x103, 0}, 9).substr(0, 12);
  // All three checks share one folder, which works because a finished check removes its "temp";
  // one left behind would make the next check refuse to run.
  EXPECT_EQ(Check(folder.Make("cut", "SN3", &truncated)).strText, "\nDrive SN3: No issues found.\n");
  // The length field promises 60000 bytes of data, but only the first 40 bytes of the record are
  // kept.
  const std::string longData = log + RecordBytes({4, 0x1, 60000}, 9).substr(0, 40);
  EXPECT_EQ(Check(folder.Make("long", "SN4", &longData)).strText, "\nDrive SN4: No issues found.\n");
}

TEST(RunOSV, FindsTheFirmwareLogWhenTheGeneralPurposeLogIsMissing) {
  PackageFolder folder;
  // The only issue sits in the fourth cycle, so it lies in the window and shows that the records
  // of firmware_log.bin were really read.
  const std::string log = LogBytes({{1, 0x1, 0}, {2, 0x1, 0}, {3, 0x1, 0}, {4, 0xC002, 0}});
  const CHECK_RESULT r = Check(folder.Make("fw", "SN5", &log, "firmware_log.bin"));
  EXPECT_EQ(r.strText, "\nDrive SN5: " + kHeader + "Hardware            NAND Die Fail\n");
}

TEST(RunOSV, PackagesThatCannotBeReadAreReported) {
  PackageFolder folder;
  const std::string noLog = folder.Make("nolog", "SN6", nullptr);
  // The archive unpacks but holds no log, which gives an I/O error; the text file below is turned
  // down as an invalid parameter. Both print the same message with the package name and no "Drive"
  // line.
  CHECK_RESULT r = Check(noLog);
  EXPECT_EQ(r.eStatus, QPX_STATUS_IO_ERROR);
  EXPECT_EQ(r.strText, "\n\nFailed to get data from debug package nolog.tar\n\n");
  EXPECT_FALSE(fs::exists(folder.Dir() / "temp"));

  std::ofstream(folder.Dir() / "notes.txt") << "not a package";
  r = Check("notes.txt");
  EXPECT_EQ(r.eStatus, QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(r.strText, "\n\nFailed to get data from debug package notes.txt\n\n");

  // A "temp" that is there already is refused and kept as it is.
  const std::string log = LogBytes({{1, 0x103, 0}});
  // The package itself is sound, so the failure below can come only from the "temp" folder that
  // exists beforehand.
  const std::string good = folder.Make("good", "SN7", &log);
  fs::create_directories(folder.Dir() / "temp");
  std::ofstream(folder.Dir() / "temp" / "mine.txt") << "keep";
  r = Check(good);
  EXPECT_NE(r.eStatus, QPX_STATUS_SUCCESS);
  EXPECT_TRUE(fs::exists(folder.Dir() / "temp" / "mine.txt"));
}

TEST(HandleEvent, PrintsTheHeaderOnceAndEachCategoryOnce) {
  FILE* fp = tmpfile();
  // Each category has its own flag, kept by the caller. Whether the header was printed is
  // remembered outside these two, which is why the test has to reset it first.
  bool bA = false, bB = false;
  // The flags of a previous check are cleared by RunOSV only; start from a
  // check of a missing package to clear them.
  FILE* previous = gfp;
  gfp = fp;
  RunOSV("missing");
  gfp = previous;
  // The rewind must come before the truncation: it flushes the text RunOSV left in the buffer,
  // which could otherwise reach the file later, and it moves the position to 0 so that new text
  // does not start after a gap of zero bytes.
  rewind(fp);
  ASSERT_EQ(ftruncate(fileno(fp), 0), 0);
  EXPECT_TRUE(HandleEvent("FW", "Write Protect", fp, bA));
  // bA is now set, so the call returns false and prints nothing.
  EXPECT_FALSE(HandleEvent("FW", "Write Protect", fp, bA));
  // A different flag lets this category through, but the header is not printed a second time.
  EXPECT_TRUE(HandleEvent("Host", "Brown Out", fp, bB));
  EXPECT_TRUE(bA && bB);
  rewind(fp);
  // The zeroed buffer and a read of one byte less than its size keep the text terminated for the
  // comparison.
  char buf[1024] = {};
  fread(buf, 1, sizeof(buf) - 1, fp);
  fclose(fp);
  EXPECT_EQ(std::string(buf), kHeader + "FW                  Write Protect\nHost                Brown Out\n");
}

}  // namespace
