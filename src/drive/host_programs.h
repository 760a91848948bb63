// Host programs of the drive layer (esxcli, lspci, vmkload_mod, uname).
//
// A host listing program takes seconds on a real host, so each distinct
// argument vector runs at most once per process: its exit status and output
// are kept, and every later request for the same vector is answered from
// memory. The number of host programs a run starts therefore does not grow
// with the number of drives. Programs run through PlatformRunProgram with an
// argument vector; no shell is involved, and outside values (device names,
// path names) are single arguments. What a program prints on its standard
// error goes into the log, a line at a time.
#pragma once

#include <string>
#include <vector>

typedef struct _HOST_PROGRAM_OUTPUT {
  bool bRan;              // false: the program could not be started
  int nExitStatus;        // its exit status (when it ran)
  std::string strOutput;  // its standard output
} HOST_PROGRAM_OUTPUT;

// The result of argv: the kept one, or a new run that is then kept.
HOST_PROGRAM_OUTPUT RunHostProgram(const std::vector<std::string>& argv);

// Runs a program that changes the host (a path unclaimed, the claim rules
// run) every time it is asked for, and drops every kept result, since what
// the host lists may have changed with it.
HOST_PROGRAM_OUTPUT RunHostAction(const std::vector<std::string>& argv);

// Runs a tool that works on files of this program (tar, unzip) every time it
// is asked for; nothing is kept and nothing kept is dropped.
HOST_PROGRAM_OUTPUT RunHostTool(const std::vector<std::string>& argv);

// Drops every kept result, so that the next request runs its program again:
// for an operation that changes what the host lists (a namespace created or
// deleted, a device rescanned), and for tests that switch hosts.
void ForgetHostProgramOutputs();

// The lines of an output, without their line ends.
std::vector<std::string> OutputLines(const std::string& strOutput);

// The text without leading and trailing white space.
std::string TrimmedText(const std::string& strText);

// The blank-separated words of a line.
std::vector<std::string> LineWords(const std::string& strLine);

// True when strName occurs in strLine as a whole name: where the name begins
// or ends with a letter or digit, the character next to it is none, so that
// "vmhba1" is not found in "vmhba10" nor "naa.5000c5001" in "naa.5000c50012"
// (and "vmhba1-" is found in "nvme.vmhba1-nvme.0:0").
bool ContainsWholeName(const std::string& strLine, const std::string& strName);
