#include "sim/host_programs.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include "sim/handler_tables.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

extern char** environ;

namespace sim {

namespace {

const HOST_PROGRAM* FindProgram(const std::string& name) {
  for (size_t s = 0; s < gnHostProgramSets; ++s)
    for (size_t i = 0; i < gapHostProgramSets[s]->nCount; ++i)
      if (name == gapHostProgramSets[s]->pPrograms[i].pName) return &gapHostProgramSets[s]->pPrograms[i];
  return nullptr;
}

int SpawnProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return -1;
  }
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  *pOutput = out;
  *pExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return 0;
}

}  // namespace

uint64_t ProgramCostUs(const std::string& name, uint64_t ullDefaultUs) {
  return JsonU64(JsonItem(JsonItem(State(), "costs"), "program_us"), name.c_str(), ullDefaultUs);
}

std::string OptionValue(const std::vector<std::string>& argv, const char* pShort, const char* pLong) {
  std::string longEq = std::string(pLong) + "=";
  for (size_t i = 1; i < argv.size(); ++i) {
    if ((argv[i] == pShort || argv[i] == pLong) && i + 1 < argv.size()) return argv[i + 1];
    if (argv[i].compare(0, longEq.size(), longEq) == 0) return argv[i].substr(longEq.size());
  }
  return "";
}

int RunProgram(const std::vector<std::string>& argv, std::string* pOutput, int* pExitStatus) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  if (argv.empty() || argv[0].empty()) return -1;
  std::string name = argv[0].substr(argv[0].rfind('/') == std::string::npos ? 0 : argv[0].rfind('/') + 1);
  const HOST_PROGRAM* program = FindProgram(name);
  std::string out;
  int exitStatus = 0;
  uint64_t cost;
  int rc = 0;
  if (program) {
    cost = ProgramCostUs(name, program->ullCostUs);
    exitStatus = program->pfnRun(argv, &out, &cost);
  } else {
    uint64_t start = RealMonotonicUs();
    rc = SpawnProgram(argv, &out, &exitStatus);
    cost = RealMonotonicUs() - start;
  }
  cJSON* t = cJSON_CreateObject();
  cJSON_AddStringToObject(t, "kind", "program");
  cJSON* a = cJSON_AddArrayToObject(t, "argv");
  for (const std::string& word : argv) cJSON_AddItemToArray(a, cJSON_CreateString(word.c_str()));
  cJSON_AddBoolToObject(t, "simulated", program != nullptr);
  if (rc == 0) cJSON_AddNumberToObject(t, "exit", exitStatus);
  else cJSON_AddStringToObject(t, "result", "cannot start");
  RecordEvent(t, cost, true);
  if (rc != 0) return -1;
  if (pOutput) *pOutput = out;
  if (pExitStatus) *pExitStatus = exitStatus;
  return 0;
}

}  // namespace sim
