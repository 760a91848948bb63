// The NVMe vendor-log collectors against simulated drives: the commands each
// sends (from the trace), the buffers and files they leave, and the hostile
// headers they refuse. Expected bytes are computed here from the simulated
// drives' documented patterns, not from the collectors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../base/temp_dir.h"
#include "../vu/vu_test_host.h"
#include "base/status.h"
#include "drive/nvme_vendor_logs.h"

using vu_test::Cdw;
using vu_test::LogText;
using vu_test::Nvme;

namespace {

// The id is also the serial. strExtra goes in right after the namespaces array, so it must be
// empty or begin with a comma, as in `, "nvme_logs": {...}`. nAdapter must match the number the
// test later gives to Nvme(), or the record would name another adapter.
std::string Drive(const char* id, int nAdapter, const std::string& strExtra) {
  return std::string(R"({"id": ")") + id + R"(", "type": "nvme", "adapter": "vmhba)" + std::to_string(nAdapter) +
         R"(", "model": "LOG TEST", "serial": ")" + id + R"(", "firmware": "LF01",
      "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0}])" + strExtra + "}";
}

// A file that cannot be opened reads as an empty vector, the same as an empty file. Where the
// difference matters the tests ask Exists() as well.
std::vector<uint8_t> ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True for a directory too, since a successful stat() is the whole test.
bool Exists(const std::string& strPath) {
  struct stat st;
  return stat(strPath.c_str(), &st) == 0;
}

// Lowest byte first and without a bounds check: p must already hold n + 4 bytes. The dword count
// 25000 (61A8h) at offset 8 becomes A8 61 00 00.
void PutLe32(std::vector<uint8_t>* p, size_t n, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*p)[n + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A hex blob file in the host folder, named for a "hex" member.
void WriteBlob(const simtest::SimHost& host, const std::string& strName, const std::vector<uint8_t>& bytes) {
  // The host has to exist first, because its folder is the target; the blob must then be written
  // before the collector runs. The stream closes on return, so the drive finds a complete file.
  std::ofstream out(host.Folder() + "/" + strName);
  char hex[4];
  // Two digits and the terminator fit in hex[4]. The line break after each 32 bytes only keeps the
  // blob readable.
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(hex, sizeof hex, "%02x", bytes[i]);
    out << hex << ((i % 32 == 31) ? "\n" : "");
  }
}

// ---- Common logs ------------------------------------------------------------

// Log bytes after the 12-byte header: (7 i) mod 251.
std::vector<uint8_t> CommonLog(size_t nSize, uint8_t ucVersion, uint32_t uiDwords) {
  // nSize must be at least 12, as the header is written without a check. nSize and uiDwords are
  // independent, so a header can claim a length its log does not have. The pattern repeats after
  // 251 bytes, which does not divide the piece sizes, so a piece copied to the wrong offset shows
  // up in the comparison.
  std::vector<uint8_t> log(nSize, 0);
  for (size_t i = 12; i < nSize; ++i) log[i] = static_cast<uint8_t>((7 * i) % 251);
  log[1] = ucVersion;
  PutLe32(&log, 8, uiDwords);
  return log;
}

// ucMdts goes into the drive record, not into the simulated drive. nCallerSize is what
// *nBufferSize holds before the call. aCdw10 and aOffset run in parallel, one element per expected
// command, and must have equal lengths because one index reads both.
struct CommonCase {
  const char* strName;
  DRIVE_MODEL eModel;
  uint8_t ucMdts;
  uint8_t ucAsked;
  uint8_t ucWire;               // the log id the drive keeps it under
  std::vector<uint8_t> log;     // the drive's log
  int nCallerSize;
  int nStatus;
  int nSize;                    // *nBufferSize afterwards
  std::vector<uint32_t> aCdw10;  // of every command
  std::vector<uint32_t> aOffset;
};

TEST(CommonLogPage, ReadsInPiecesAndSizesFromTheHeader) {
  // Byte 1 is 0 here, a version that the P1X80 row refuses, yet P1U70IT accepts this log: the
  // drive model chooses which header rule applies. The two copies each change one byte, the chunk
  // count or the version, so each refusal has a single cause.
  std::vector<uint8_t> galdo4(8192, 0x5A);
  galdo4[0] = 4, galdo4[1] = 0, galdo4[2] = 0x04, galdo4[3] = 0x80;
  std::vector<uint8_t> galdo9 = galdo4;
  galdo9[0] = 9;
  std::vector<uint8_t> galdoBadVersion = galdo4;
  galdoBadVersion[3] = 0x81;
  // The upper half of CDW10 is the dword count less one: 3FFFh is 16,384 dwords or 64 KiB, 1FFFh
  // is 32 KiB. The first read asks for 64 KiB whatever the MDTS; later ones follow it, MDTS 3
  // giving 8 pages of 4 KiB. For 100,000 bytes the offsets are 0, 65,536 and 98,304, and the last
  // read is still a full 32 KiB although 1,696 bytes remain.
  const std::vector<CommonCase> cases = {
      {"version 1, 100,000 bytes, MDTS 3", P1X80, 3, 0xC1, 0xC1, CommonLog(100000, 1, 25000), 0, 0, 100000,
       {0x3FFF00C1, 0x1FFF00C1, 0x1FFF00C1}, {0, 65536, 98304}},
      {"version 1, size 0", P1X80, 3, 0xC2, 0xC2, CommonLog(4096, 1, 0), 0, 0, 0, {0x3FFF00C2}, {0}},
      {"version 0 is refused", P1X80, 3, 0xC1, 0xC1, CommonLog(4096, 0, 1024), 0, QPX_STATUS_INVALID_PARAMETER, 0,
       {0x3FFF00C1}, {0}},
      {"other version takes the caller's size", Y8, 0, 0xC4, 0xC4, CommonLog(8192, 2, 99), 8192, 0, 8192,
       {0x3FFF00C4}, {0}},
      {"PRYLE reads C2h as D2h", PRYLE, 4, 0xC2, 0xD2, CommonLog(70000, 1, 17500), 0, 0, 70000,
       {0x3FFF00D2, 0x3FFF00D2}, {0, 65536}},
      {"Galdo event log, 4 chunks", P1U70IT, 3, 0xC1, 0xC1, galdo4, 0, 0, 8192, {0x3FFF00C1}, {0}},
      {"Galdo event log, 9 chunks", P3H30, 3, 0xC1, 0xC1, galdo9, 0, QPX_STATUS_INVALID_PARAMETER, 0, {0x3FFF00C1}, {0}},
      {"Galdo event log, bad version", P1U70IT, 3, 0xC1, 0xC1, galdoBadVersion, 0, QPX_STATUS_INVALID_PARAMETER, 0,
       {0x3FFF00C1}, {0}},
      {"a dword count beyond the cap", P1X80, 3, 0xC1, 0xC1, CommonLog(4096, 1, 0xFFFFFFFFu), 0,
       QPX_STATUS_INVALID_PARAMETER, 0, {0x3FFF00C1}, {0}},
  };
  for (const CommonCase& c : cases) {
    SCOPED_TRACE(c.strName);
    // The log is stored under the wire id, so the PRYLE row finds its data only if C2h was turned
    // into D2h. "size" is the real length of the blob, whatever the header claims.
    char strLogs[128];
    snprintf(strLogs, sizeof strLogs, R"(, "nvme_logs": {"0x%02X": {"size": %zu, "hex": "log.hex"}})", c.ucWire,
             c.log.size());
    simtest::SimHost host(R"({"drives": [)" + Drive("client", 1, strLogs) + "]}");
    WriteBlob(host, "log.hex", c.log);
    auto pDrive = Nvme(c.eModel, 1);
    pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS = c.ucMdts;
    // Starting from null lets the check below accept both a buffer that was released and reset and
    // one that was never set.
    unsigned char* pBuffer = nullptr;
    int nSize = c.nCallerSize;
    EXPECT_EQ(c.nStatus, NVMEGetQuveraCommonLogPage(pDrive.get(), c.ucAsked, &pBuffer, &nSize));
    const auto trace = host.Trace("nvme");
    // Has to stop the test on a mismatch, since the loop uses the trace index on the expected
    // vectors.
    ASSERT_EQ(c.aCdw10.size(), trace.size());
    for (size_t i = 0; i < trace.size(); ++i) {
      EXPECT_EQ(2, trace[i].nOpcode);
      // The namespace id is all ones: the log is asked of the controller, not of one namespace.
      EXPECT_EQ(0xFFFFFFFFu, Cdw(trace[i], 1));
      EXPECT_EQ(c.aCdw10[i], Cdw(trace[i], 10)) << "command " << i;
      EXPECT_EQ(c.aOffset[i], Cdw(trace[i], 12)) << "command " << i;
      EXPECT_EQ(10000000u, trace[i].ullTimeout);
    }
    // Success does not promise a buffer: a header that gives size 0 returns status 0 and leaves
    // the pointer null.
    if (c.nStatus == 0 && c.nSize > 0) {
      EXPECT_EQ(c.nSize, nSize);
      ASSERT_NE(nullptr, pBuffer);
      EXPECT_EQ(0, memcmp(pBuffer, c.log.data(), static_cast<size_t>(c.nSize)));
    } else {
      EXPECT_EQ(nullptr, pBuffer);
    }
    // The caller owns the buffer and releases it with free(); for the rows without one this does
    // nothing.
    free(pBuffer);
  }
}

// A model without these logs, a log id not offered for the model, and a null size pointer are each
// turned down by the arguments alone, which the empty trace shows.
TEST(CommonLogPage, RefusesDrivesAndLogsOutsideTheRules) {
  simtest::SimHost host(R"({"drives": [)" + Drive("client", 1, "") + "]}");
  unsigned char* pBuffer = nullptr;
  int nSize = 0;
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetQuveraCommonLogPage(Nvme(P4L60PRO, 1).get(), 0xC1, &pBuffer, &nSize));
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetQuveraCommonLogPage(Nvme(P1X80, 1).get(), 0xC3, &pBuffer, &nSize));
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetQuveraCommonLogPage(Nvme(P1X80, 1).get(), 0xC1, &pBuffer, nullptr));
  EXPECT_TRUE(host.Trace("nvme").empty());
}

