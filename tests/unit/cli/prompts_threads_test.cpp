// The confirmation prompts through a pipe, the progress dots, and the
// self-test status and abort threads on simulated drives with the modelled
// clock. Each case runs in a forked child: the threads share process-wide
// flags that a run sets once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/printer.h"
#include "cli/progress_thread.h"
#include "cli/prompts.h"
#include "cli/self_test_threads.h"
#include "drive/drive_enumeration.h"
#include "platform/platform.h"
#include "record/drive_info.h"
#include "sim/sim_clock.h"
#include "sim_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

struct ChildResult {
  int nExit = -1;
  std::string strOut;
};

// Runs body in a child whose standard input reads strInput from a pipe (kept
// open when bKeepInputOpen: no end of file) and whose standard output is
// collected.
ChildResult RunChild(const std::string& strInput, bool bKeepInputOpen, const std::function<int()>& body) {
  char strOutPath[] = "/tmp/qpx-child-out-XXXXXX";
  const int nOutFd = mkstemp(strOutPath);
  int aInput[2];
  if (nOutFd < 0 || pipe(aInput) != 0) return {};
  if (!strInput.empty() && write(aInput[1], strInput.data(), strInput.size()) < 0) return {};
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(aInput[0], 0);
    dup2(nOutFd, 1);
    if (!bKeepInputOpen) close(aInput[1]);
    const int nResult = body();
    fflush(stdout);
    _exit(nResult & 0xff);
  }
  // The child's copy of the write end, when it keeps one, holds the pipe open.
  close(aInput[0]);
  close(aInput[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(nOutFd);
  ChildResult result;
  result.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.strOut = ReadTextFile(strOutPath);
  unlink(strOutPath);
  return result;
}

// ---- Prompts ---------------------------------------------------------------------

struct PromptCase {
  const char* strName;
  std::string strInput;
  int nAnswer;
};

class PromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptTest, AnswersTheWord) {
  const PromptCase& c = GetParam();
  const ChildResult result = RunChild(c.strInput, false, [] { return AreYouSurePrompt(); });
  EXPECT_EQ(result.nExit, c.nAnswer);
  const std::string strPrompt = "Are you sure you want to continue(Y|N):";
  EXPECT_EQ(result.strOut.compare(0, strPrompt.size(), strPrompt), 0) << result.strOut;
  EXPECT_EQ(result.strOut.find("Failed to read input from user!") != std::string::npos, c.strInput.empty());
}

INSTANTIATE_TEST_SUITE_P(Words, PromptTest,
                         ::testing::Values(PromptCase{"Upper", "YES\n", 0}, PromptCase{"Mixed", "Yes\n", 0},
                                           PromptCase{"Letter", "y\n", 0}, PromptCase{"Longer", "yess\n", 1},
                                           PromptCase{"No", "n\n", 1}, PromptCase{"EndOfFile", "", 1}),
                         [](const ::testing::TestParamInfo<PromptCase>& info) {
                           return std::string(info.param.strName);
                         });

TEST(PromptTest, RemovalPromptTakesTheSameWords) {
  const ChildResult result = RunChild("  yes  \n", false, [] { return PromptRemoveMessage(); });
  EXPECT_EQ(result.nExit, 0);
  EXPECT_EQ(result.strOut.find("Ensure that there are no I/O operations on the drive before proceeding with "
                               "removing the drive(Y/N):"),
            0u);
}

// ---- Progress dots ---------------------------------------------------------------

TEST(ProgressThread, DotsUntilTheFlagIsSet) {
  simtest::SimHost host(R"({"clock_scale": 100, "drives": []})");
  const ChildResult stopped = RunChild("", false, [] {
    std::atomic<int> nStop{1};
    StartThread(&nStop);
    return 0;
  });
  EXPECT_EQ(stopped.strOut, "");
  const ChildResult running = RunChild("", false, [] {
    std::atomic<int> nStop{0};
    std::thread dots([&] { StartThread(&nStop); });
    PlatformSleepMs(5500);
    nStop.store(1);
    dots.join();
    return 0;
  });
  EXPECT_GE(running.strOut.size(), 1u);
  EXPECT_LE(running.strOut.size(), 7u);
  EXPECT_EQ(running.strOut.find_first_not_of('.'), std::string::npos) << running.strOut;
}

// ---- Self-test status thread -------------------------------------------------------

