// The simulated host: every call is served by sim/ (QPX_SIM_HOST).
#include "platform/platform.h"
#include "platform/vmk_mgmt.h"
#include "sim/sim_host.h"

#include <ctime>
#include <unistd.h>

std::string PlatformHostPath(const char* pHostPath) { return sim::MapHostPath(pHostPath); }

void PlatformSleepMs(unsigned int uiMilliseconds) { usleep(uiMilliseconds * 1000u); }

time_t PlatformTimeNow() { return time(nullptr); }

uint64_t PlatformMonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