TEST(CommonLogPage, AFailedPieceFreesTheLogAndReturnsTheStatus) {
  // "mdts" limits the simulated drive itself, here to 32 KiB, while the record made below is
  // filled by hand and claims 64 KiB. The two can disagree because nothing copies one to the
  // other.
  simtest::SimHost host(R"({"drives": [)" + Drive("client", 1, R"(, "nvme_logs": {"0xC1": {"size": 70000, "hex": "log.hex"}}, "mdts": 3)") + "]}");
  WriteBlob(host, "log.hex", CommonLog(70000, 1, 17500));
  auto pDrive = Nvme(P1X80, 1);
  pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.ucMDTS = 4;  // asks more than the drive takes
  unsigned char* pBuffer = nullptr;
  int nSize = 0;
  // The first 64 KiB read goes beyond the drive's 32 KiB transfer too.
  EXPECT_NE(0, NVMEGetQuveraCommonLogPage(pDrive.get(), 0xC1, &pBuffer, &nSize));
  EXPECT_EQ(nullptr, pBuffer);
  EXPECT_NE(std::string::npos, LogText(host).find("Failed to get Log page data from vmhba1"));
}

// ---- Tirnel ring logs ---------------------------------------------------------

// The file a copy should leave: the header the drive showed, then ring bytes
// [from, to) of each stretch; ring byte i is (E3h + i) mod 256.
std::vector<uint8_t> RingFile(uint32_t uiCurrent, uint32_t uiMax, uint32_t uiWp,
                              const std::vector<std::pair<uint32_t, uint32_t>>& stretches) {
  // The header takes 32 bytes, four little-endian dwords and 16 zero bytes. Ring offsets count
  // from the start of the header, so data begins at 32, where the byte is (227 + 32) mod 256 = 3.
  // The stretches are appended in the order given, oldest first for a wrapped ring.
  std::vector<uint8_t> file(32, 0);
  PutLe32(&file, 0, 0xE3);
  PutLe32(&file, 4, uiCurrent);
  PutLe32(&file, 8, uiMax);
  PutLe32(&file, 12, uiWp);
  for (const auto& s : stretches)
    for (uint32_t i = s.first; i < s.second; ++i) file.push_back(static_cast<uint8_t>(0xE3 + i));
  return file;
}

