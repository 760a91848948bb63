// Package file helpers: safe serial names, the empty-log check and dumps,
// the status file header, and the file move.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugdata/debug_data_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the package file helpers on real files and reads the results back byte for byte. Tests that
// touch the disk work in a TempDir of their own, which is deleted with its content when the test
// ends. For the status table, LogDbgDataCmdHdr first creates or empties the file and
// LogDbgDataCmdInfo then appends rows to it. The version check reports through the global
// gbIsDebugNewVer, so its test sets that flag before each call.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempDir {
  TempDir() {
    // mkdtemp replaces the X characters in place and returns the same pointer, so this must be a
    // writable array; path then takes its own copy.
    char tmpl[] = "/tmp/qpx-dd-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // remove_all deletes a symbolic link itself and does not follow it to its target.
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Slashes, commas and bytes outside ASCII become underscores, blanks and control characters are
// dropped, and so are leading dots and dashes: "../x" loses its dots and its slash turns into "_".
// When nothing is left, a fixed name stands in, so the result is not empty.
TEST(SafeSerialName, KeepsNamesInsideOneFolder) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"QV8M60P21100418", "QV8M60P21100418"}, {"../x", "_x"},     {"-Ish", "Ish"},
               {" QV 8\tM\r\n", "QV8M"},             {"   ", "NOSERIALDRIVE"}, {"", "NOSERIALDRIVE"},
               {"a,b", "a_b"},                       {"..", "NOSERIALDRIVE"}, {"a/b\xff", "a_b_"}};
  for (const auto& c : cases) EXPECT_EQ(SafeSerialName(c.in), c.out) << c.in;
}

TEST(CheckEmptyDebugLogs, OnlyZeroAndFFBytesAreEmpty) {
  TempDir dir;
  std::vector<unsigned char> buf(512);
  // Mixes both filler values, so a test for one repeated byte would not be enough to call this
  // buffer empty.
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = i % 2 ? 0xFF : 0x00;
  EXPECT_EQ(CheckEmptyDebugLogs(dir.path.c_str(), buf.data(), 512, "a.bin"), QPX_STATUS_INVALID_PARAMETER);
  buf[300] = 0x01;
  EXPECT_EQ(CheckEmptyDebugLogs(dir.path.c_str(), buf.data(), 512, "b.bin"), QPX_STATUS_SUCCESS);
  EXPECT_EQ(CheckEmptyDebugLogs(dir.path.c_str(), buf.data(), 0, "c.bin"), QPX_STATUS_INVALID_PARAMETER);
  // The call with length 0 was refused too but added no line; the list names just the log whose
  // bytes were looked at and found empty.
  EXPECT_EQ(ReadAll(dir.path / "empty_logs_list.txt"), "Log file a.bin is empty may contain all 0x00 or 0xFF's\n");
}

