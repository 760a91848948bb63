/*
 * Runs the file helpers against real files, links, pipes and folders, mostly inside a TempDir that
 * disappears with the test. WriteTextFile and ReadTextFile prepare and inspect contents, so a
 * helper is not checked by its own counterpart. The expected codes differ by helper: a write gives
 * 0 or 8, an image size 0 or 15, while removing a tree gives 1 for success and 0 for refusal.
 */
#include "base/file_utils.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "unit/base/temp_dir.h"

namespace {

TEST(ReadBinaryFile, WholeFileWithAndWithoutFolder) {
  TempDir dir;
  // The explicit length 3 matters: the first byte is 00h, so a string built from the plain literal
  // would be empty.
  WriteTextFile(dir.File("id.bin"), std::string("\x00\x01\xFF", 3));
  long lSize = 0;
  unsigned char* p = ReadBinaryFile(dir.Path().c_str(), "id.bin", &lSize, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(lSize, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 3), std::string("\x00\x01\xFF", 3));
  free(p);
  // With a null folder the name is used as the whole path.
  p = ReadBinaryFile(nullptr, dir.File("id.bin").c_str(), &lSize, 1);
  ASSERT_NE(p, nullptr);
  free(p);
}

TEST(ReadBinaryFile, Refusals) {
  TempDir dir;
  WriteTextFile(dir.File("empty.bin"), "");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // Starting at -1 shows that the 0 below was stored by the call, although it returned null.
  long lSize = -1;
  EXPECT_EQ(ReadBinaryFile(dir.Path().c_str(), "empty.bin", &lSize, 1), nullptr);
  EXPECT_EQ(lSize, 0);
  EXPECT_EQ(ReadBinaryFile(dir.Path().c_str(), "missing.bin", &lSize, 1), nullptr);
  EXPECT_EQ(ReadBinaryFile(dir.Path().c_str(), "empty.bin", &lSize, 0), nullptr);
  // A FIFO is no file: refused without waiting for a writer.
  EXPECT_EQ(ReadBinaryFile(dir.Path().c_str(), "fifo", &lSize, 1), nullptr);
  EXPECT_EQ(ReadBinaryFile(nullptr, dir.Path().c_str(), &lSize, 1), nullptr);  // a folder
}

TEST(ReadBinaryFile, RetriesOncePerSecond) {
  long lSize = 0;
  const uint64_t ullStart = PlatformMonotonicMs();
  EXPECT_EQ(ReadBinaryFile(nullptr, "/nonexistent/qpx/file.bin", &lSize, 2), nullptr);
  // Two tries with a one-second pause after each take about 2,000 ms; the bound leaves 100 ms of
  // slack. There is no upper bound, so a slow machine does not fail the test.
  EXPECT_GE(PlatformMonotonicMs() - ullStart, 1900u);  // a pause after each failed try
}

TEST(WriteBinaryFile, ReplaceAndAppend) {
  TempDir dir;
  const std::string strPath = dir.File("out.bin");
  const unsigned char aucA[] = {'a', 'b'};
  const unsigned char aucB[] = {'c'};
  // The last argument true appends and false replaces. The steps build on each other: "ab", then
  // "abc", then "c" alone.
  EXPECT_EQ(WriteBinaryFile(strPath.c_str(), aucA, 2, true), 0);  // created when missing
  EXPECT_EQ(WriteBinaryFile(strPath.c_str(), aucB, 1, true), 0);
  EXPECT_EQ(ReadTextFile(strPath), "abc");
  EXPECT_EQ(WriteBinaryFile(strPath.c_str(), aucB, 1, false), 0);
  EXPECT_EQ(ReadTextFile(strPath), "c");
  EXPECT_EQ(WriteBinaryFile(strPath.c_str(), aucB, 0, false), 8);  // nothing written is a failure
  EXPECT_EQ(WriteBinaryFile(dir.File("no/such/dir").c_str(), aucB, 1, false), 8);
}

TEST(WriteBinaryFile, NeverFollowsALinkOrOpensANonRegularFile) {
  TempDir dir;
  const std::string strTarget = dir.File("victim");
  WriteTextFile(strTarget, "keep");
  // The link points to an existing regular file, so the refusals below come from the link itself
  // and not from its target.
  ASSERT_EQ(symlink(strTarget.c_str(), dir.File("planted").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const unsigned char aucData[] = {'x'};
  EXPECT_EQ(WriteBinaryFile(dir.File("planted").c_str(), aucData, 1, false), 8);
  EXPECT_EQ(WriteBinaryFile(dir.File("planted").c_str(), aucData, 1, true), 8);
  // Unchanged text also shows that the target was not truncated before the refusal.
  EXPECT_EQ(ReadTextFile(strTarget), "keep");
  // Nobody reads this FIFO, so a plain blocking open for writing would hang the test instead of
  // failing it.
  EXPECT_EQ(WriteBinaryFile(dir.File("fifo").c_str(), aucData, 1, true), 8);
  EXPECT_EQ(WriteBinaryFile(dir.Path().c_str(), aucData, 1, true), 8);
  EXPECT_EQ(OpenOutputFile("/dev/null", true), nullptr);
}

TEST(CheckOutputPath, OnlyANewNameOrARegularFileIsTaken) {
  TempDir dir;
  WriteTextFile(dir.File("old.json"), "{}");
  ASSERT_EQ(symlink(dir.File("old.json").c_str(), dir.File("planted.json").c_str()), 0);
  // The target "gone" is never created. A check that followed the link would find nothing there
  // and accept the path as a new name.
  ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("dangling.json").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.json").c_str(), 0600), 0);
  const struct {
    std::string strPath;
    int nErrno;
    const char* strReason;
  } cases[] = {{dir.File("new.json"), 0, nullptr},
               {dir.File("old.json"), 0, nullptr},
               {dir.File("planted.json"), ELOOP, "it is a symbolic link, which is not followed"},
               {dir.File("dangling.json"), ELOOP, "it is a symbolic link, which is not followed"},
               {dir.File("fifo.json"), EINVAL, "it is not a regular file"},
               {dir.Path(), EINVAL, "it is not a regular file"},
               {"", EINVAL, "it is not a regular file"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CheckOutputPath(c.strPath.c_str()), c.nErrno) << c.strPath;
    // Rows without a reason are accepted paths, which have no failure text to compare.
    if (c.strReason) {
      EXPECT_EQ(OutputFileFailure(c.strPath.c_str(), c.nErrno),
                "Unable to open file " + c.strPath + ": " + c.strReason + "\n");
    }
  }
  // An errno outside the two special reasons falls back to the system's own error text.
  EXPECT_EQ(OutputFileFailure("a/b.bin", ENOENT), "Unable to open file a/b.bin: No such file or directory\n");
}

TEST(GetImageSize, SizeOrInvalidImage) {
  TempDir dir;
  WriteTextFile(dir.File("fw.bin"), std::string(4100, 'f'));
  unsigned int uiSize = 0;
  EXPECT_EQ(GetImageSize(dir.File("fw.bin").c_str(), &uiSize), 0);
  EXPECT_EQ(uiSize, 4100u);
  EXPECT_EQ(GetImageSize(dir.File("missing.bin").c_str(), &uiSize), 15);
  EXPECT_EQ(GetImageSize(dir.Path().c_str(), &uiSize), 15);
}

TEST(RemoveExtractedDirectory, TreeGoesLinksAreNotFollowed) {
  TempDir dir;
  // The link's target lives in a second folder, so a removal that went through the link would be
  // noticed by the loss of "precious".
  TempDir outside;
  WriteTextFile(outside.File("precious"), "keep");
  const std::string strTree = dir.File("pkg");
  ASSERT_EQ(mkdir(strTree.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((strTree + "/stage 1").c_str(), 0700), 0);
  // The blank and the semicolon would split this name if it were pasted into a shell command;
  // removal has to treat it as one plain name.
  WriteTextFile(strTree + "/stage 1/fw;rm -rf x.bin", "img");
  WriteTextFile(strTree + "/firmware.properties", "v=2");
  ASSERT_EQ(symlink(outside.Path().c_str(), (strTree + "/link").c_str()), 0);
  EXPECT_EQ(RemoveExtractedDirectory(strTree.c_str()), 1);
  struct stat st;
  EXPECT_NE(lstat(strTree.c_str(), &st), 0);
  EXPECT_EQ(ReadTextFile(outside.File("precious")), "keep");
  EXPECT_EQ(RemoveExtractedDirectory(strTree.c_str()), 1);  // already gone
  // These name the root, the working directory, its parent or nothing at all, and "a/.." leads
  // back to where it started. The cast is needed because a bare nullptr would keep the list from
  // having one element type.
  for (const char* strPath : {"", "/", "//", ".", "..", "a/..", static_cast<const char*>(nullptr)})
    EXPECT_EQ(RemoveExtractedDirectory(strPath), 0) << (strPath ? strPath : "(null)");
}

}  // namespace
