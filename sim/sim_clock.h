// The simulated host's clock and its modelled cost.
//
// The clock runs at "clock_scale" times real time (tests run it fast, the
// demonstration runs it at 1): a sleep of N simulated ms takes N / scale real
// ms, and the wall clock and the monotonic clock advance scale times faster
// than real time from "clock_origin" (set when the folder is made).
//
// Every host program and drive command also carries a modelled cost, added to
// a counter in <folder>/counters.json (persisted, never slept).
#pragma once

#include <cstdint>
#include <ctime>

namespace sim {

double ClockScale();
// The real monotonic clock, for measuring real programs.
uint64_t RealMonotonicUs();
void SleepMs(unsigned int uiMilliseconds);
// Simulated milliseconds this process has slept (for benchmarks: modelled
// time is the modelled cost plus the sleeps).
uint64_t SleptMs();
time_t TimeNow();
uint64_t MonotonicMs();

// Adds one event's modelled cost; bProgram tells a host program from a drive
// command. Returns the new total of modelled microseconds.
uint64_t AddModelledCost(uint64_t ullCostUs, bool bProgram);

struct MODELLED_COUNTERS {
  uint64_t ullModelledUs;
  uint64_t ullPrograms;
  uint64_t ullDriveCommands;
};
MODELLED_COUNTERS ReadModelledCounters();

// Modelled cost of one drive command with a data transfer of ullBytes: the
// host's "costs" ("drive_command_us", default 1000; "transfer_mb_per_s",
// default 500).
uint64_t DriveCommandCostUs(uint64_t ullBytes);

}  // namespace sim
