// Package extraction against the host's real tar and unzip: the folder found
// for a debug-data archive, archives refused before anything is extracted
// (names that leave the destination, links), failures of the tools, an
// existing destination, and the names taken for archives.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/package_extraction.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"
#include "unit/cli/archive_fixtures.h"

using archive_fixture::MEMBER;
using archive_fixture::Tar;
using archive_fixture::Zip;

namespace {

// Compared with the whole console output, so each blank and line break counts. The 24 in the text
// is the same status that the function returns.
const std::string kDebugFailure =
    "Unzipping of debug data failed \n\nDebug data is not completely parsed\nCMD_STATUS   : Command failed \n"
    "STATUS_CODE  : 24 \n";
const std::string kFirmwareFailure =
    "Unzipping of FW bin failed \n\nExtracting FW update zip file failed\nCMD_STATUS   : Command failed \n"
    "STATUS_CODE  : 24 \n";

// Uses lstat so that a symbolic link counts even when its target is missing. With stat, a dangling
// link left by a refused archive would go unnoticed.
bool Exists(const std::string& strPath) {
  struct stat st;
  return lstat(strPath.c_str(), &st) == 0;
}

struct ExtractCase {
  const char* strName;
  const char* strArchive;     // file name in the work folder
  std::string strBytes;
  ZIP_PARSE_TYPE eType;
  int nStatus;
  const char* strFolder;      // debug data: the answer after "<dest>"; else the text left in the buffer
  std::string strOutput;
  const char* strExtracted;   // a file under the destination after the run, or null
};

// Google Test prints a failing parameter with this operator; without it the report would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ExtractCase& c) { return os << c.strName; }

// The second field is the tar type flag: '5' is a folder, '0' a plain file, and the link cases
// below use '1' for a hard link and '2' for a symbolic one, with the target in the last field.
const std::vector<MEMBER> kTopFolder = {{"pkg/", '5', "", ""}, {"pkg/fw.bin", '0', "image", ""}};

// Tar headers take 512 bytes each, so the data of pkg/fw.bin begins at byte 1024. Cutting at 1100
// leaves 76 of its 2000 bytes: the listing can still meet a valid header, but the member is
// incomplete.
std::string Truncated() {
  const std::string tar = Tar({{"pkg/", '5', "", ""}, {"pkg/fw.bin", '0', std::string(2000, 'x'), ""}});
  return tar.substr(0, 1100);  // the second header and part of its data
}

// Each case gets a fresh work folder, which it needs because a destination that already exists is
// refused.
class ExtractTest : public ::testing::TestWithParam<ExtractCase> {
 protected:
  simtest::SimHost m_host;
  TempDir m_dir;
};

TEST_P(ExtractTest, FindsTheContentFolderOrRefusesTheArchive) {
  const ExtractCase& c = GetParam();
  const std::string strArchive = m_dir.File(c.strArchive), strDest = m_dir.File("dest");
  WriteTextFile(strArchive, c.strBytes);
  // The buffer serves both ways: it brings in the archive's path and, for a debug archive that was
  // unpacked, takes back the content folder.
  char strPath[1024];
  snprintf(strPath, sizeof strPath, "%s", strArchive.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(UnzipAndGetDirectoryPath(strPath, sizeof strPath, strDest.c_str(), c.eType), c.nStatus);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.strOutput);
  // Only a successful debug archive replaces the path. Firmware archives and refusals have to
  // leave the buffer as it was, so strFolder is not looked at for them.
  if (c.eType == DEBUG_ZIP_FILE && c.nStatus == 0) {
    EXPECT_EQ(std::string(strPath), strDest + c.strFolder);
  } else {
    EXPECT_EQ(std::string(strPath), strArchive);
  }
  if (c.strExtracted) {
    EXPECT_TRUE(Exists(strDest + "/" + c.strExtracted)) << c.strExtracted;
  }
  // The names in the refused rows would land in three places. Both "../x" and "pkg/../../x"
  // resolve to x beside the destination, "/etc/x" would become dest/etc/x once tar drops the
  // leading slash, and dest/pkg would show that harmless members were unpacked before the bad one
  // was noticed.
  if (c.nStatus != 0) {
    // Nothing at all was extracted, inside the destination or beside it.
    EXPECT_FALSE(Exists(m_dir.File("x")));
    EXPECT_FALSE(Exists(m_dir.File("dest/pkg")));
    EXPECT_FALSE(Exists(m_dir.File("dest/etc")));
  }
  struct stat st;
  // Checked for refused archives too: the destination is created in either case and stays behind,
  // empty after a refusal.
  ASSERT_EQ(stat(strDest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // a private folder
}

// The answer comes from the first member's name: "pkg/" and "pkg/a/log.txt" both give "/pkg/",
// while a file at the top such as fw.bin gives "/", the destination itself. An archive without
// members counts as a failure.
INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractTest,
    ::testing::Values(
        ExtractCase{"TarTopFolder", "debug.tar", Tar(kTopFolder), DEBUG_ZIP_FILE, 0, "/pkg/", "", "pkg/fw.bin"},
        ExtractCase{"TarTopBin", "debug.tar", Tar({{"fw.bin", '0', "image", ""}, {"notes.txt", '0', "n", ""}}),
                    DEBUG_ZIP_FILE, 0, "/", "", "notes.txt"},
        // The first member is a file inside the folder: still the top folder.
        ExtractCase{"TarFileFirst", "debug.tar", Tar({{"pkg/a/log.txt", '0', "l", ""}}), DEBUG_ZIP_FILE, 0, "/pkg/",
                    "", "pkg/a/log.txt"},
        ExtractCase{"TarNameWithBlanks", "debug.tar",
                    Tar({{"my pkg/", '5', "", ""}, {"my pkg/a  b.txt", '0', "x", ""}}), DEBUG_ZIP_FILE, 0, "/my pkg/",
                    "", "my pkg/a  b.txt"},
        ExtractCase{"TarAsFirmware", "fw.tar", Tar(kTopFolder), FWBIN_ZIP_FILE, 0, "", "", "pkg/fw.bin"},
        ExtractCase{"ZipTopFolder", "debug.zip", Zip(kTopFolder), DEBUG_ZIP_FILE, 0, "/pkg/", "", "pkg/fw.bin"},
        ExtractCase{"ZipAsFirmware", "FW.ZIP", Zip(kTopFolder), FWBIN_ZIP_FILE, 0, "", "", "pkg/fw.bin"},
        // Members whose mode carries no file type are plain files and folders.
        ExtractCase{"ZipWithoutFileTypes", "fw.zip", Zip({{"pkg/", '?', "", ""}, {"pkg/fw.bin", '?', "image", ""}}),
                    FWBIN_ZIP_FILE, 0, "", "", "pkg/fw.bin"},
        // Refused before anything is extracted.
        ExtractCase{"TarParentFolder", "debug.tar", Tar({{"pkg/", '5', "", ""}, {"pkg/../../x", '0', "x", ""}}),
                    DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"TarLeadingParent", "fw.tar", Tar({{"../x", '0', "x", ""}}), FWBIN_ZIP_FILE, 24, "",
                    kFirmwareFailure, nullptr},
        ExtractCase{"TarAbsoluteName", "debug.tar", Tar({{"pkg/", '5', "", ""}, {"/etc/x", '0', "x", ""}}),
                    DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"TarSymbolicLink", "debug.tar",
                    Tar({{"pkg/", '5', "", ""}, {"pkg/up", '2', "", ".."}, {"pkg/up/x", '0', "x", ""}}),
                    DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"TarHardLink", "debug.tar", Tar({{"pkg/", '5', "", ""}, {"pkg/passwd", '1', "", "/etc/passwd"}}),
                    DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"ZipSymbolicLink", "debug.zip", Zip({{"pkg/", '5', "", ""}, {"pkg/up", '2', "", "/tmp"}}),
                    DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"ZipParentFolder", "fw.zip", Zip({{"../x", '0', "x", ""}}), FWBIN_ZIP_FILE, 24, "",
                    kFirmwareFailure, nullptr},
        // The tools' own failures count.
        ExtractCase{"TruncatedTar", "debug.tar", Truncated(), DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"NotAZip", "debug.zip", "PK not really", DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr},
        ExtractCase{"EmptyTar", "debug.tar", Tar({}), DEBUG_ZIP_FILE, 24, "", kDebugFailure, nullptr}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.strName); });

// More members, or more bytes, than an archive may unpack: refused with a
// message before anything is extracted.
TEST(Extract, ArchivesBeyondTheLimitsAreRefused) {
  std::vector<MEMBER> many;
  // The loop includes 10000 itself, which makes 10001 members, one over the limit. Taking one away
  // below gives the largest count that is still accepted.
  for (int i = 0; i <= 10000; ++i) many.push_back({"f" + std::to_string(i), '0', "", ""});
  std::vector<MEMBER> few = many;
  few.pop_back();
  // The size rows declare 0x80000000 bytes, or 2 GiB, per member. Two of them make exactly 4 GiB
  // and are accepted, and one byte more is refused. A sum kept in 32 bits would wrap to 0 at that
  // point and never reach the limit.
  struct {
    std::vector<MEMBER> members;
    const char* strLead;     // the message before the archive's name; null when it is unpacked
    const char* strTail;     // and after it
  } const cases[] = {
      {few, nullptr, nullptr},
      {many, "\nThe archive ", " holds 10001 members, more than the 10000 that are unpacked: nothing extracted\n"},
      {{{"a", '0', "a", "", 0x80000000u}, {"b", '0', "b", "", 0x80000000u}}, nullptr, nullptr},
      {{{"a", '0', "a", "", 0x80000000u}, {"b", '0', "b", "", 0x80000000u}, {"c", '0', "c", "", 1}},
       "\nThe members of the archive ", " add up to more than 4 GiB: nothing extracted\n"},
  };
  for (const auto& c : cases) {
    simtest::SimHost host;
    TempDir dir;
    const std::string strArchive = dir.File("fw.zip");
    WriteTextFile(strArchive, Zip(c.members));
    host.ClearTrace();
    testing::internal::CaptureStdout();
    const bool bUnpacked = UnZipFolder(strArchive.c_str(), dir.File("dest").c_str(), nullptr);
    const std::string strOutput = testing::internal::GetCapturedStdout();
    size_t nPrograms = 0;
    // Only the extracting call has "-q" as its first argument, so the listing calls are left out.
    // An accepted archive needs exactly one such call and a refused one none.
    for (const sim::TRACE_RECORD& r : host.Trace("program")) nPrograms += r.argv[1] == "-q" ? 1 : 0;
    if (c.strLead == nullptr) {
      // Sizes the listing claims are only counted: the extraction itself may fail.
      EXPECT_EQ(nPrograms, 1u) << strOutput;
      EXPECT_EQ(strOutput, "");
      continue;
    }
    EXPECT_FALSE(bUnpacked);
    EXPECT_EQ(nPrograms, 0u);
    EXPECT_EQ(strOutput, c.strLead + strArchive + c.strTail);
  }
}

TEST(Extract, ExistingDestinationIsRefused) {
  simtest::SimHost host;
  TempDir dir;
  WriteTextFile(dir.File("debug.tar"), Tar(kTopFolder));
  // Even an empty folder is refused. The output is then just the one line about the folder,
  // without the block that a bad archive prints, though the status is 24 in both cases.
  ASSERT_EQ(mkdir(dir.File("dest").c_str(), 0777), 0);
  char strPath[1024];
  snprintf(strPath, sizeof strPath, "%s", dir.File("debug.tar").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(UnzipAndGetDirectoryPath(strPath, sizeof strPath, dir.File("dest").c_str(), DEBUG_ZIP_FILE), 24);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to create directory " + dir.File("dest") + "\n");
  EXPECT_FALSE(Exists(dir.File("dest/pkg")));
}

TEST(Extract, FolderThatDoesNotFitTheBufferIsRefused) {
  simtest::SimHost host;
  TempDir dir;
  WriteTextFile(dir.File("d.tar"), Tar({{std::string(90, 'p') + "/", '5', "", ""}}));
  std::string strPath = dir.File("d.tar");
  const size_t nSize = dir.File("dest/").size() + 90;  // one short of the folder and its terminator
  // Growing the string fills it with zero bytes, so the archive's path stays terminated inside a
  // buffer of exactly nSize bytes. The archive's path fits; the folder with its 90-letter name
  // does not.
  strPath.resize(nSize);
  testing::internal::CaptureStdout();
  EXPECT_EQ(UnzipAndGetDirectoryPath(&strPath[0], nSize, dir.File("dest").c_str(), DEBUG_ZIP_FILE), 24);
  testing::internal::GetCapturedStdout();
  // Going through c_str() drops the zero padding, so this compares only the path, which must not
  // be partly overwritten.
  EXPECT_EQ(std::string(strPath.c_str()), dir.File("d.tar"));
}

// The number of programs started must not grow with the archive. For 201 members there are three
// calls: one lists the names, one lists the details and the last extracts. The order is compared
// as well, since both listings have to come before the extraction for an archive to be refused in
// time.
TEST(Extract, TwoHostProgramsListAndOneExtractsWhateverTheMemberCount) {
  simtest::SimHost host;
  TempDir dir;
  std::vector<MEMBER> members = {{"pkg/", '5', "", ""}};
  for (int i = 0; i < 200; ++i) members.push_back({"pkg/f" + std::to_string(i), '0', "x", ""});
  WriteTextFile(dir.File("d.tar"), Tar(members));
  host.ClearTrace();
  std::string strFirst;
  EXPECT_TRUE(UnZipFolder(dir.File("d.tar").c_str(), dir.File("dest").c_str(), &strFirst));
  EXPECT_EQ(strFirst, "pkg/");
  // The last member added, which shows that the single call unpacked the whole archive.
  EXPECT_TRUE(Exists(dir.File("dest/pkg/f199")));
  std::vector<std::vector<std::string>> programs;
  for (const sim::TRACE_RECORD& r : host.Trace("program")) programs.push_back(r.argv);
  const std::vector<std::vector<std::string>> expected = {
      {"tar", "-tf", dir.File("d.tar")},
      {"tar", "-tvf", dir.File("d.tar")},
      {"tar", "-xf", dir.File("d.tar"), "-C", dir.File("dest")},
  };
  EXPECT_EQ(programs, expected);
}

// "-v.zip" and "-d" would be read as options if they were handed to unzip as they stand.
TEST(Extract, NamesBeginningWithADashAreNoOptions) {
  simtest::SimHost host;
  TempDir dir;
  WriteTextFile(dir.File("-v.zip"), Zip(kTopFolder));
  char strPrevious[4096];
  ASSERT_NE(getcwd(strPrevious, sizeof strPrevious), nullptr);
  // The names begin with a dash only when they are relative, so the test has to work from inside
  // the folder. The working directory belongs to the whole process, so it is put back at the end;
  // the checks in between are EXPECT ones and do not leave early.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  EXPECT_TRUE(UnZipFolder("-v.zip", "-d", nullptr));
  EXPECT_TRUE(Exists(dir.File("-d/pkg/fw.bin")));
  ASSERT_EQ(chdir(strPrevious), 0);
}

// The extension may stand anywhere in the name, as in a.zip.old and pkg.tar.gz, but only in all
// lower or all upper case: pkg.Zip is refused. A null name is answered with false.
TEST(Extract, ArchiveNames) {
  for (const char* strYes : {"pkg.tar.gz", "PKG.ZIP", "pkg.zip", "pkg.TAR", "a.zip.old"}) EXPECT_TRUE(IsZipPackage(strYes)) << strYes;
  for (const char* strNo : {"pkg.tgz", "pkg.Zip", "firmware", "pkg.gz", ""}) EXPECT_FALSE(IsZipPackage(strNo)) << strNo;
  EXPECT_FALSE(IsZipPackage(nullptr));
}

// A folder counts only when it holds something, so the empty one has to be checked before the file
// is written into it.
TEST(Extract, DebugFolderCheck) {
  TempDir dir;
  EXPECT_FALSE(IsValidDebugDirectory(dir.Path().c_str(), 0));
  WriteTextFile(dir.File("a"), "a");
  EXPECT_TRUE(IsValidDebugDirectory(dir.Path().c_str(), 0));
  EXPECT_FALSE(IsValidDebugDirectory(dir.File("missing").c_str(), 0));
}

}  // namespace
