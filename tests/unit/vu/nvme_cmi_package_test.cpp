// The CMI package moved to and from a simulated Tirnel-group drive: the file
// in flagged chunks, the package read back by version-3 segments into a file,
// and the refusals (models, files, the drive).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "../base/temp_dir.h"
#include "base/log.h"
#include "base/status.h"
#include "vs_test_host.h"
#include "vu/nvme_cmi_package.h"
#include "vu/nvme_vs_exchange.h"

using vu_test::DataByte;
using vu_test::LogText;
using vu_test::Nvme;

namespace {

// Joins four traced bytes, lowest first. The offset n counts from the start of the message header,
// so the payload begins at 12.
uint32_t DataU32(const sim::TRACE_RECORD& r, size_t n) {
  return DataByte(r, n) | DataByte(r, n + 1) << 8 | DataByte(r, n + 2) << 16 | DataByte(r, n + 3) << 24;
}

// Debug-level lines logged while it lives (the settings file left unread).
class DebugLog {
 public:
  // The initializers save the old values before the body changes them. IsIniFileRead is set as
  // well, so that reading the settings does not replace the level chosen here.
  DebugLog() : m_eLevel(LogSettingInfo.loglevel), m_nRead(IsIniFileRead) {
    IsIniFileRead = 1;
    LogSettingInfo.loglevel = LOGLEVEL_DEBUG;
  }
  // Puts both globals back, so the debug level does not leak into later tests even when an
  // assertion leaves the scope early.
  ~DebugLog() {
    LogSettingInfo.loglevel = m_eLevel;
    IsIniFileRead = m_nRead;
  }

 private:
  LOGLEVEL m_eLevel;
  int m_nRead;
};

// Byte i is 7 * i + i / 256, cut to 8 bits. The second term makes neighbouring 256-byte blocks
// differ (byte 0 is 0, byte 256 is 1), so a chunk that is lost, repeated or shifted changes the
// comparison.
std::string Package(size_t nBytes) {
  std::string s(nBytes, '\0');
  for (size_t i = 0; i < nBytes; ++i) s[i] = static_cast<char>(i * 7 + i / 256);
  return s;
}

// 131,041 is 2 * 65,520 + 1, which forces two full chunks and a last one of a single byte. A full
// request is 12 header bytes, a 4-byte flag and 65,520 file bytes, together 65,536. The read has
// no flag, so an answer carries up to 65,524 bytes and the package comes back in two.
TEST(CmiPackage, SentInFlaggedChunksAndReadBack) {
  simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceTirnel));
  TempDir dir;
  const std::string package = Package(131041);
  WriteTextFile(dir.File("cmi.bin"), package);
  ASSERT_EQ(0, VUSetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), dir.File("cmi.bin").c_str()));
  vu_test::VS_TRACE t = vu_test::VsTrace(host);
  ASSERT_EQ(3u, t.requests.size());
  EXPECT_EQ(65536u, t.requests[0].ullLength);
  // The last request (short enough to be traced with its data): class 8007h,
  // code 61h, payload 5 bytes, flag 1, the last byte of the file.
  const sim::TRACE_RECORD& last = t.requests[2];
  EXPECT_EQ(0x8007u, DataByte(last, 2) | DataByte(last, 3) << 8);
  EXPECT_EQ(0x61u, DataByte(last, 4));
  EXPECT_EQ(5u, DataU32(last, 8));
  EXPECT_EQ(1u, DataU32(last, 12));
  EXPECT_EQ(static_cast<unsigned char>(package.back()), DataByte(last, 16));
  sim::DRIVE_REF ref;
  // Looks into the simulated drive's own state, because the trace alone does not show how it put
  // the chunks together.
  ASSERT_TRUE(sim::FindDriveById("vs", &ref));
  const cJSON* chunks = sim::JsonItem(sim::JsonItem(ref.pEntry, "vendor_specific"), "cmi_chunks");
  char* printed = cJSON_PrintUnformatted(chunks);
  EXPECT_STREQ("[65520,65520,1]", printed) << "the drive stores the package at the flagged chunk";
  cJSON_free(printed);
  // The drive stored what the chunks carried: it reads back byte for byte.
  host.ClearTrace();
  ASSERT_EQ(0, VUGetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), 0x1234, dir.File("out.bin").c_str()));
  // Compared inside EXPECT_TRUE so that a mismatch does not print 128 KB of binary data.
  EXPECT_TRUE(package == ReadTextFile(dir.File("out.bin")));
  t = vu_test::VsTrace(host);
  ASSERT_EQ(2u, t.requests.size()) << "65,524 bytes, then the last 65,517";
  const sim::TRACE_RECORD& r = t.requests[1];
  EXPECT_EQ(3u, DataByte(r, 1)) << "data format 3";
  EXPECT_EQ(0x60u, DataByte(r, 4));
  EXPECT_EQ(52u, DataU32(r, 8));
  // The 52 payload bytes fill request bytes 12-63: these eight dwords, the caller's 0x1234 at 44,
  // and sixteen FFh bytes from 48. The second request is the one checked, since only there is the
  // collected count not 0.
  const uint32_t aV3[] = {0, 32, 0, 0, 20, 65524, 65524, 0};  // offset 20: the bytes collected so far
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(aV3[i], DataU32(r, 12 + 4 * i)) << "payload header dword " << i;
  EXPECT_EQ(0x1234u, DataU32(r, 44));
  for (size_t i = 48; i < 64; ++i) EXPECT_EQ(0xFFu, DataByte(r, i)) << i;
}