// nDTS is the piece size in bytes, rounded up to whole dwords: 10 gives 3 dwords. file is the
// exact expected content, header included.
struct RingCase {
  const char* strName;
  std::string strRing;  // the "0xE3" member
  int nDTS;
  std::vector<uint8_t> file;
  size_t nCommands;
  uint32_t uiFirstPieceCdw10;  // 0: not checked
};

TEST(TirnelLogPage, CopiesTheRingWhileTheDriveWrites) {
  // One header read, then a piece and a header re-read for each step: 192 bytes in pieces of 64
  // make 1 + 3 x 2 = 7 commands. The wrapped ring copies 512 and 480 bytes in two pieces each,
  // giving 9. A pointer that moves ahead leaves the first header in the file; one that keeps
  // moving back ends with status 0, the last pointer seen (36) and no ring bytes.
  const std::vector<RingCase> cases = {
      {"empty log", R"({"current": 32, "max": 4096, "wp": 32})", 0, RingFile(32, 4096, 32, {}), 1, 0},
      {"not wrapped, three pieces", R"({"current": 224, "max": 4096, "wp": 224})", 64,
       RingFile(224, 4096, 224, {{32, 224}}), 7, 0x000F00E3},
      {"wrapped: oldest then newest", R"({"current": 1024, "max": 1024, "wp": 512})", 256,
       RingFile(1024, 1024, 512, {{512, 1024}, {32, 512}}), 9, 0x003F00E3},
      {"pointer moving on ahead of the copy", R"({"current": 160, "max": 4096, "wp": 160, "moves": [200, 240]})", 64,
       RingFile(160, 4096, 160, {{32, 160}}), 5, 0},
      {"pointer moving back: five attempts keep the header", R"({"current": 256, "max": 4096, "wp": 256,
        "moves": [64, 48, 40, 36]})", 64, RingFile(256, 4096, 36, {}), 9, 0},
      {"nDTS 10: pieces of 3 dwords", R"({"current": 56, "max": 4096, "wp": 56})", 10,
       RingFile(56, 4096, 56, {{32, 56}}), 5, 0x000200E3},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.strName);
    simtest::SimHost host(R"({"drives": [)" + Drive("tirnel", 3, R"(, "ring_logs": {"0xE3": )" + c.strRing + "}") + "]}");
    TempDir dir;
    auto pDrive = Nvme(P4L60PRO, 3);
    EXPECT_EQ(0, NVMEGetTirnelCommonLogPage(pDrive.get(), 0xE3, dir.Path().c_str(), "e3.bin", c.nDTS));
    EXPECT_EQ(c.file, ReadFile(dir.File("e3.bin")));
    const auto trace = host.Trace("nvme");
    EXPECT_EQ(c.nCommands, trace.size());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(0x000700E3u, Cdw(trace[0], 10)) << "header read, 8 dwords, no log-specific field";
    // The empty log stops after its header read, so there is no piece or re-read to look at.
    if (c.uiFirstPieceCdw10 && trace.size() > 2) {
      EXPECT_EQ(c.uiFirstPieceCdw10, Cdw(trace[1], 10));
      EXPECT_EQ(0x000701E3u, Cdw(trace[2], 10)) << "header re-read with log-specific field 1";
    }
  }
}

