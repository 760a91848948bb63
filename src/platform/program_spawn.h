// Running a program of this machine with an argument vector (posix_spawnp,
// no shell) and its standard output collected through a pipe: the real host
// programs of the esxi backend, and the programs the simulated host does not
// answer itself (tar, unzip).
#pragma once

#include <string>
#include <vector>

// Runs argv (argv[0] looked up on PATH) and waits for it. Standard output
// goes into *pOutput (may be null), the exit status into *pExitStatus (may
// be null; -1 when the program did not exit normally). Returns 0 when the
// program ran, -1 when it could not be started.
int SpawnProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus);
