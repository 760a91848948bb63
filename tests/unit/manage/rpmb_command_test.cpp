// The RPMB operations of the manage handler on a simulated drive that checks
// every authenticated frame: the drive's RPMB support, the question before
// the irreversible operations, the data file's checks before anything is
// sent, data written and read back, the boot-partition bits, and the key kept
// out of the console and the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/manage_command.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "unit/base/temp_dir.h"
#include "unit/vu/vu_test_host.h"

namespace {

// Sends RPMB options through DisplayManageOption and then looks at what the simulated drive kept.
// A test first creates the host, then Run builds the drive entry, sets the global drive pointer
// and suppress flag, redirects standard input when an answer is given and keeps the console text
// in m_strOut. RpmbU64 and RpmbText read the drive's state back from the host afterwards, and
// ExpectNoKey searches the console text of the last run and the host's log.
const char kKey[] = "0123456789abcdef0123456789ABCDEF";

std::string KeyHex() {
  std::string hex;
  char b[3];
  // Stops at 32 because the array has a 33rd byte, the closing null, which is not part of the key.
  // '0' becomes "30" and 'A' becomes "41".
  for (int i = 0; i < 32; ++i) {
    snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(kKey[i]));
    hex += b;
  }
  return hex;
}

// strRpmb is pasted in as it stands, so it has to be a complete JSON object; "{}" gives a drive
// with no key programmed.
std::string Host(const std::string& strRpmb) {
  return R"({"drives": [{"id": "rpmb", "type": "nvme", "adapter": "vmhba1", "model": "RPMB TEST",
      "serial": "R1", "firmware": "RF01", "namespaces": [{"id": 1, "blocks": 1000, "lbaf": 0}],
      "rpmb": )" + strRpmb + "}]}";
}

// strMore follows the key directly and so must bring its own leading comma, as in `, "sectors":
// 16`.
std::string Programmed(const std::string& strMore = "") {
  return R"({"key": ")" + KeyHex() + R"(")" + strMore + "}";
}

uint64_t RpmbU64(const char* strKey) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  // 999 equals none of the values the tests expect, so a drive that is not found fails the check
  // and does not pass as a zero.
  if (!sim::FindDriveById("rpmb", &ref)) return 999;
  return sim::JsonItemU64(sim::JsonItem(sim::JsonItem(ref.pEntry, "rpmb"), strKey));
}

std::string RpmbText(const char* strKey) {
  sim::ResetHost();
  sim::DRIVE_REF ref;
  // Differs from the empty text returned for a missing item, which is what the declined key
  // programming expects.
  if (!sim::FindDriveById("rpmb", &ref)) return "no drive";
  return sim::JsonText(sim::JsonItem(ref.pEntry, "rpmb"), strKey, "");
}

class RpmbCommandTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gpQuveraDrive = nullptr;
    // Left set, the flag would carry the -r behaviour into whatever test runs next.
    gbIsSuppressSet = false;
    // Takes standard input off the answer file, which lies in this test's temporary folder. A
    // later read meets the end of input at once.
    freopen("/dev/null", "r", stdin);
  }

  // Runs the manage handler's RPMB operation on a drive with uiTargets RPMB
  // targets; strAnswer: the answer on standard input, or null for -r.
  int Run(uint32_t uiTargets, const std::function<void(RPMBOptions*)>& fill, const char* strAnswer) {
    auto pDrive = vu_test::Nvme(P1X80, 1);
    // The command's support check reads this field: with 0 targets the operation ends with 18 and
    // nothing is sent.
    pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.uiRPMBS = uiTargets;
    gpQuveraDrive = pDrive.get();
    // No answer means -r, so the question is passed over and standard input is left alone.
    gbIsSuppressSet = strAnswer == nullptr;
    if (strAnswer) {
      WriteTextFile(m_dir.File("answer"), strAnswer);
      EXPECT_NE(freopen(m_dir.File("answer").c_str(), "r", stdin), nullptr);
    }
    COMMONVARIABLES record = {};
    record.eManageSubFlag = SSD_MANAGE_RPMB;
    // The key is copied as bare bytes without a closing null. It is in place before fill runs, so
    // the cases only add their operation and its arguments.
    memcpy(record.sRPMPOptions.strKey, kKey, RPMB_KEY_LENGTH);
    fill(&record.sRPMPOptions);
    testing::internal::CaptureStdout();
    const int nStatus = DisplayManageOption(&record);
    m_strOut = testing::internal::GetCapturedStdout();
    // pDrive is freed when this method returns, so the global must not go on pointing to it.
    gpQuveraDrive = nullptr;
    return nStatus;
  }

  // Neither the key's text nor its bytes as hexadecimal text reach the
  // console or the log.
  void ExpectNoKey(const simtest::SimHost& host) {
    const std::string strLog = vu_test::LogText(host);
    for (const std::string& s : {std::string(kKey), KeyHex()}) {
      EXPECT_EQ(std::string::npos, m_strOut.find(s));
      EXPECT_EQ(std::string::npos, strLog.find(s));
    }
  }

  TempDir m_dir;
  std::string m_strOut;
};

