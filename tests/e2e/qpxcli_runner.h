// Runs the built qpxcli as a child process with an argument vector and
// collects what it writes and its exit status. The child inherits the
// environment, so QPX_SIM_HOST set by a simtest::SimHost names its host.
#pragma once

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

struct RunResult {
  std::string strOut;   // standard output
  std::string strErr;   // standard error
  int nExitStatus = -1;  // 128 + the signal when one ended the run
  int nSignal = 0;       // the signal that ended the run, or 0
};

// The build folder holds qpxcli beside the test executable: QPX_BINARY_DIR,
// else the folder of the running test executable. The path is made absolute
// at the first call, so a relative QPX_BINARY_DIR counts from the working
// folder of that moment and a runner may change folders afterwards.
inline const std::string& QpxcliPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("QPX_BINARY_DIR");
    if (dir && *dir) {
      char resolved[PATH_MAX];
      if (!realpath(dir, resolved)) throw std::runtime_error(std::string("QPX_BINARY_DIR names no folder: ") + dir);
      return std::string(resolved) + "/qpxcli";
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) throw std::runtime_error("QPX_BINARY_DIR is not set");
    const std::string exe(self, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/')) + "/qpxcli";
  }();
  return path;
}

// Text typed on standard input once standard output holds strAfter, as a
// user answers what the run shows; standard input stays open until then.
struct LateInput {
  std::string strAfter;
  std::string strText;
};

// Runs qpxcli with the given words (without the program name); standard
// input is strInput (a few lines at most), empty by default, then late.strText
// when given.
inline RunResult RunQpxcli(const std::vector<std::string>& args, const std::string& strInput = "",
                           const LateInput& late = {}) {
  const std::string& path = QpxcliPath();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int inPipe[2] = {-1, -1};
  if (strInput.empty() && late.strText.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else {
    if (pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
    if (write(inPipe[1], strInput.data(), strInput.size()) != static_cast<ssize_t>(strInput.size()))
      throw std::runtime_error("input does not fit the pipe");
    if (late.strText.empty()) {
      close(inPipe[1]);
      inPipe[1] = -1;
    } else {
      signal(SIGPIPE, SIG_IGN);  // the run may end before it reads the late text
      posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    }
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_addclose(&actions, inPipe[0]);
  }
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (inPipe[0] >= 0) close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    if (inPipe[1] >= 0) close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + path);
  }

  RunResult result;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.strOut, &result.strErr};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
        if (inPipe[1] >= 0 && result.strOut.find(late.strAfter) != std::string::npos) {
          // A run that ended without reading it leaves nothing to type into.
          const ssize_t nTyped = write(inPipe[1], late.strText.data(), late.strText.size());
          (void)nTyped;
          close(inPipe[1]);
          inPipe[1] = -1;
        }
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (inPipe[1] >= 0) close(inPipe[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.nExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.nSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

}  // namespace e2e
