/*
 * Derives the simulated wall clock, monotonic clock and sleeps from the real clocks through one
 * scale factor, and keeps the modelled cost totals in a JSON file. The factor comes from the host
 * state at each reading, while the totals live on disk, so that processes sharing a host folder
 * add to the same numbers. An addition reads, changes and replaces that file under the host's file
 * lock.
 */
#include "sim/sim_clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include <cjson/cJSON.h>

#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"

namespace sim {

uint64_t RealMonotonicUs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

namespace {

std::string CountersPath() { return HostFolder() + "/counters.json"; }

// A file that cannot be read gives zeros, so the first cost added to a new host starts from 0.
MODELLED_COUNTERS ParseCounters(const std::string& path) {
  MODELLED_COUNTERS c = {0, 0, 0};
  std::string text;
  if (!ReadRegularFile(path, &text)) return c;
  cJSON* root = cJSON_Parse(text.c_str());
  c.ullModelledUs = JsonU64(root, "modelled_us");
  c.ullPrograms = JsonU64(root, "programs");
  c.ullDriveCommands = JsonU64(root, "drive_commands");
  cJSON_Delete(root);
  return c;
}

}  // namespace

// A zero or negative scale counts as 1, since SleepMs divides by the result.
double ClockScale() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  double scale = JsonNumber(State(), "clock_scale", 1.0);
  return scale > 0 ? scale : 1.0;
}

namespace {
std::atomic<uint64_t> gullSleptMs{0};
}  // namespace

uint64_t SleptMs() { return gullSleptMs.load(); }

void SleepMs(unsigned int uiMilliseconds) {
  // Counts the simulated time, whatever the scale: 50 ms at scale 100 adds 50 here but sleeps 500
  // real microseconds.
  gullSleptMs += uiMilliseconds;
  const double us = uiMilliseconds * 1000.0 / ClockScale();
  if (us >= 1) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(us)));
}

time_t TimeNow() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  // ClockScale takes HostMutex again on this thread, which works because the mutex is recursive.
  double scale = ClockScale();
  if (scale == 1.0) return time(nullptr);
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  double real = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  // Without a recorded origin the scaled clock runs from the process's first reading.
  static const double processOrigin = real;
  double origin = JsonNumber(State(), "clock_origin", processOrigin);
  // With origin 1000, real time 1010 and scale 60 the result is 1000 + 10 x 60 = 1600.
  return static_cast<time_t>(origin + (real - origin) * scale);
}

uint64_t MonotonicMs() {
  // Scales the whole reading, not the time since an origin, so only differences between readings
  // at the same scale mean anything.
  return static_cast<uint64_t>(static_cast<double>(RealMonotonicUs()) * ClockScale() / 1000.0);
}

uint64_t AddModelledCost(uint64_t ullCostUs, bool bProgram) {
  // Held until return, so that no other holder of the lock can add between the read and the
  // rename.
  FileLock lock(HostLockPath());
  MODELLED_COUNTERS c = ParseCounters(CountersPath());
  c.ullModelledUs += ullCostUs;
  (bProgram ? c.ullPrograms : c.ullDriveCommands) += 1;
  std::string tmp = CountersPath() + ".tmp";  // reused under the lock, as host.json.tmp is
  FILE* f = OpenTemporaryFile(tmp);
  if (f) {
    std::fprintf(f, "{\"modelled_us\": %llu, \"programs\": %llu, \"drive_commands\": %llu}\n",
                 static_cast<unsigned long long>(c.ullModelledUs), static_cast<unsigned long long>(c.ullPrograms),
                 static_cast<unsigned long long>(c.ullDriveCommands));
    bool ok = std::fclose(f) == 0;
    // fclose reports write errors that buffering delayed. On failure the old counters stay in
    // place; the rename swaps in the whole new file, so ReadModelledCounters can read without the
    // lock.
    if (!ok || std::rename(tmp.c_str(), CountersPath().c_str()) != 0) std::remove(tmp.c_str());
  }
  return c.ullModelledUs;
}

MODELLED_COUNTERS ReadModelledCounters() { return ParseCounters(CountersPath()); }

uint64_t DriveCommandCostUs(uint64_t ullBytes) {
  const cJSON* costs = JsonItem(State(), "costs");
  uint64_t base = JsonU64(costs, "drive_command_us", 1000);
  double mbps = JsonNumber(costs, "transfer_mb_per_s", 500.0);
  if (mbps <= 0) mbps = 500.0;
  // One MB/s is one byte per microsecond, so bytes / mbps is already in microseconds: 1,000,000
  // bytes at 500 add 2000 to the base.
  return base + static_cast<uint64_t>(static_cast<double>(ullBytes) / mbps);
}

}  // namespace sim