TEST(TirnelLogPage, FailsOnHeaderSizesOutsideTheRuleWithoutAFile) {
  // The three headers break one rule each: a write pointer above the current size, a current size
  // above the maximum, and a write pointer inside the 32-byte header.
  for (const char* ring : {R"({"current": 100, "max": 4096, "wp": 200})", R"({"current": 8192, "max": 4096, "wp": 64})",
                           R"({"current": 100, "max": 4096, "wp": 16})"}) {
    SCOPED_TRACE(ring);
    simtest::SimHost host(R"({"drives": [)" + Drive("tirnel", 3, std::string(R"(, "ring_logs": {"0xE3": )") + ring + "}") + "]}");
    TempDir dir;
    EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER,
              NVMEGetTirnelCommonLogPage(Nvme(P4L60PRO, 3).get(), 0xE3, dir.Path().c_str(), "e3.bin", 0));
    EXPECT_FALSE(Exists(dir.File("e3.bin")));
    EXPECT_NE(std::string::npos, LogText(host).find("Invalid Log Page size data in Header for Log ID : 0xE3 !"));
  }
  {
    // A header re-read whose write pointer falls below 32 ends the copy too.
    simtest::SimHost host(R"({"drives": [)" +
                          Drive("tirnel", 3, R"(, "ring_logs": {"0xE3": {"current": 256, "max": 4096, "wp": 256,
                                                "moves": [16]}})") + "]}");
    TempDir dir;
    EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER,
              NVMEGetTirnelCommonLogPage(Nvme(P4L60PRO, 3).get(), 0xE3, dir.Path().c_str(), "e3.bin", 64));
  }
  // From here on the refusals come before any command: a model without ring logs, a log id outside
  // the set, and a directory name too long for the path.
  simtest::SimHost host(R"({"drives": [)" + Drive("tirnel", 3, "") + "]}");
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetTirnelCommonLogPage(Nvme(P1X80, 3).get(), 0xE3, "/tmp", "x", 0));
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetTirnelCommonLogPage(Nvme(P4L60PRO, 3).get(), 0xE5, "/tmp", "x", 0));
  const std::string longDir(3000, 'd');
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER,
            NVMEGetTirnelCommonLogPage(Nvme(P4L60PRO, 3).get(), 0xE3, longDir.c_str(), "x", 0));
  EXPECT_TRUE(host.Trace("nvme").empty());
}

