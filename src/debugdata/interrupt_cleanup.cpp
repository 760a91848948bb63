#include "debugdata/interrupt_cleanup.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "base/log.h"

namespace {

// How often the waiting thread looks at its stop flag.
constexpr long kWaitSliceNs = 100L * 1000 * 1000;
// Tries of removing a folder the collection is still writing into.
constexpr int kRemoveTries = 5;

std::mutex gMadeMutex;
std::set<std::string> gMade;

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Removes what the run noted and ends the process by nSignal. Called with
// the signal blocked in every thread of the run. The list stays locked to
// the end, so that the collection, which goes on meanwhile, can make no
// noted path after the removal.
[[noreturn]] void RemoveAndEnd(int nSignal) {
  gMadeMutex.lock();
  for (const std::string& strPath : gMade) {
    std::error_code ec;
    for (int i = 0; i < kRemoveTries; ++i) {
      std::filesystem::remove_all(strPath, ec);
      if (!ec) break;
    }
    if (ec) {
      LogMessage("InterruptCleanup", LOGLEVEL_ERROR, "Unable to remove %s after signal %d", strPath.c_str(),
                 nSignal);
    }
  }
  LogMessage("InterruptCleanup", LOGLEVEL_INFO, "Collection ended by signal %d; what it made is removed", nSignal);
  signal(nSignal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, nSignal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(nSignal);
  _exit(128 + nSignal);  // not reached: the default action ends the process
}

std::atomic<bool> gbStop{false};
pthread_t gWaiter;
bool gbWaiterStarted = false;
sigset_t gPreviousMask;

void* WaitForInterrupt(void*) {
  const sigset_t set = InterruptSignals();
  const struct timespec slice = {0, kWaitSliceNs};
  while (!gbStop) {
    const int nSignal = sigtimedwait(&set, nullptr, &slice);
    if (nSignal > 0) RemoveAndEnd(nSignal);
  }
  return nullptr;
}

}  // namespace

INTERRUPT_CLEANUP_SCOPE::INTERRUPT_CLEANUP_SCOPE() {
  const sigset_t set = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &set, &gPreviousMask);
  gbStop = false;
  gbWaiterStarted = pthread_create(&gWaiter, nullptr, WaitForInterrupt, nullptr) == 0;
  if (!gbWaiterStarted) LogMessage("InterruptCleanup", LOGLEVEL_WARNING, "No thread waits for SIGINT and SIGTERM");
}

INTERRUPT_CLEANUP_SCOPE::~INTERRUPT_CLEANUP_SCOPE() {
  gbStop = true;
  if (gbWaiterStarted) pthread_join(gWaiter, nullptr);
  gbWaiterStarted = false;
  const sigset_t set = InterruptSignals();
  const struct timespec none = {0, 0};
  const int nSignal = sigtimedwait(&set, nullptr, &none);
  if (nSignal > 0) RemoveAndEnd(nSignal);
  {
    std::lock_guard<std::mutex> guard(gMadeMutex);
    gMade.clear();
  }
  pthread_sigmask(SIG_SETMASK, &gPreviousMask, nullptr);
}

bool MakeNotedTempFolder(std::string* pTemplate) {
  std::lock_guard<std::mutex> guard(gMadeMutex);
  if (mkdtemp(&(*pTemplate)[0]) == nullptr) return false;
  gMade.insert(*pTemplate);
  return true;
}

int RenameIntoNotedPlace(const char* strFrom, const char* strTo) {
  std::lock_guard<std::mutex> guard(gMadeMutex);
  struct stat st {};
  const bool bNew = lstat(strTo, &st) != 0;
  const int nResult = rename(strFrom, strTo);
  if (nResult == 0 && bNew) gMade.insert(strTo);
  return nResult;
}

int MakeNotedFolder(const char* strPath, mode_t mode) {
  gMadeMutex.lock();
  const int nResult = mkdir(strPath, mode);
  const int nErrno = errno;
  if (nResult == 0) gMade.insert(strPath);
  gMadeMutex.unlock();
  errno = nErrno;
  return nResult;
}

void ForgetMadePath(const char* strPath) {
  std::lock_guard<std::mutex> guard(gMadeMutex);
  gMade.erase(strPath);
}
