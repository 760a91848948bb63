/*
 * Runs host programs and takes their text apart. RunHostProgram and RunHostAction share a map of
 * kept results under one mutex, the first filling it and the second emptying it, while RunHostTool
 * goes past both. Each of them starts its program through RunOnce, which also sends error output
 * to the log. The text helpers keep no state and cut an output into lines and words or look for a
 * name in a line.
 */
#include "drive/host_programs.h"

#include <cctype>
#include <map>
#include <mutex>

#include "base/log.h"
#include "platform/platform.h"

namespace {

std::mutex gHostProgramMutex;
// Keyed by the whole argument vector, so the same program with other arguments is a separate
// entry.
std::map<std::vector<std::string>, HOST_PROGRAM_OUTPUT> gHostProgramOutputs;

std::string JoinedWords(const std::vector<std::string>& argv) {
  std::string strText;
  for (const std::string& strWord : argv) strText += (strText.empty() ? "" : " ") + strWord;
  return strText;
}

// The cast is needed because isalnum is undefined for negative char values.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

namespace {

HOST_PROGRAM_OUTPUT RunOnce(const std::vector<std::string>& argv) {
  HOST_PROGRAM_OUTPUT result;
  result.nExitStatus = -1;
  std::string strErrorOutput;
  result.bRan =
      !argv.empty() && PlatformRunProgram(argv, &result.strOutput, &result.nExitStatus, &strErrorOutput) == 0;
  if (!result.bRan) {
    // Whatever was collected before the failure is dropped, so a caller that reads only strOutput
    // sees an empty text.
    result.strOutput.clear();
    LogMessage("RunHostProgram", LOGLEVEL_ERROR, "Unable to run \"%s\"", JoinedWords(argv).c_str());
    return result;
  }
  LogMessage("RunHostProgram", LOGLEVEL_DEBUG, "\"%s\" exited with %d", JoinedWords(argv).c_str(),
             result.nExitStatus);
  // What the program said on its error output belongs in the log, not
  // between the lines this program prints.
  for (const std::string& strLine : OutputLines(strErrorOutput))
    LogMessage("RunHostProgram", LOGLEVEL_WARNING, "%s", strLine.c_str());
  return result;
}

}  // namespace

HOST_PROGRAM_OUTPUT RunHostProgram(const std::vector<std::string>& argv) {
  // Held while the program runs, so two threads asking for the same vector start it once. The
  // mutex is not recursive: nothing called from RunOnce may come back here.
  std::lock_guard<std::mutex> guard(gHostProgramMutex);
  auto kept = gHostProgramOutputs.find(argv);
  if (kept != gHostProgramOutputs.end()) return kept->second;
  const HOST_PROGRAM_OUTPUT result = RunOnce(argv);
  // A failed start is kept too, and is not tried again until the results are dropped.
  gHostProgramOutputs[argv] = result;
  return result;
}

HOST_PROGRAM_OUTPUT RunHostAction(const std::vector<std::string>& argv) {
  std::lock_guard<std::mutex> guard(gHostProgramMutex);
  const HOST_PROGRAM_OUTPUT result = RunOnce(argv);
  // Cleared after the run, whatever its outcome, because even a failed action may have changed the
  // host.
  gHostProgramOutputs.clear();
  return result;
}

HOST_PROGRAM_OUTPUT RunHostTool(const std::vector<std::string>& argv) { return RunOnce(argv); }

void ForgetHostProgramOutputs() {
  std::lock_guard<std::mutex> guard(gHostProgramMutex);
  gHostProgramOutputs.clear();
}

std::vector<std::string> OutputLines(const std::string& strOutput) {
  std::vector<std::string> lines;
  size_t nStart = 0;
  while (nStart < strOutput.size()) {
    // A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
    // "a", "" and "b".
    size_t nEnd = strOutput.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strOutput.size();
    std::string strLine = strOutput.substr(nStart, nEnd - nStart);
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    lines.push_back(strLine);
    nStart = nEnd + 1;
  }
  return lines;
}

std::string TrimmedText(const std::string& strText) {
  const char* kWhiteSpace = " \t\r\n\v\f";
  const size_t nFirst = strText.find_first_not_of(kWhiteSpace);
  if (nFirst == std::string::npos) return "";
  return strText.substr(nFirst, strText.find_last_not_of(kWhiteSpace) - nFirst + 1);
}

std::vector<std::string> LineWords(const std::string& strLine) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < strLine.size()) {
    while (i < strLine.size() && std::isspace(static_cast<unsigned char>(strLine[i]))) ++i;
    const size_t nStart = i;
    while (i < strLine.size() && !std::isspace(static_cast<unsigned char>(strLine[i]))) ++i;
    if (i > nStart) words.push_back(strLine.substr(nStart, i - nStart));
  }
  return words;
}

bool ContainsWholeName(const std::string& strLine, const std::string& strName) {
  if (strName.empty()) return false;
  // Resuming one character after a rejected hit finds later ones: "vmhba1" in "vmhba10 vmhba1" is
  // refused at 0, because '0' follows it, and accepted at 8.
  for (size_t nAt = strLine.find(strName); nAt != std::string::npos; nAt = strLine.find(strName, nAt + 1)) {
    const size_t nEnd = nAt + strName.size();
    // A neighbour matters only where the name itself ends in a name character.
    const bool bStartsName =
        nAt == 0 || !IsNameCharacter(strName.front()) || !IsNameCharacter(strLine[nAt - 1]);
    const bool bEndsName =
        nEnd == strLine.size() || !IsNameCharacter(strName.back()) || !IsNameCharacter(strLine[nEnd]);
    if (bStartsName && bEndsName) return true;
  }
  return false;
}