// ---- Phison logs ------------------------------------------------------------

TEST(PhisonLog, DumpsEveryValidPageOfEveryBlock) {
  // 1 x 2 x 1 = 2 blocks; page word 9 / 3 = 3 pages; pages 0 and 1 valid.
  simtest::SimHost host(R"({"drives": [)" + Drive("phison", 2, R"(, "phison_log": {"units": 1, "dies": 2, "planes": 1,
      "page_word": 9, "valid_pages": 2})") + "]}");
  TempDir dir;
  // The collector makes the Sabv directory itself, inside the folder it is given, and names the
  // files by block and page.
  EXPECT_EQ(0, NVMEGetPhisonLog(Nvme(P8P70PRO, 2).get(), dir.Path().c_str()));
  struct stat st;
  ASSERT_EQ(0, stat(dir.File("Sabv").c_str(), &st));
  EXPECT_EQ(0755u, st.st_mode & 0777u);
  for (int b = 0; b < 2; ++b)
    for (int p = 0; p < 3; ++p) {
      const std::string path = dir.File("Sabv/DL_B" + std::to_string(b) + "_P" + std::to_string(p) + ".bin");
      SCOPED_TRACE(path);
      // Page 2 is read like the others, but it is not valid and so leaves no file.
      if (p == 2) {
        EXPECT_FALSE(Exists(path));
        continue;
      }
      const std::vector<uint8_t> page = ReadFile(path);
      ASSERT_EQ(16896u, page.size());
      EXPECT_EQ(b, page[0]);
      EXPECT_EQ(p, page[2]);
      EXPECT_EQ(static_cast<uint8_t>(b + p + 100), page[100]);
      // Bit 7 of this byte, just past the first 16,384, is set in the pages that were kept.
      EXPECT_TRUE(page[16387] & 0x80);
    }
  // activation, system information, activation, start; per page activation
  // and read (the invalid page ends its block); activation, stop.
  const auto trace = host.Trace("nvme");
  // 4 + 12 + 2 = 18 commands. Page 2 counts because it must be read before it is known to be
  // invalid. Block 0 takes indexes 4 to 9, so block 1 starts at 10 with an activation and its
  // first read is at 11.
  ASSERT_EQ(4u + 2 * 3 * 2 + 2, trace.size());
  EXPECT_EQ(0xD0, trace[0].nOpcode);
  EXPECT_EQ(0x00000400u, Cdw(trace[1], 10));
  EXPECT_EQ(0x00000080u, Cdw(trace[1], 12));
  // Start, read and stop share the low half 2381h and differ in the byte above it: 1, 0 and 2.
  // CDW13 of a read holds the page in its upper half and the block in its lower half.
  EXPECT_EQ(0x00012381u, Cdw(trace[3], 12));
  EXPECT_EQ(0x00002381u, Cdw(trace[5], 12));
  EXPECT_EQ(0x00010000u, Cdw(trace[7], 13)) << "block 0, page 1";
  EXPECT_EQ(0x00000001u, Cdw(trace[11], 13)) << "block 1, page 0";
  EXPECT_EQ(0x00022381u, Cdw(trace.back(), 12));
  for (const auto& r : trace) EXPECT_EQ(0, std::string(r.strResult).compare(0, 1, "0")) << r.strResult;
}

