// Package file helpers: safe serial names, the empty-log check and dumps,
// the status file header, and the file move.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugdata/debug_data_files.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/qpx-dd-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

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
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = i % 2 ? 0xFF : 0x00;
  EXPECT_EQ(CheckEmptyDebugLogs(dir.path.c_str(), buf.data(), 512, "a.bin"), QPX_STATUS_INVALID_PARAMETER);
  buf[300] = 0x01;
  EXPECT_EQ(CheckEmptyDebugLogs(dir.path.c_str(), buf.data(), 512, "b.bin"), QPX_STATUS_SUCCESS);
  EXPECT_EQ(CheckEmptyDebugLogs(dir.path.c_str(), buf.data(), 0, "c.bin"), QPX_STATUS_INVALID_PARAMETER);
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
  EXPECT_EQ(DumpVUCommandData(&drive, zeros, 4, file.c_str()), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(ReadAll(file), std::string("\1\2\3\1\2\3", 6));
  EXPECT_EQ(DumpVUCommandData(&drive, data, 3, "nofolder.bin"), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(DumpVUCommandData(&drive, data, -1, file.c_str()), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(DumpGetDeviceCENumber(&drive, zeros, 4, file.c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(file).size(), 10u);
  EXPECT_FALSE(fs::exists("nofolder.bin"));
}

TEST(LogDbgDataCmdHdr, WritesOrEmptiesTheHeaderOnly) {
  TempDir dir;
  const fs::path file = dir.path / "debug_data_cmd_status_info.csv";
  std::ofstream(file) << "old row\n";
  LogDbgDataCmdHdr(dir.path.c_str());
  EXPECT_EQ(ReadAll(file),
            "serial_number, cmd_info, op_code, log_id, cmd_code, cmd_class, binary_file, parsed_outfile, "
            "status_msg, qpx_status\n");
}

TEST(MoveZipFile, MovesOrAnswers8) {
  TempDir dir;
  std::ofstream(dir.path / "a.tar") << "x";
  EXPECT_EQ(MoveZipFile((dir.path / "a.tar").c_str(), (dir.path / "b.tar").c_str()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadAll(dir.path / "b.tar"), "x");
  EXPECT_EQ(MoveZipFile((dir.path / "a.tar").c_str(), (dir.path / "c.tar").c_str()),
            QPX_STATUS_INSUFFICIENT_RESOURCES);
}

}  // namespace