TEST_F(RpmbCommandTest, OperationsChecksAndRefusals) {
  WriteTextFile(m_dir.File("empty.bin"), "");
  // 700 bytes are one sector of 512 and 188 left over. missing.bin below is only named and never
  // written.
  WriteTextFile(m_dir.File("odd.bin"), std::string(700, 'x'));
  const std::string strEmpty = m_dir.File("empty.bin"), strOdd = m_dir.File("odd.bin");
  const std::string strMissing = m_dir.File("missing.bin");
  struct CASE {
    const char* pWhat;
    std::string strRpmb;
    uint32_t uiTargets;
    std::function<void(RPMBOptions*)> fill;
    const char* pAnswer;
    int nStatus;
    const char* pOut;  // a part of the console output
    // Whether any NVMe command reached the drive; false proves that the refusal came before
    // sending.
    bool bSent;
    std::function<void()> check;
  } kCases[] = {
      {"a drive without RPMB targets", "{}", 0, [](RPMBOptions* o) { o->eRPMBOp = RPMB_OP_PROGRAM_AUTH_KEY; },
       "y\n", 18, "This command is not supported for the drive\n", false, [] {}},
      {"key programmed with -r", "{}", 1, [](RPMBOptions* o) { o->eRPMBOp = RPMB_OP_PROGRAM_AUTH_KEY; }, nullptr, 0,
       "This operation is ir-reversable.\n", true, [] { EXPECT_EQ(KeyHex(), RpmbText("key")); }},
      {"key programming declined", "{}", 1, [](RPMBOptions* o) { o->eRPMBOp = RPMB_OP_PROGRAM_AUTH_KEY; }, "n\n",
       156, "Command aborted by the user", false, [] { EXPECT_EQ("", RpmbText("key")); }},
      {"protection declined", Programmed(), 1,
       [](RPMBOptions* o) { o->eRPMBOp = RPMB_OP_CONFIG_ENABLE_BP_PROTECTION; }, "no\n", 156,
       "This operation is ir-reversable.\n", false, [] { EXPECT_EQ(0u, RpmbU64("bp_protection")); }},
      {"protection confirmed", Programmed(), 1,
       [](RPMBOptions* o) { o->eRPMBOp = RPMB_OP_CONFIG_ENABLE_BP_PROTECTION; }, "y\n", 0,
       "Boot Partition Protection has been Enabled.\n", true, [] { EXPECT_EQ(1u, RpmbU64("bp_protection")); }},
      {"boot partition 1 locked", Programmed(), 1,
       [](RPMBOptions* o) {
         o->eRPMBOp = RPMB_OP_CONFIG_BP_LOCK;
         o->uiBPID = 1;
         // Locking partition 1 sets bit 1 of the drive's lock bits, so the check expects 2, not 1.
         o->uiBPLock = 1;
       },
       nullptr, 0, "Boot Partition operation successful.\n", true, [] { EXPECT_EQ(2u, RpmbU64("bp_lock")); }},
      {"empty data file", Programmed(), 1,
       [&](RPMBOptions* o) {
         // Zero is a multiple of 512, yet an empty file gets the same refusal and status 6 as one
         // of 700 bytes.
         o->eRPMBOp = RPMB_OP_DATA_WRITE;
         snprintf(o->strFilePath, sizeof o->strFilePath, "%s", strEmpty.c_str());
       },
       nullptr, 6, "bin file size must be multiple of RPMB sector size 512B.", false, [] {}},
      {"data file of no whole sectors", Programmed(), 1,
       [&](RPMBOptions* o) {
         o->eRPMBOp = RPMB_OP_DATA_WRITE;
         snprintf(o->strFilePath, sizeof o->strFilePath, "%s", strOdd.c_str());
       },
       nullptr, 6, "bin file size must be multiple of RPMB sector size 512B.", false,
       [] { EXPECT_EQ(0u, RpmbU64("write_counter")); }},
      {"missing data file", Programmed(), 1,
       [&](RPMBOptions* o) {
         // A file that cannot be read has its own status, 7, apart from the 6 for a wrong size.
         o->eRPMBOp = RPMB_OP_DATA_WRITE;
         snprintf(o->strFilePath, sizeof o->strFilePath, "%s", strMissing.c_str());
       },
       nullptr, 7, "error while reading RPMB data bin file.", false, [] {}},
      {"an operation of no meaning", Programmed(), 1,
       [](RPMBOptions* o) { o->eRPMBOp = static_cast<RPMBOpType>(5); }, "y\n", 0, "STATUS_CODE  : 0", false,
       [] {}},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.pWhat);
    // Each case gets its own drive, so a key programmed or a protection enabled in one case, which
    // cannot be undone, does not reach the next.
    simtest::SimHost host(Host(c.strRpmb));
    host.ClearTrace();
    EXPECT_EQ(c.nStatus, Run(c.uiTargets, c.fill, c.pAnswer));
    EXPECT_NE(std::string::npos, m_strOut.find(c.pOut)) << m_strOut;
    EXPECT_EQ(c.bSent, !host.Trace("nvme").empty());
    c.check();
    ExpectNoKey(host);
  }
}