TEST(PhisonLog, TooManyPagesAreRefusedBeforeLogging) {
  // 64 x 64 x 4 blocks of 100 pages: 1,638,400 pages, above 2^20.
  simtest::SimHost host(R"({"drives": [)" + Drive("phison", 2, R"(, "phison_log": {"units": 64, "dies": 64,
      "planes": 4, "page_word": 300})") + "]}");
  TempDir dir;
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetPhisonLog(Nvme(P8P70PRO, 2).get(), dir.Path().c_str()));
  EXPECT_EQ(2u, host.Trace("nvme").size()) << "activation and system information only";
}

TEST(PhisonLog, AnExistingDirectoryGives19WithNothingSent) {
  simtest::SimHost host(R"({"drives": [)" + Drive("phison", 2, R"(, "phison_log": {})") + "]}");
  TempDir dir;
  // A second dump into the same folder therefore fails until the earlier Sabv is moved away. The
  // drive does have a log here, so the directory is the sole cause of the error.
  ASSERT_EQ(0, mkdir(dir.File("Sabv").c_str(), 0755));
  EXPECT_EQ(QPX_STATUS_SYSTEM_ERROR, NVMEGetPhisonLog(Nvme(P8P70PRO, 2).get(), dir.Path().c_str()));
  EXPECT_TRUE(host.Trace("nvme").empty());
}

// ---- SMI event log ----------------------------------------------------------

