// The updater's printer: what each front end does with each display mode
// (console, output file, log, collected error text), and collecting into a
// full error text.
#include "base/updater_printer.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "base/log.h"
#include "platform/platform.h"
#include "unit/base/temp_dir.h"

namespace {

const char kMessage[] = "Stage 2 firmware update failed\n";
const char kLogLine[] = "ERROR: UpdateStage: Stage 2 firmware update failed\n";

class UpdaterPrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    LogSettingInfo.loglevel = LOGLEVEL_INFO;
    IsIniFileRead = 1;
    m_strLog = PlatformHostPath("/scratch/log/qpxcli.log");
    Reset();
  }
  void TearDown() override { fclose(m_info.fpLog); }

  // No log file, an empty record with a new output file.
  void Reset() {
    unlink(m_strLog.c_str());
    if (m_info.fpLog != nullptr) fclose(m_info.fpLog);
    memset(&m_info, 0, sizeof m_info);
    m_info.fpLog = tmpfile();
  }

  std::string OutputFile() {
    fflush(m_info.fpLog);
    rewind(m_info.fpLog);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, m_info.fpLog)) > 0) out.append(buf, n);
    return out;
  }

  std::string m_strLog;
  COMMONINFO m_info = {};
};

TEST_F(UpdaterPrinterTest, EachFrontEndAndMode) {
  struct Case {
    KVRMODULE eModule;
    int eNotify;
    bool bSuppress;
    bool bShown;      // on the console and in the output file
    bool bLogged;
    bool bCollected;
  } cases[] = {
      {KVR_CLI, DEFAULT_ACT, false, true, false, false},
      {KVR_CLI, LOG_ONLY, false, false, true, false},
      {KVR_CLI, LOG_DISPLAY, false, true, true, false},
      {KVR_CLI, 3, false, false, false, false},
      {KVR_JNI, DEFAULT_ACT, false, false, true, true},
      {KVR_JNI, LOG_ONLY, false, false, true, false},
      {KVR_JNI, LOG_DISPLAY, false, false, true, true},
      {KVR_JNI, 3, false, false, true, false},
      {KVR_API, DEFAULT_ACT, false, false, false, false},
      {KVR_API, LOG_ONLY, false, false, false, false},
      {KVR_API, LOG_DISPLAY, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "module " << c.eModule << " mode " << c.eNotify);
    Reset();
    m_info.eModule = c.eModule;
    testing::internal::CaptureStdout();
    DisplayLog(&m_info, c.eNotify, kMessage, "UpdateStage");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.bShown ? kMessage : "");
    EXPECT_EQ(OutputFile(), c.bShown ? kMessage : "");
    const std::string strLog = ReadTextFile(m_strLog);
    EXPECT_EQ(strLog.find(kLogLine) != std::string::npos, c.bLogged) << strLog;
    EXPECT_EQ(std::string(m_info.strErrorMsg), c.bCollected ? kMessage : "");
  }
}

TEST_F(UpdaterPrinterTest, SuppressedConsoleStillFillsTheOutputFile) {
  m_info.eModule = KVR_CLI;
  m_info.bIsSuppressSet = true;
  testing::internal::CaptureStdout();
  DisplayLog(&m_info, LOG_DISPLAY, kMessage, "UpdateStage");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(OutputFile(), kMessage);
}

TEST_F(UpdaterPrinterTest, CollectsBehindBreaksAndNeverPastTheErrorText) {
  m_info.eModule = KVR_JNI;
  DisplayLog(&m_info, DEFAULT_ACT, "first", "f");
  DisplayLog(&m_info, LOG_DISPLAY, "second", "f");
  EXPECT_STREQ(m_info.strErrorMsg, "first<br>second");

  // 1,000 characters and a 100-character message: the separator and the
  // first 19 characters fill the 1,023 characters before the terminator.
  memset(m_info.strErrorMsg, 'a', 1000);
  m_info.strErrorMsg[1000] = '\0';
  const std::string strLong(100, 'b');
  DisplayLog(&m_info, DEFAULT_ACT, strLong.c_str(), "f");
  EXPECT_EQ(std::string(m_info.strErrorMsg), std::string(1000, 'a') + "<br>" + std::string(19, 'b'));
  // Full: nothing more is added, not even a separator.
  DisplayLog(&m_info, DEFAULT_ACT, "more", "f");
  EXPECT_EQ(strlen(m_info.strErrorMsg), 1023u);
  memset(m_info.strErrorMsg, 'a', 1020);
  m_info.strErrorMsg[1020] = '\0';
  DisplayLog(&m_info, DEFAULT_ACT, "more", "f");
  EXPECT_EQ(std::string(m_info.strErrorMsg), std::string(1020, 'a'));
  // An empty text takes a message of its full size less the terminator.
  m_info.strErrorMsg[0] = '\0';
  const std::string strHuge(2000, 'c');
  DisplayLog(&m_info, DEFAULT_ACT, strHuge.c_str(), "f");
  EXPECT_EQ(std::string(m_info.strErrorMsg), std::string(1023, 'c'));
}

}  // namespace