TEST(CmiPackage, SetRefusals) {
  // JSON has no hex numbers: 32775 is class 8007h and 97 is code 61h, so the scripted refusal
  // meets only the set request.
  simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceTirnel,
                                            R"({"script": {"class": 32775, "code": 97, "status": 6}})"));
  TempDir dir;
  WriteTextFile(dir.File("empty.bin"), "");
  WriteTextFile(dir.File("big.bin"), Package(70000));
  // Opening a FIFO for reading normally blocks until a writer appears, so without the refusal this
  // row would hang and not just fail.
  ASSERT_EQ(0, mkfifo(dir.File("fifo").c_str(), 0600));
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    std::string strFile;
    int nStatus;
    const char* strPrinted;
  } cases[] = {
      {"not a Tirnel-group drive", P1X80, dir.File("big.bin"), QPX_STATUS_COMMAND_NOT_SUPPORTED, ""},
      {"missing file", P4L60PRO, dir.File("none.bin"), QPX_STATUS_INVALID_PARAMETER, "Failed to open file "},
      {"a FIFO is not read", P4L60PRO, dir.File("fifo"), QPX_STATUS_INVALID_PARAMETER, "Failed to open file "},
      {"a directory", P4L60PRO, dir.Path(), QPX_STATUS_INVALID_PARAMETER, "Failed to open file "},
      {"empty file: nothing sent", P4L60PRO, dir.File("empty.bin"), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strName);
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.nStatus, VUSetCMIPackageNVME(Nvme(c.eModel, 4).get(), c.strFile.c_str()));
    const std::string printed = testing::internal::GetCapturedStdout();
    // Position 0 means the output starts with the expected text. An empty expected text matches
    // any output, so those rows check only the status and the trace.
    EXPECT_EQ(0u, printed.find(c.strPrinted));
    EXPECT_TRUE(host.Trace("nvme").empty());
  }
  EXPECT_NE(std::string::npos, LogText(host).find("Support added only for Tirnel & Ulmar drive models!"));
  // The drive refuses the first chunk: the transfer ends there.
  EXPECT_EQ(VS_RESULT_INVALID_FIELD, VUSetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), dir.File("big.bin").c_str()));
  // 70,000 bytes need two chunks, 65,520 and 4,480, so a single request shows that the second was
  // not tried.
  EXPECT_EQ(1u, vu_test::VsTrace(host).requests.size());
  EXPECT_NE(std::string::npos, LogText(host).find("Set CMI VS command failed with Status : 171!"));
}

TEST(CmiPackage, GetRefusalsWriteNoFile) {
  TempDir dir;
  {
    // No package on the drive: an empty answer.
    simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceTirnel));
    // The existing content must survive, which means the output file may be opened for writing
    // only once the drive has delivered a package.
    WriteTextFile(dir.File("kept.bin"), "old");
    EXPECT_EQ(QPX_STATUS_IO_ERROR, VUGetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), 1, dir.File("kept.bin").c_str()));
    EXPECT_EQ("old", ReadTextFile(dir.File("kept.bin")));
    EXPECT_NE(std::string::npos, LogText(host).find("Get CMI Package VS command reports 0 size payload!"));
    EXPECT_EQ(QPX_STATUS_COMMAND_NOT_SUPPORTED,
              VUGetCMIPackageNVME(Nvme(P1X80, 4).get(), 1, dir.File("x.bin").c_str()));
  }
  {
    simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceTirnel, R"({"cmi_package": "0102030405"})"));
    {
      // The output path is a directory, so the read from the drive succeeds and opening the file
      // fails. The inner scope limits the debug level to this one call.
      DebugLog debug;
      EXPECT_EQ(QPX_STATUS_SYSTEM_ERROR, VUGetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), 1, dir.Path().c_str()));
    }
    EXPECT_NE(std::string::npos, LogText(host).find("Failed to open cmi_package.bin for reading!"));
    EXPECT_EQ(0, VUGetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), 1, dir.File("small.bin").c_str()));
    EXPECT_EQ(std::string("\1\2\3\4\5"), ReadTextFile(dir.File("small.bin")));
  }
  simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceTirnel, R"({"script": {"status": 1}})"));
  EXPECT_EQ(VS_RESULT_AUTH_REQUIRED, VUGetCMIPackageNVME(Nvme(P4L60PRO, 4).get(), 1, dir.File("y.bin").c_str()));
  EXPECT_NE(std::string::npos, LogText(host).find("Get CMI Package VS command failed!"));
  struct stat st;
  // stat() has to fail: a refused read must not leave even an empty file behind.
  EXPECT_NE(0, stat(dir.File("y.bin").c_str(), &st));
}

}  // namespace
