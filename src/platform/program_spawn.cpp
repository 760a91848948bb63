#include "platform/program_spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

int64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads both pipes to their ends or to the deadline; false at the deadline.
bool ReadUntil(const int (&fds)[2], int64_t llDeadlineMs, std::string* (&outs)[2]) {
  char buf[4096];
  struct pollfd pfds[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
  int nOpen = 2;
  while (nOpen > 0) {
    const int64_t llLeft = llDeadlineMs - MonotonicMs();
    if (llLeft <= 0) return false;
    const int nReady = poll(pfds, 2, static_cast<int>(llLeft > 60000 ? 60000 : llLeft));
    if (nReady < 0 && errno != EINTR) return true;
    if (nReady <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (pfds[i].fd < 0 || !(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(pfds[i].fd, buf, sizeof buf);
      if (n > 0) {
        outs[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        pfds[i].fd = -1;  // poll skips it from now on
        --nOpen;
      }
    }
  }
  return true;
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus,
                 unsigned int uiTimeLimitMs, std::string* pErrorOutput) {
  if (argv.empty()) return SPAWN_NOT_STARTED;
  int pipeFds[2], errorFds[2];
  if (pipe(pipeFds) != 0) return SPAWN_NOT_STARTED;
  if (pipe(errorFds) != 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return SPAWN_NOT_STARTED;
  }
  // The program runs in a process group of its own, so that ending it at the
  // bound ends whatever it started too; with standard input from /dev/null,
  // since a program outside the terminal's group must not wait for it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
  for (int fd : {pipeFds[0], pipeFds[1], errorFds[0], errorFds[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int64_t llDeadlineMs = MonotonicMs() + uiTimeLimitMs;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  close(errorFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    close(errorFds[0]);
    return SPAWN_NOT_STARTED;
  }
  std::string out, err;
  const int readFds[2] = {pipeFds[0], errorFds[0]};
  std::string* outs[2] = {&out, &err};
  const bool bEnded = ReadUntil(readFds, llDeadlineMs, outs);
  close(pipeFds[0]);
  close(errorFds[0]);
  // A program that closed its output early may still run: it gets what is
  // left of the bound too.
  int status = 0;
  bool bExited = false;
  while (bEnded && !bExited) {
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) status = -1;  // not ours to reap (SIGCHLD ignored): no status
    bExited = waited != 0;
    if (!bExited) {
      if (MonotonicMs() >= llDeadlineMs) break;
      struct timespec pause = {0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  if (!bExited) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return SPAWN_TIMED_OUT;
  }
  if (pOutput) *pOutput = out;
  if (pErrorOutput) *pErrorOutput = err;
  if (pExitStatus) *pExitStatus = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return SPAWN_RAN;
}
