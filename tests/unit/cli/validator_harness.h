// Runs one sub-option validator on a command line in a forked child (the
// option scanner remembers letters for the whole process) and brings back
// its answer, everything it printed and the run option record it filled.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cli/option_scanner.h"
#include "cli/run_globals.h"
#include "cli/run_options.h"
#include "cli/sub_options.h"
#include "unit/cli/fresh_process.h"

namespace clitest {

struct ValidatorResult {
  int nStatus = -1;        // the validator's answer
  std::string strOutput;   // standard output and standard error
  COMMONVARIABLES record;  // the record after the scan
};

// The main flag of an option word, so that refusals show its syntax line.
inline MAINOPTIONSFLAG MainFlagOf(const std::string& mainOption) {
  const struct {
    const char* strWord;
    MAINOPTIONSFLAG eFlag;
  } kFlags[] = {{"-F", SSD_FIRMWARE_FLAG}, {"-X", SSD_FORMAT_FLAG},        {"-T", SSD_UNIF_IMG_FLAG},
                {"-J", SSD_FORMAT_UNIT_FLAG}, {"-P", SSD_DEBUG_FLAG},       {"-U", SSD_CLIENT_UPDATE_FLAG},
                {"-C", SSD_COMMAND_DUMP_FLAG}, {"-D", SSD_DRIVER_FLAG},     {"-Z", SSD_SHUTDOWN_FLAG},
                {"-N", SSD_MANAGE_NAMESPACE_FLAG}};
  for (const auto& f : kFlags) {
    if (mainOption == f.strWord) return f.eFlag;
  }
  return SSD_NO_FLAG;
}

inline ValidatorResult RunValidator(SUB_OPTION_VALIDATOR pValidator, const std::string& mainOption,
                                    const std::vector<std::string>& words) {
  ValidatorResult result;
  memset(&result.record, 0, sizeof(result.record));
  char outName[] = "/tmp/qpx-validator-out-XXXXXX";
  char recName[] = "/tmp/qpx-validator-rec-XXXXXX";
  const int outFd = mkstemp(outName);
  const int recFd = mkstemp(recName);
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(outFd, 2);
    CommandLine line(mainOption, words);
    COMMONVARIABLES record;
    InitializeGlobalVariables(&record);
    record.eMainFlag = MainFlagOf(mainOption);
    gcDriveName[0] = '\0';
    optind = 2;
    const int nStatus = pValidator(line.Argc(), line.Argv(), &record);
    fflush(stdout);
    fflush(stderr);
    if (write(recFd, &record, sizeof(record)) != static_cast<ssize_t>(sizeof(record))) _exit(255);
    _exit(nStatus & 0xff);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.nStatus = WEXITSTATUS(status);
  lseek(recFd, 0, SEEK_SET);
  if (read(recFd, &result.record, sizeof(result.record)) != static_cast<ssize_t>(sizeof(result.record))) {
    result.nStatus = -1;
  }
  lseek(outFd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(outFd, buf, sizeof(buf))) > 0) result.strOutput.append(buf, static_cast<size_t>(n));
  close(outFd);
  close(recFd);
  unlink(outName);
  unlink(recName);
  return result;
}

// One command line of a validator table: the words after the main option,
// the answer, a text the output must contain (empty: no check) and a check
// of the record (null: none).
struct ValidatorCase {
  std::vector<std::string> words;
  int nStatus;
  std::string strOutput;
  bool (*pCheck)(const COMMONVARIABLES&);
};

inline std::string Describe(const ValidatorCase& c) {
  std::string s;
  for (const std::string& w : c.words) s += w + " ";
  return s;
}

// Runs every row of a table against one validator.
inline void CheckValidatorTable(SUB_OPTION_VALIDATOR pValidator, const std::string& mainOption,
                                const std::vector<ValidatorCase>& cases) {
  for (const ValidatorCase& c : cases) {
    const ValidatorResult r = RunValidator(pValidator, mainOption, c.words);
    const std::string strLine = mainOption + " " + Describe(c);
    EXPECT_EQ(r.nStatus, c.nStatus) << strLine << "\n" << r.strOutput;
    if (!c.strOutput.empty()) {
      EXPECT_NE(r.strOutput.find(c.strOutput), std::string::npos) << strLine << "\n" << r.strOutput;
    }
    if (c.pCheck != nullptr) {
      EXPECT_TRUE(c.pCheck(r.record)) << strLine;
    }
  }
}

}  // namespace clitest
