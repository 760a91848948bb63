// The log printers and readers on a simulated SATA drive: the request (-l,
// -g, -b) against the command sent and what is shown or written, the SMART
// state kept, and the JSON dump with its members and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/printer.h"
#include "cli/run_globals.h"
#include "cli/run_options.h"
#include "cmdset/ata_commands.h"
#include "smart/ata_smart_logs.h"
#include "smart/raw_log_readers.h"
#include "smart/smart_json_state.h"
#include "unit/drive/sim_sata_fixture.h"
#include "unit/base/temp_dir.h"

namespace {

// Runs the log readers against a simulated drive described by JSON text and compares their output,
// files, status and commands sent. A test passes extra host members and a function to Run, which
// sets up the host, the drive record and the options, captures the console while the function
// runs, and keeps the status and command counts in the fixture. The readers take the drive and
// some JSON state from globals, so setup and cleanup around each call matter. Options such as the
// log number and file name are set inside the function, after the defaults are in place.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The status, drive record and counters are overwritten by each Run, so a test with several runs
// must check them before it starts the next one.
class LogReaders : public ::testing::Test {
 protected:
  // The JSON dump leaves the SMART output in its JSON form for the rest of
  // the run; the tests after these get their text forms back.
  void TearDown() override {
    IsJsonFileSet = false;
    IsJsonConsoleSet = false;
    Jsonfp = nullptr;
    gpSmartJsonObject = nullptr;
  }

  // Runs fn on a record for the drive of host.json with the extra members;
  // the console output is returned.
  template <typename Fn>
  std::string Run(const std::string& strExtra, Fn fn, DRIVE_MODEL eModel = UNKNOWN_QUVERA_MODEL,
                  bool bSmartEnabled = true) {
    // The host must live until the command trace has been read below, so it is a local of the
    // whole function and not of the call to fn.
    simtest::SimHost host(sim_sata::HostJson(strExtra));
    m_strFolder = host.Folder();
    m_pDrive = sim_sata::Record(eModel, bSmartEnabled);
    // The global only borrows the record. m_pDrive keeps ownership, which lets a test inspect the
    // record after Run has returned and the global has been cleared.
    gpQuveraDrive = m_pDrive.get();
    // This comes before fn, which then sets its own options over the defaults.
    InitializeGlobalVariables(&m_vars);
    // Capture starts after the setup and ends before the trace is read, so the returned text is
    // what was printed while fn ran.
    testing::internal::CaptureStdout();
    m_eStatus = fn(&m_vars);
    const std::string text = testing::internal::GetCapturedStdout();
    m_ataCommands = host.Trace("ata").size();
    // The commands are selected by opcode: B0h is SMART and 2Fh is READ LOG EXT. A zero in one
    // counter shows that a reader kept to the other route.
    m_smartReadLogs = sim_sata::AtaCommands(host, "b0").size();
    m_readLogExts = sim_sata::AtaCommands(host, "2f").size();
    gpQuveraDrive = nullptr;
    return text;
  }
  // A name of this process's own, so that two runs of the suite at once
  // (a normal and a sanitizer build) never share a file.
  std::string TempPath(const char* strName) {
    return std::string(::testing::TempDir()) + "qpx-" + std::to_string(getpid()) + "-" + strName;
  }