TEST(DumpVUCommandData, AppendsDataAndSkipsEmptyBuffers) {
  TempDir dir;
  DRIVE_INFO drive{};
  const std::string file = (dir.path / "log.bin").string();
  const unsigned char data[] = {1, 2, 3};
  const unsigned char zeros[4] = {};
  EXPECT_EQ(DumpVUCommandData(&drive, data, 3, file.c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(DumpVUCommandData(&drive, data, 3, file.c_str()), QPX_STATUS_SUCCESS);
  // The refused zeros must leave the earlier data alone: the file still holds the two appended
  // copies, 6 bytes.
  EXPECT_EQ(DumpVUCommandData(&drive, zeros, 4, file.c_str()), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(ReadAll(file), std::string("\1\2\3\1\2\3", 6));
  // A name without a folder part is refused, and the last check confirms that nothing appeared in
  // the working directory.
  EXPECT_EQ(DumpVUCommandData(&drive, data, 3, "nofolder.bin"), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(DumpVUCommandData(&drive, data, -1, file.c_str()), QPX_STATUS_INVALID_PARAMETER);
  // This writer has no check for empty data: the 4 zero bytes are appended, and 6 + 4 gives 10.
  EXPECT_EQ(DumpGetDeviceCENumber(&drive, zeros, 4, file.c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(file).size(), 10u);
  EXPECT_FALSE(fs::exists("nofolder.bin"));
}

TEST(LogDbgDataCmdHdr, WritesOrEmptiesTheHeaderOnly) {
  TempDir dir;
  const fs::path file = dir.path / "debug_data_cmd_status_info.csv";
  // The temporary stream closes at the end of the statement, so the old row is on disk before the
  // header is written over it.
  std::ofstream(file) << "old row\n";
  LogDbgDataCmdHdr(dir.path.c_str());
  EXPECT_EQ(ReadAll(file),
            "serial_number, cmd_info, op_code, log_id, cmd_code, cmd_class, binary_file, parsed_outfile, "
            "status_msg, qpx_status\n");
}

TEST(LogDbgDataCmdInfo, RowsByKeyWithTheModelsDecoderFiles) {
  TempDir dir;
  DRIVE_INFO drive{};
  // The space is dropped and the comma replaced, giving QV1_2; a raw comma would shift the columns
  // of the row.
  snprintf(drive.strSerialNumber, sizeof(drive.strSerialNumber), "%s", "QV 1,2");
  // The key sets the command columns and the binary file, while the model sets the decoder's
  // output file, which stays blank for a model without one. Keys must match whole and in case: a
  // lower-case key or a mere prefix writes no row.
  const struct {
    DRIVE_MODEL eModel;
    const char* key;
    const char* row;  // nullptr: no row
  } cases[] = {
      {P4L60PRO, "NVME_SMART_LOG", "QV1_2,NVME_SMART_LOG,0x02,0x02,0x0000,0x0000,smart_data.bin,smart_table.csv,Failed,7\n"},
      {P4L75PRO, "NVME_SMART_LOG", "QV1_2,NVME_SMART_LOG,0x02,0x02,0x0000,0x0000,smart_data.bin,smart.csv,Failed,7\n"},
      {P1X80, "NVME_SMART_LOG", "QV1_2,NVME_SMART_LOG,0x02,0x02,0x0000,0x0000,smart_data.bin,,Failed,7\n"},
      {P9H60MAX, "VU_BFS_INFO", "QV1_2,VU_BFS_INFO,0xC1,0x00,0x0006,0x800B,bfs_info.bin,,Failed,7\n"},
      {P4L60MAX, "VU_PANIC_LOG", "QV1_2,VU_PANIC_LOG,0x02,0x08,0x0000,0x0000,nvmelog_panic.bin,panic_dump.txt,Failed,7\n"},
      {P4L60PRO, "nvme_smart_log", nullptr},
      {P4L60PRO, "NVME_SMART", nullptr},
  };
  for (const auto& c : cases) {
    // Empties the file again, so the text behind the header line belongs to this case alone.
    LogDbgDataCmdHdr(dir.path.c_str());
    drive.eModel = c.eModel;
    LogDbgDataCmdInfo(&drive, dir.path.c_str(), c.key, "Failed", 7);
    std::string text = ReadAll(dir.path / "debug_data_cmd_status_info.csv");
    std::string rows = text.substr(text.find('\n') + 1);
    EXPECT_EQ(rows, c.row ? c.row : "") << c.key;
  }
  // The last case left just the header. The same row written twice is kept twice, which makes 3
  // lines.
  LogDbgDataCmdInfo(&drive, dir.path.c_str(), "VU_MID", "Failed", 24);
  LogDbgDataCmdInfo(&drive, dir.path.c_str(), "VU_MID", "Failed", 24);
  std::string text = ReadAll(dir.path / "debug_data_cmd_status_info.csv");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(GetDebugDataPackageVer, NewFromVersion1Point2) {
  TempDir dir;
  // The flag is true from 1.2 upwards and also when there is no file. A file without a version
  // line gives false, and the colon matters: "Package Version 1.0" gives true, "Package Version:
  // 1.0" gives false.
  const struct {
    const char* text;  // nullptr: no timestamp file
    bool bNew;
  } cases[] = {{nullptr, true},
               {"OS: x\nPackage Version: 1.4\n", true},
               {"Package Version: 1.2\n", true},
               {"Package Version: 1.1\n", false},
               {"OS: x\n", false},
               {"Package Version 1.0\n", true},
               {"Package Version: abc\nPackage Version: 1.0\n", false}};
  for (const auto& c : cases) {
    fs::remove(dir.path / "timestamp_info.txt");
    if (c.text) std::ofstream(dir.path / "timestamp_info.txt") << c.text;
    // Starts from the opposite value, so a call that left the flag untouched would fail.
    gbIsDebugNewVer = !c.bNew;
    GetDebugDataPackageVer(dir.path.c_str());
    EXPECT_EQ(gbIsDebugNewVer, c.bNew) << (c.text ? c.text : "(none)");
  }
  gbIsDebugNewVer = false;
  // A null folder leaves the flag as it was, unlike a folder without the file, which sets it to
  // true.
  GetDebugDataPackageVer(nullptr);
  EXPECT_FALSE(gbIsDebugNewVer);
}

TEST(CopyLogFile, CopiesWholeAndNeverThroughALink) {
  TempDir dir;
  const std::string strLog(40000, 'L');  // more than one chunk of the copy
  std::ofstream(dir.path / "qpxcli.log") << strLog;
  std::ofstream(dir.path / "victim") << "keep";
  fs::create_symlink(dir.path / "victim", dir.path / "planted.txt");
  EXPECT_EQ(CopyLogFile((dir.path / "qpxcli.log").c_str(), (dir.path / "copy.txt").c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir.path / "copy.txt"), strLog);
  // The destination is a link to another file. The copy has to fail without opening the target for
  // writing, which would already have emptied it.
  EXPECT_EQ(CopyLogFile((dir.path / "qpxcli.log").c_str(), (dir.path / "planted.txt").c_str()),
            QPX_STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(ReadAll(dir.path / "victim"), "keep");
  EXPECT_EQ(CopyLogFile((dir.path / "missing.log").c_str(), (dir.path / "other.txt").c_str()),
            QPX_STATUS_INSUFFICIENT_RESOURCES);
  // A missing source must be noticed before the destination is created, or an empty file would
  // stay behind.
  EXPECT_FALSE(fs::exists(dir.path / "other.txt"));
}

TEST(MoveZipFile, MovesOrAnswers8) {
  TempDir dir;
  std::ofstream(dir.path / "a.tar") << "x";
  EXPECT_EQ(MoveZipFile((dir.path / "a.tar").c_str(), (dir.path / "b.tar").c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir.path / "b.tar"), "x");
  // The first move took a.tar away, so this one has no source.
  EXPECT_EQ(MoveZipFile((dir.path / "a.tar").c_str(), (dir.path / "c.tar").c_str()),
            QPX_STATUS_INSUFFICIENT_RESOURCES);
}

}  // namespace
