/*
 * Runs programs on behalf of the simulated host. RunProgram reduces argv[0] to a bare name and
 * takes one of three ways: a program listed as hanging ends as timed out, one found in the handler
 * tables runs its simulated function, and any other is spawned for real. Each way yields a result
 * and a cost in microseconds, which go into one trace event before the caller gets anything back.
 */
#include "sim/host_programs.h"

#include <cjson/cJSON.h>

#include "config/qpx_config.h"
#include "platform/program_spawn.h"
#include "sim/handler_tables.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace sim {

namespace {

const HOST_PROGRAM* FindProgram(const std::string& name) {
  for (size_t s = 0; s < gnHostProgramSets; ++s)
    for (size_t i = 0; i < gapHostProgramSets[s]->nCount; ++i)
      if (name == gapHostProgramSets[s]->pPrograms[i].pName) return &gapHostProgramSets[s]->pPrograms[i];
  return nullptr;
}

// host.json faults.program_hang: programs that never end, each given by its
// first words ("lspci", "esxcli storage core device list"). Such a run is
// ended at the host program time limit, as the real host's seam ends it.
bool ProgramHangs(const std::string& name, const std::vector<std::string>& argv) {
  const cJSON* hanging = JsonItem(JsonItem(State(), "faults"), "program_hang");
  for (const cJSON* h = cJSON_IsArray(hanging) ? hanging->child : nullptr; h; h = h->next) {
    if (!cJSON_IsString(h)) continue;
    // The bare name replaces argv[0], so a full path matches too.
    std::vector<std::string> words = {name};
    for (size_t i = 1; i < argv.size(); ++i) words.push_back(argv[i]);
    std::string prefix;
    for (const std::string& w : words) {
      // Growing the prefix by whole words lets "esxcli storage" match "esxcli storage core path
      // list", but not "esxcli stor".
      prefix += (prefix.empty() ? "" : " ") + w;
      if (prefix == h->valuestring) return true;
    }
  }
  return false;
}

}  // namespace

uint64_t ProgramCostUs(const std::string& name, uint64_t ullDefaultUs) {
  return JsonU64(JsonItem(JsonItem(State(), "costs"), "program_us"), name.c_str(), ullDefaultUs);
}

std::string OptionValue(const std::vector<std::string>& argv, const char* pShort, const char* pLong) {
  std::string longEq = std::string(pLong) + "=";
  for (size_t i = 1; i < argv.size(); ++i) {
    // An option that is the last word has no value and is passed over.
    if ((argv[i] == pShort || argv[i] == pLong) && i + 1 < argv.size()) return argv[i + 1];
    if (argv[i].compare(0, longEq.size(), longEq) == 0) return argv[i].substr(longEq.size());
  }
  return "";
}

int RunProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus,
               std::string* pErrorOutput) {
  // Held until the return, even while a real program runs, so runs follow one another.
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  if (argv.empty() || argv[0].empty()) return -1;
  // "/bin/lspci" becomes "lspci"; a name without a slash stays whole.
  std::string name = argv[0].substr(argv[0].rfind('/') == std::string::npos ? 0 : argv[0].rfind('/') + 1);
  const HOST_PROGRAM* program = FindProgram(name);
  std::string out, err;
  int exitStatus = 0;
  uint64_t cost;
  int rc = 0;
  // Tested before the lookup, so real programs can be made to hang as well. Nothing waits here:
  // the limit in milliseconds is only charged as cost.
  if (ProgramHangs(name, argv)) {
    cost = static_cast<uint64_t>(qpxconfig::kHostProgramTimeLimitMs) * 1000u;
    rc = SPAWN_TIMED_OUT;
  } else if (program) {
    cost = ProgramCostUs(name, program->ullCostUs);
    // The handler gets a pointer to the cost and may change it.
    exitStatus = program->pfnRun(argv, &out, &err, &cost);
  } else {
    uint64_t start = RealMonotonicUs();
    rc = SpawnProgram(argv, &out, &exitStatus, qpxconfig::kHostProgramTimeLimitMs, &err);
    cost = RealMonotonicUs() - start;
  }
  cJSON* t = cJSON_CreateObject();
  cJSON_AddStringToObject(t, "kind", "program");
  cJSON* a = cJSON_AddArrayToObject(t, "argv");
  for (const std::string& word : argv) cJSON_AddItemToArray(a, cJSON_CreateString(word.c_str()));
  cJSON_AddBoolToObject(t, "simulated", program != nullptr);
  if (rc == SPAWN_RAN) cJSON_AddNumberToObject(t, "exit", exitStatus);
  else cJSON_AddStringToObject(t, "result", rc == SPAWN_TIMED_OUT ? "time limit" : "cannot start");
  RecordEvent(t, cost, true);
  // On failure the caller's output arguments stay untouched.
  if (rc != SPAWN_RAN) return -1;
  if (pOutput) *pOutput = out;
  if (pErrorOutput) *pErrorOutput = err;
  if (pExitStatus) *pExitStatus = exitStatus;
  return 0;
}

}  // namespace sim