  COMMONVARIABLES m_vars;
  std::unique_ptr<DRIVE_INFO> m_pDrive;
  std::string m_strFolder;
  QPX_STATUS m_eStatus = QPX_STATUS_SUCCESS;
  size_t m_ataCommands = 0, m_smartReadLogs = 0, m_readLogExts = 0;
};

const char kLog0A[] = R"(, "logs": {"0x0A": {"pages": 1}})";
// The LBA 305419896 is 12345678h, whose bytes appear as 120, 86, 52, 18 from low to high in the
// error rows.
const char kErrorLog[] = R"(, "error_log": [{"lba": 305419896, "error": 64, "command": 37}])";

TEST_F(LogReaders, SmartLogAsDumpOrFile) {
  std::string text = Run(kLog0A, [](PCOMMONVARIABLES v) {
    v->nLogType = 10;
    return DisplaySMARTErrorLog(v);
  });
  EXPECT_EQ(QPX_STATUS_SUCCESS, m_eStatus);
  EXPECT_EQ(0u, text.find("00 00 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19\n"));
  // A row is 16 bytes of two digits with 15 spaces and a line end, 48 characters. Thus 512 bytes
  // fill 32 rows, and a trailing space in each row would push some line ends out of this range.
  EXPECT_EQ(32, Count(text.substr(0, 32 * 48), "\n"));
  EXPECT_NE(std::string::npos, text.find("SMART Log is retrieved successfully"));
  // The log must be read through SMART alone, without READ LOG EXT.
  EXPECT_EQ(0u, m_readLogExts);

  const std::string path = TempPath("log0a.bin");
  text = Run(kLog0A, [&](PCOMMONVARIABLES v) {
    v->nLogType = 10;
    v->bIsBinaryLogSet = true;
    snprintf(v->strFWBinLogFileName, sizeof(v->strFWBinLogFileName), "%s", path.c_str());
    return DisplaySMARTErrorLog(v);
  });
  const std::string bytes = ReadTextFile(path);
  ASSERT_EQ(512u, bytes.size());
  // From offset 2 on, the checked bytes follow (log address + offset) mod 256: 10 + 2 = 12, or
  // 0Ch.
  EXPECT_EQ('\x0C', bytes[2]);
  EXPECT_EQ('\x09', bytes[511]);  // (10 + 511) mod 256
  EXPECT_NE(std::string::npos, text.find("The SMART log is saved in the specified file " + path + "\n"));
  EXPECT_NE(std::string::npos, text.find("SMART binary log is retrieved successfully"));
}

// The record starts with SMART off. One run finds the log and the other does not, and after both
// the record must say off again, so the failing path has to restore the state as well.
TEST_F(LogReaders, SmartTurnedOnForTheReadIsTurnedOffOnEveryPath) {
  for (const char* strExtra : {kLog0A, ""}) {
    const std::string text = Run(
        strExtra,
        [](PCOMMONVARIABLES v) {
          v->nLogType = 10;
          return GetAndDisplaySMARTLog(v);
        },
        UNKNOWN_QUVERA_MODEL, false);
    // An empty strExtra describes a drive without log 0Ah, so it selects the expected failure here
    // and in the message check below.
    EXPECT_EQ(*strExtra ? QPX_STATUS_SUCCESS : QPX_STATUS_PAGE_NOT_FOUND, m_eStatus);
    EXPECT_FALSE(m_pDrive->SataDriveInfo.bSMARTEnabled) << strExtra;
    if (!*strExtra) {
      EXPECT_NE(std::string::npos, text.find("Getting the SMART Log failed"));
    }
  }
}

TEST_F(LogReaders, GeneralPurposeLogs) {
  std::string text = Run(kLog0A, [](PCOMMONVARIABLES v) {
    // Log 0 is the directory and is shown as a table, not as a byte dump.
    v->nLogType = 0;
    return GetAndDisplayGPLLog(v);
  });
  EXPECT_EQ(0u, text.find("Version     : 1\n\nPAGE NUMBER PAGE COUNT  \n"));
  EXPECT_NE(std::string::npos, text.find("\n10          1          \n"));
  EXPECT_NE(std::string::npos, text.find("\n255         0          \n"));
  EXPECT_NE(std::string::npos, text.find("Generic Log is retrieved successfully"));
  // The counterpart of the SMART test: this route must send no B0h command.
  EXPECT_EQ(0u, m_smartReadLogs);

  text = Run(kLog0A, [](PCOMMONVARIABLES v) {
    v->nLogType = 10;
    return GetAndDisplayGPLLog(v);
  });
  // Rows of this dump end in a space before the line break, unlike those of DisplaySMARTErrorLog.
  EXPECT_EQ(0u, text.find("00 00 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 \n"));

  // 03h without -b is the text display; with -b the raw log.
  text = Run(kErrorLog, [](PCOMMONVARIABLES v) {
    v->nLogType = 3;
    return GetAndDisplayGPLLog(v);
  });
  EXPECT_EQ(4, Count(text, "ERROR DATA STRUCTURE"));
  EXPECT_NE(std::string::npos, text.find("Extended Comprehensive SMART Error Log is retrieved successfully"));
  const std::string path = TempPath("log03.bin");
  text = Run(kErrorLog, [&](PCOMMONVARIABLES v) {
    v->nLogType = 3;
    v->bIsBinaryLogSet = true;
    snprintf(v->strFWBinLogFileName, sizeof(v->strFWBinLogFileName), "%s", path.c_str());
    return GetAndDisplayGPLLog(v);
  });
  // The file holds the raw page of 512 bytes, not the text shown by the previous run.
  EXPECT_EQ(512u, ReadTextFile(path).size());
  EXPECT_NE(std::string::npos, text.find("GPL binary log is retrieved successfully"));

  // A log the drive lacks, and a file that cannot be made.
  text = Run("", [](PCOMMONVARIABLES v) {
    v->nLogType = 0x0A;
    return GetAndDisplayGPLLog(v);
  });
  EXPECT_EQ(QPX_STATUS_PAGE_NOT_FOUND, m_eStatus);
  EXPECT_NE(std::string::npos, text.find("Getting the Generic Log failed"));
  text = Run(kLog0A, [&](PCOMMONVARIABLES v) {
    v->nLogType = 10;
    v->bIsBinaryLogSet = true;
    // The drive does have log 0Ah here, so the failure comes from opening the file. The directory
    // is missing, which makes the open fail whatever the user's rights.
    snprintf(v->strFWBinLogFileName, sizeof(v->strFWBinLogFileName), "/nonexistent-dir/x.bin");
    return GetAndDisplayGPLLog(v);
  });
  EXPECT_EQ(QPX_STATUS_INSUFFICIENT_RESOURCES, m_eStatus);
  EXPECT_NE(std::string::npos, text.find("Unable to open file /nonexistent-dir/x.bin"));
}

TEST_F(LogReaders, ErrorLogsFromTheDrive) {
  std::string text = Run(kErrorLog, [](PCOMMONVARIABLES v) {
    v->nLogType = 1;
    return DisplaySMARTErrorLog(v);
  });
  // A single logged error still shows all five structures of the summary log.
  EXPECT_EQ(5, Count(text, "ERROR DATA STRUCTURE"));
  EXPECT_NE(std::string::npos, text.find("ERROR COUNT     : 1\n"));
  text = Run(kErrorLog, [](PCOMMONVARIABLES v) {
    v->nLogType = 3;
    return DisplaySMARTErrorLog(v);
  });
  // Error 64 and a sector count of 1 precede the LBA bytes of 12345678h in low to high order.
  EXPECT_NE(std::string::npos, text.find("\n0    64   1    0    120  86   52   18   0    0    "));
  struct Case {
    const char* strIndex;
    int nShown;
  };
  // Two pages hold eight structures. Index 200 lies beyond them and shows all 8, while index 6
  // shows 4 from the first page and 2 from the second.
  for (const Case& c : {Case{"200", 8}, Case{"6", 6}}) {
    text = Run(std::string(kErrorLog) + R"(, "smart_logs": {"ext_error_pages": 2, "ext_error_index": )" + c.strIndex +
                   "}",
               [](PCOMMONVARIABLES v) {
                 v->nLogType = 3;
                 return DisplaySMARTErrorLog(v);
               });
    EXPECT_EQ(c.nShown, Count(text, "ERROR DATA STRUCTURE")) << c.strIndex;
  }
}

TEST_F(LogReaders, EndedSelfTestsAreLoggedAtTheIndex) {
  const std::string text = Run(R"(, "smart": {"self_test_outcome": 112, "power_on_hours": 77})", [](PCOMMONVARIABLES v) {
    // A captive short test, then an aborted off-line extended test.
    EXPECT_EQ(0, AtaSMARTExecuteOfflineImmediate(gpQuveraDrive, 0x81, 60));
    // 02h starts the extended test and 7Fh aborts it. The abort ends that test and is no test of
    // its own, hence two log entries after three commands.
    EXPECT_EQ(0, AtaSMARTExecuteOfflineImmediate(gpQuveraDrive, 0x02, 60));
    EXPECT_EQ(0, AtaSMARTExecuteOfflineImmediate(gpQuveraDrive, 0x7F, 60));
    v->nLogType = 6;
    return DisplaySMARTErrorLog(v);
  });
  EXPECT_NE(std::string::npos, text.find("LOG ENTRY COUNT : 2\n"));
  // The captive test 81h shows as 129 and carries the configured outcome, 112, with the 77
  // power-on hours.
  EXPECT_NE(std::string::npos, text.find("\n0           77              129        112        0          \n"));
  // The aborted test has status 16 (10h) instead of the configured outcome.
  EXPECT_NE(std::string::npos, text.find("\n0           77              2          16         0          \n"));
}

TEST_F(LogReaders, JsonDumpMembersAndFailures) {
  const std::string path = TempPath("logs.json");
  // All cases write to the same path, so each result has to be read before the next run replaces
  // it.
  const auto dump = [&](PCOMMONVARIABLES v) {
    v->bIsJsonFileSet = true;
    snprintf(v->strJsonFileName, sizeof(v->strJsonFileName), "%s", path.c_str());
    return DisplayJSONSMARTErrorLog(v);
  };
  struct Case {
    std::string strExtra;
    DRIVE_MODEL eModel;
    int nMembers;
    const char* strEnd;
  };
  // Refusing READ LOG EXT alone costs two of the six members. Refusing the SMART read log
  // subcommand D5h as well leaves none.
  const std::string refuse = R"(, "faults": {"fail": [{"ata_opcode": "0x2F"}]})";
  const std::string refuseAll = R"(, "faults": {"fail": [{"ata_opcode": "0x2F"}, {"ata_opcode": "0xB0", "sub": "0xD5"}]})";
  // The expected count and the closing message are separate checks: RK590 succeeds with only three
  // members, while a refused command reports failure even though the other members are still
  // dumped.
  for (const Case& c : {Case{kErrorLog, UNKNOWN_QUVERA_MODEL, 6, "Successfully dumped the SMART logs in JSON format "},
                        Case{kErrorLog, RK590, 3, "Successfully dumped the SMART logs in JSON format "},
                        Case{kErrorLog + refuse, UNKNOWN_QUVERA_MODEL, 4, "Dumping of SMART logs in JSON format failed"},
                        Case{kErrorLog + refuseAll, UNKNOWN_QUVERA_MODEL, 0,
                             "Dumping of SMART logs in JSON format failed"}}) {
    const std::string text = Run(c.strExtra, dump, c.eModel);
    // The file must hold a parsable document after a failed dump too.
    cJSON* pDoc = cJSON_Parse(ReadTextFile(path).c_str());
    ASSERT_NE(nullptr, pDoc) << c.strExtra;
    EXPECT_EQ(c.nMembers, cJSON_GetArraySize(pDoc)) << c.strExtra;
    EXPECT_NE(std::string::npos, text.find(c.strEnd)) << text;
    cJSON_Delete(pDoc);
  }
  // This reads what the last case left behind, so the case in which every read is refused must
  // stay last in the list.
  EXPECT_EQ("{}\n", ReadTextFile(path));

  // The console alone: the document and nothing after it.
  const std::string text = Run(kErrorLog, [](PCOMMONVARIABLES v) {
    v->bIsJSONConsoleSet = true;
    return DisplayJSONSMARTErrorLog(v);
  });
  // cJSON_Parse accepts text that goes on after the document, so the checks on the start of the
  // text and on its last brace are needed to rule out other output.
  cJSON* pDoc = cJSON_Parse(text.c_str());
  ASSERT_NE(nullptr, pDoc);
  EXPECT_EQ(6, cJSON_GetArraySize(pDoc));
  EXPECT_EQ(0u, text.find("{\n    \"smartLogDirectory\": [{\n            \"logAddress\": \"1\",\n"));
  // The last character is a line end, which puts the closing brace one before it.
  EXPECT_EQ('}', text[text.size() - 2]);
  cJSON_Delete(pDoc);
}

}  // namespace
