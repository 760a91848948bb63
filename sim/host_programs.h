// Host programs of the simulated host. The host's own tools (esxcli, lspci,
// vmkload_mod, uname) are answered from the state by handlers; any other
// program runs for real through posix_spawn with its argument vector (no
// shell). Each run is traced with its modelled cost.
//
// More programs: write the handler in its own file, collect it in a
// HOST_PROGRAM_SET (esxcli commands in an ESXCLI_COMMAND_SET), and list the
// set in sim/handler_tables.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Writes the program's standard output and standard error and returns its
// exit status. *pCostUs comes in as the program's modelled cost; a handler
// may change it (esxcli sets the cost of the command it ran).
typedef int (*HOST_PROGRAM_FN)(const std::vector<std::string>& argv, std::string* pOutput, std::string* pErrorOutput,
                               uint64_t* pCostUs);

struct HOST_PROGRAM {
  const char* pName;   // argv[0] without folders
  uint64_t ullCostUs;  // modelled run time
  HOST_PROGRAM_FN pfnRun;
};

struct HOST_PROGRAM_SET {
  const HOST_PROGRAM* pPrograms;
  size_t nCount;
};

// An esxcli command: its namespace and command words ("storage core device
// list"); the handler gets the whole argument vector. host.json
// costs.program_us.<name> (program name, or the esxcli words) overrides a cost.
struct ESXCLI_COMMAND {
  const char* pWords;
  uint64_t ullCostUs;
  HOST_PROGRAM_FN pfnRun;
};

struct ESXCLI_COMMAND_SET {
  const ESXCLI_COMMAND* pCommands;
  size_t nCount;
};

// Runs a program as PlatformRunProgram does: 0 when it ran, -1 when it could
// not be started.
int RunProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus,
               std::string* pErrorOutput);

// The modelled cost of a program or esxcli command: costs.program_us.<name>
// of host.json, else the default.
uint64_t ProgramCostUs(const std::string& name, uint64_t ullDefaultUs);

// Value of an option of an esxcli-style argument vector ("-d" / "--device"
// followed by its value, or "--device=value"); empty when absent.
std::string OptionValue(const std::vector<std::string>& argv, const char* pShort, const char* pLong);

}  // namespace sim
