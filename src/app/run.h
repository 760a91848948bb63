// The life of one run of qpxcli: host check, command-line decoding along one
// of three paths (NVMe pass-through, long command, short options), the drive
// table, the one command, the banner and the exit status.
#pragma once

// Runs the command line and answers the process exit status: 1 for a usage
// error, the validators' status for a refused value, else the command's
// status (59, firmware update needing a restart, is reported as 0).
// bIsUnitTest is the test mode (UNITEST set in the environment): the -n name
// of an NVMe namespace or partition is not refused.
int RunCommandLine(int argc, char** argv, bool bIsUnitTest);
