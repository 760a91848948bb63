// Running a program of this machine with an argument vector (posix_spawnp,
// no shell), its standard output and standard error collected through two
// pipes: the real host
// programs of the esxi backend, and the programs the simulated host does not
// answer itself (tar, unzip).
#pragma once

#include <string>
#include <vector>

// Results of SpawnProgram.
constexpr int SPAWN_RAN = 0;
constexpr int SPAWN_NOT_STARTED = -1;
constexpr int SPAWN_TIMED_OUT = -2;

// Runs argv (argv[0] looked up on PATH) in a process group of its own, with
// standard input from /dev/null, and waits for it, at most uiTimeLimitMs: a
// program still running then is killed with its whole group (SIGKILL) and
// reaped, and its output dropped. Standard output goes into *pOutput (may be
// null), the exit status into *pExitStatus (may be null; -1 when the program
// did not exit normally), standard error into *pErrorOutput (may be null: it
// is read and dropped, never left on the terminal). Returns SPAWN_RAN when
// the program ran to its end, SPAWN_NOT_STARTED or SPAWN_TIMED_OUT.
int SpawnProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus,
                 unsigned int uiTimeLimitMs, std::string* pErrorOutput = nullptr);