TEST_F(RpmbCommandTest, DataFileWrittenThenReadBack) {
  simtest::SimHost host(Host(Programmed(R"(, "sectors": 16)")));
  std::string strData(1024, '\0');
  // Byte i holds i * 7 modulo 256, so byte 37 is 259 - 256 = 3.
  for (size_t i = 0; i < strData.size(); ++i) strData[i] = static_cast<char>(i * 7);
  WriteTextFile(m_dir.File("in.bin"), strData);
  EXPECT_EQ(0, Run(1,
                   [&](RPMBOptions* o) {
                     o->eRPMBOp = RPMB_OP_DATA_WRITE;
                     // The 1024 bytes fill sectors 3 and 4 of the 16. The sector count is not
                     // given, as it follows from the file's size.
                     o->ulRPMBAddr = 3;
                     snprintf(o->strFilePath, sizeof o->strFilePath, "%s", m_dir.File("in.bin").c_str());
                   },
                   nullptr));
  // The counter starts at 0 and ends at 2, one for each sector written.
  EXPECT_EQ(2u, RpmbU64("write_counter"));
  ExpectNoKey(host);
  EXPECT_EQ(0, Run(1,
                   [&](RPMBOptions* o) {
                     o->eRPMBOp = RPMB_OP_DATA_READ;
                     o->ulRPMBAddr = 3;
                     // A read has no input file to take a length from, so the count is stated: 2
                     // sectors for the 1024 bytes.
                     o->uiSectorCount = 2;
                     snprintf(o->strFilePath, sizeof o->strFilePath, "%s", m_dir.File("out.bin").c_str());
                   },
                   nullptr));
  // Comparing whole strings checks the length of the output file as well as its bytes.
  EXPECT_EQ(strData, ReadTextFile(m_dir.File("out.bin")));
}

}  // namespace
