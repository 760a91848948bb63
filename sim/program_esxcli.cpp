// esxcli of the simulated host: the namespace and command words select a
// command of the esxcli tables (handler_tables.cpp); options follow them.
#include <string>
#include <vector>

#include "sim/handler_tables.h"
#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/json_util.h"

namespace sim {

namespace {

// The longest command of the tables whose words begin the argument vector.
const ESXCLI_COMMAND* FindCommand(const std::vector<std::string>& argv, std::string* pWords) {
  std::string words;
  const ESXCLI_COMMAND* best = nullptr;
  size_t bestLen = 0;
  for (size_t i = 1; i < argv.size() && argv[i].compare(0, 1, "-") != 0; ++i) {
    words += (words.empty() ? "" : " ") + argv[i];
    for (size_t s = 0; s < gnEsxcliCommandSets; ++s)
      for (size_t k = 0; k < gapEsxcliCommandSets[s]->nCount; ++k)
        if (words == gapEsxcliCommandSets[s]->pCommands[k].pWords && words.size() > bestLen) {
          best = &gapEsxcliCommandSets[s]->pCommands[k];
          bestLen = words.size();
        }
  }
  *pWords = words;
  return best;
}

// host.json faults.esxcli_fail: the esxcli commands (their words) that fail.
bool CommandFails(const char* pWords) {
  const cJSON* failing = JsonItem(JsonItem(State(), "faults"), "esxcli_fail");
  for (const cJSON* w = cJSON_IsArray(failing) ? failing->child : nullptr; w; w = w->next)
    if (cJSON_IsString(w) && std::string(w->valuestring) == pWords) return true;
  return false;
}

int RunEsxcli(const std::vector<std::string>& argv, std::string* pOutput, std::string* pErrorOutput,
              uint64_t* pCostUs) {
  std::string words;
  const ESXCLI_COMMAND* command = FindCommand(argv, &words);
  if (!command) {
    *pOutput = "Error: Unknown command or namespace " + words + "\n";
    return 1;
  }
  *pCostUs = ProgramCostUs(command->pWords, command->ullCostUs);
  if (CommandFails(command->pWords)) {
    *pOutput = std::string("Error: Unable to run ") + command->pWords + ": simulated failure\n";
    return 1;
  }
  return command->pfnRun(argv, pOutput, pErrorOutput, pCostUs);
}

const HOST_PROGRAM gaEsxcli[] = {
    {"esxcli", 2000000, RunEsxcli},
};

}  // namespace

extern const HOST_PROGRAM_SET gEsxcliProgram = {gaEsxcli, 1};

}  // namespace sim