const char kSelfTestHost[] = R"({
  "clock_scale": 100,
  "drives": [
    {"id": "sas0", "type": "sas", "vendor": "QUVERA", "model": "W736DC-1600", "serial": "QV7D1C0045B2",
     "firmware": "C3A0", "sectors": 3125627568, "wwn": "5e83a97300045b20"},
    {"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNF41T9TNL-01", "serial": "QV4L60M20300977",
     "firmware": "EDFK21.3", "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x51b1",
     "subsystem_vendor": "0x1f31", "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "nn": 32, "namespaces": [{"id": 1, "blocks": 1000, "eui64": "e83a970000977001"}],
     "self_test": {"operation": 1}}
  ]
})";

struct FreeTable {
  void operator()(ALL_DRIVE_INFO* p) const { free(p); }
};

// The drive of the given type, from a filled table that lives as long as the child.
PDRIVE_INFO FindDrive(DRIVE_TYPE eType) {
  static std::unique_ptr<ALL_DRIVE_INFO, FreeTable> pTable;
  pTable.reset(static_cast<ALL_DRIVE_INFO*>(calloc(1, sizeof(ALL_DRIVE_INFO))));
  if (QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false) != QPX_STATUS_SUCCESS) return nullptr;
  for (int i = 0; i < pTable->nDriveCount; ++i) {
    if (pTable->aDriveInfo[i].eDriveType == eType) return &pTable->aDriveInfo[i];
  }
  return nullptr;
}

int CountSelfTestLogReads(const simtest::SimHost& host) {
  int nReads = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) nReads += r.nOpcode == 0x02 && r.strBytes.substr(80, 2) == "06";
  return nReads;
}

// The test runs for 100 s from now (1 % a second); another process holds
// the adapter's lock for the first 60 s (the drive answers busy), so the
// thread's first polls find it busy whatever the host's speed.
void FollowScriptedTest(simtest::SimHost* pHost) {
  pHost->Edit([](cJSON* pRoot) {
    cJSON* pTest = cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 1),
                                                    "self_test");
    cJSON_AddNumberToObject(pTest, "start", static_cast<double>(sim::TimeNow()));
    cJSON_AddNumberToObject(pTest, "duration", 100);
  });
  pHost->ClearTrace();
  PDRIVE_INFO pDrive = FindDrive(NVME);
  ASSERT_NE(pDrive, nullptr);
  ASSERT_TRUE(pHost->HoldLock("nvme0"));
  std::thread status([&] { SelftestStatusThread(&pDrive); });
  PlatformSleepMs(60000);
  pHost->ReleaseLocks();
  status.join();
}

// The scripted test's clock runs slower, so that a loaded machine still sees
// several polls in its last 40 modelled seconds.
void SlowClock(cJSON* pRoot) { cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(20)); }

TEST(SelftestStatusThread, FollowsProgressThroughABusyDrive) {
  simtest::SimHost host(kSelfTestHost, SlowClock);
  const ChildResult result = RunChild("", false, [&] {
    FollowScriptedTest(&host);
    return 0;
  });
  const std::string strOut = result.strOut;
  EXPECT_EQ(strOut.find("Percent Complete: 0%"), 0u) << strOut;
  // The percentages shown rise, from the first read after the lock.
  std::vector<int> aShown;
  for (size_t at = strOut.find("\rPercent Complete: "); at != std::string::npos;
       at = strOut.find("\rPercent Complete: ", at + 1)) {
    aShown.push_back(atoi(strOut.c_str() + at + strlen("\rPercent Complete: ")));
  }
  ASSERT_GE(aShown.size(), 2u) << strOut;
  EXPECT_GE(aShown[0], 50) << strOut;
  for (size_t i = 1; i < aShown.size(); ++i) EXPECT_LE(aShown[i - 1], aShown[i]) << strOut;
  const std::string strEnd = "\rPercent Complete: 100%\n";
  ASSERT_GE(strOut.size(), strEnd.size());
  EXPECT_EQ(strOut.substr(strOut.size() - strEnd.size()), strEnd);
  EXPECT_EQ(strOut.find("Failed"), std::string::npos);
  // Every 5 s while running, once a second (after the lock's own retries)
  // while busy: far fewer than one read per modelled second.
  const int nReads = CountSelfTestLogReads(host);
  EXPECT_GE(nReads, 2);
  EXPECT_LE(nReads, 20);
}

