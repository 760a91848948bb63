// The option scanner remembers every letter it returned for the whole
// process, as a run of qpxcli needs. Tests of the sub-option validators
// therefore run each case in a forked child whose scanner has seen nothing
// (the test process itself never scans).
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clitest {

// Runs body in a child with its output discarded; answers the body's result
// (0-255), or -1 when the child did not exit normally.
inline int RunInFreshProcess(const std::function<int()>& body) {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    dup2(fd, 2);
    const int nResult = body();
    fflush(stdout);
    _exit(nResult & 0xff);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A command line "qpxcli <main option> <words...>" with optind on the first
// sub-option, as the main-option scan leaves it.
class CommandLine {
 public:
  CommandLine(const std::string& mainOption, const std::vector<std::string>& words) {
    m_words.push_back("qpxcli");
    m_words.push_back(mainOption);
    m_words.insert(m_words.end(), words.begin(), words.end());
    for (std::string& w : m_words) m_argv.push_back(&w[0]);
    m_argv.push_back(nullptr);
  }
  int Argc() const { return static_cast<int>(m_words.size()); }
  char** Argv() { return m_argv.data(); }

 private:
  std::vector<std::string> m_words;
  std::vector<char*> m_argv;
};

}  // namespace clitest