TEST(SmiLog, ReadsEntriesIntoTheBufferAndTheFile) {
  struct Case {
    int nEntries;
    size_t nBuffer, nFile;
  };
  // The buffer holds a 4,096-byte header and 16,384 bytes per entry: 4096 + 2 x 16384 = 36,864.
  // The file gives each entry 65,536 bytes: 4096 + 2 x 65536 = 135,168. Without entries the buffer
  // still carries the header, while the file is empty or absent.
  for (const Case& c : {Case{0, 4096, 0}, Case{2, 36864, 135168}}) {
    SCOPED_TRACE(c.nEntries);
    simtest::SimHost host(R"({"drives": [)" +
                          Drive("smi", 1, R"(, "smi_log": {"entries": )" + std::to_string(c.nEntries) + R"(, "unit": 32})") +
                          "]}");
    TempDir dir;
    unsigned char* pBuffer = nullptr;
    int nSize = 0;
    EXPECT_EQ(0, NVMEGetSMILog(Nvme(Y3W2, 1).get(), 0xC1, &pBuffer, dir.Path().c_str(), &nSize));
    EXPECT_EQ(static_cast<int>(c.nBuffer), nSize);
    ASSERT_NE(nullptr, pBuffer);
    EXPECT_EQ(0, memcmp(pBuffer + 496, "SM2263AA", 8));
    const std::vector<uint8_t> file = ReadFile(dir.File("nvmelog_C1_full.bin"));
    EXPECT_EQ(c.nFile, file.size());
    const auto trace = host.Trace("nvme");
    ASSERT_EQ(static_cast<size_t>(1 + c.nEntries), trace.size());
    for (int i = 0; i < c.nEntries; ++i) {
      // 4,096 dwords are the 16 KiB of one entry, and CDW13 carries the entry's index.
      EXPECT_EQ(4096u, Cdw(trace[1 + i], 10));
      EXPECT_EQ(0x57u, Cdw(trace[1 + i], 12));
      EXPECT_EQ(static_cast<uint32_t>(i), Cdw(trace[1 + i], 13));
      // Entry i: byte j is (i + j + 1) mod 256 for its 16 KiB transfer, zero after.
      EXPECT_EQ(static_cast<uint8_t>(i + 100 + 1), pBuffer[4096 + i * 16384 + 100]);
      EXPECT_EQ(static_cast<uint8_t>(i + 100 + 1), file[4096 + i * 65536 + 100]);
      // The first byte after the transferred 16 KiB: the rest of the entry's 64 KiB in the file is
      // zero filler.
      EXPECT_EQ(0, file[4096 + i * 65536 + 16384]);
    }
    free(pBuffer);
  }
}

TEST(SmiLog, RefusesHostileHeadersAndOtherDrives) {
  // A unit of zero, a unit too large, another controller name, and an entry count of 2^32 - 1,
  // whose size at 16 KiB each is far beyond what the int result could hold.
  for (const char* log : {R"({"entries": 2, "unit": 0})", R"({"entries": 2, "unit": 200})",
                          R"({"entries": 2, "unit": 32, "ic": "SM2262EN"})", R"({"entries": 4294967295, "unit": 32})"}) {
    SCOPED_TRACE(log);
    simtest::SimHost host(R"({"drives": [)" + Drive("smi", 1, std::string(R"(, "smi_log": )") + log) + "]}");
    TempDir dir;
    unsigned char* pBuffer = nullptr;
    int nSize = 0;
    EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetSMILog(Nvme(P1X90, 1).get(), 0xC1, &pBuffer, dir.Path().c_str(), &nSize));
    EXPECT_EQ(nullptr, pBuffer);
    // The one command is the header read: the values are checked before an entry is requested.
    EXPECT_EQ(1u, host.Trace("nvme").size());
  }
  simtest::SimHost host(R"({"drives": [)" + Drive("smi", 1, "") + "]}");
  unsigned char* pBuffer = nullptr;
  int nSize = 0;
  // The record is turned into a SATA one by hand; the drive type is tested before anything is sent
  // and has its own status, unlike the unsuitable model and log id below.
  auto pSata = Nvme(Y3W2, 1);
  pSata->eDriveType = SATA;
  EXPECT_EQ(QPX_STATUS_COMMAND_NOT_SUPPORTED, NVMEGetSMILog(pSata.get(), 0xC1, &pBuffer, "/tmp", &nSize));
  EXPECT_EQ(QPX_STATUS_INVALID_PARAMETER, NVMEGetSMILog(Nvme(P1X80, 1).get(), 0xC0, &pBuffer, "/tmp", &nSize));
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