TEST(SelftestStatusThread, SuppressedConsoleKeepsOnlyTheLastLineInTheOutputFile) {
  simtest::SimHost host(kSelfTestHost, SlowClock);
  const std::string strFile = host.Folder() + "/out.txt";
  const ChildResult result = RunChild("", false, [&] {
    gbIsSuppressSet = true;
    gfp = fopen(strFile.c_str(), "w");
    FollowScriptedTest(&host);
    fclose(gfp);
    return 0;
  });
  EXPECT_EQ(result.strOut, "");
  EXPECT_EQ(ReadTextFile(strFile), "Percent Complete: 100%\n");
}

TEST(SelftestStatusThread, DriveBusyForEverIsGivenUp) {
  simtest::SimHost host(kSelfTestHost,
                        [](cJSON* pRoot) { cJSON_ReplaceItemInObject(pRoot, "clock_scale", cJSON_CreateNumber(20000)); });
  const ChildResult result = RunChild("", false, [&] {
    PDRIVE_INFO pDrive = FindDrive(NVME);
    if (pDrive == nullptr || !host.HoldLock("nvme0")) return 2;
    SelftestStatusThread(&pDrive);
    return 0;
  });
  EXPECT_EQ(result.nExit, 0);
  EXPECT_EQ(result.strOut,
            "Percent Complete: 0%\nSelftest has made no progress in 120 minutes; no longer following it\n");
}

TEST(SelftestStatusThread, FailedProgressReadEndsTheThread) {
  // The SAS drive fails REQUEST SENSE, so its progress cannot be read.
  simtest::SimHost host(kSelfTestHost, [](cJSON* pRoot) {
    cJSON* pSas = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 0);
    cJSON* pFaults = cJSON_AddObjectToObject(pSas, "faults");
    cJSON_AddItemToObject(pFaults, "fail", cJSON_Parse(R"([{"scsi_opcode": "0x03", "sense_key": 4, "asc": "0x44", "ascq": 0}])"));
  });
  const ChildResult result = RunChild("", false, [] {
    PDRIVE_INFO pDrive = FindDrive(SAS);
    if (pDrive == nullptr) return 2;
    SelftestStatusThread(&pDrive);
    return 0;
  });
  EXPECT_EQ(result.strOut, "Percent Complete: 0%\nFailed to get Selftest progress!\n");
}

// ---- Self-test abort thread --------------------------------------------------------

struct AbortCase {
  const char* strName;
  std::string strInput;
  bool bKeepInputOpen;
  bool bAborts;
};

class SelftestAbortThreadTest : public ::testing::TestWithParam<AbortCase> {};

// A SAS drive: the abort is SEND DIAGNOSTIC with self-test code 100b.
TEST_P(SelftestAbortThreadTest, AbortsOnALineBeginningWithQ) {
  const AbortCase& c = GetParam();
  simtest::SimHost host(kSelfTestHost);
  host.ClearTrace();
  const ChildResult result = RunChild(c.strInput, c.bKeepInputOpen, [] {
    PDRIVE_INFO pDrive = FindDrive(SAS);
    if (pDrive == nullptr) return 2;
    std::thread status([&] { SelftestStatusThread(&pDrive); });
    std::thread abort([&] { SelftestAbortThread(&pDrive); });
    status.join();
    const uint64_t ullStatusEnded = PlatformMonotonicMs();
    abort.join();
    // The abort thread stops waiting for input soon after the status thread
    // ended (a few input polls; the margin keeps a loaded machine from
    // failing the check).
    if (PlatformMonotonicMs() - ullStatusEnded > 10000) return 3;
    return statusThread.load() == 0 ? 1 : 0;
  });
  EXPECT_EQ(result.nExit, c.bAborts ? 1 : 0) << result.strOut;
  EXPECT_EQ(result.strOut.find("Aborting selftest...\n") != std::string::npos, c.bAborts) << result.strOut;
  int nAborts = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("scsi")) {
    nAborts += r.nOpcode == 0x1D && r.strBytes.substr(2, 2) == "80";
  }
  EXPECT_EQ(nAborts, c.bAborts ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Input, SelftestAbortThreadTest,
                         ::testing::Values(AbortCase{"Quit", "quit\n", true, true},
                                           AbortCase{"UpperQ", "x\nQ\n", true, true},
                                           AbortCase{"QLaterInTheLine", "xq\n", true, false},
                                           AbortCase{"NoInput", "", true, false},
                                           AbortCase{"ClosedInput", "", false, false}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) {
                           return std::string(info.param.strName);
                         });

}  // namespace
