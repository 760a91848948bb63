/*
 * Tests the caller's flag before each dot and then sleeps, so a stop set during the sleep is
 * noticed up to a second later and the joining caller waits that long.
 */
#include "cli/progress_thread.h"

#include <cstdio>

#include "base/printer.h"
#include "platform/platform.h"

namespace {

constexpr unsigned int kDotIntervalMs = 1000;

}  // namespace

void* StartThread(void* pArguments) {
  const std::atomic<int>* pnStop = static_cast<const std::atomic<int>*>(pArguments);
  if (pnStop == nullptr) return nullptr;
  while (pnStop->load() == 0) {
    DisplayResultCommon(".", gbIsSuppressSet, gfp);
    // A lone dot has no line break, so line-buffered output would hold it back.
    fflush(stdout);
    PlatformSleepMs(kDotIntervalMs);
  }
  return nullptr;
}
