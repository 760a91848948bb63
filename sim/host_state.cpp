#include "sim/host_state.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "sim/drive_faults.h"
#include "sim/host_templates.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"

namespace sim {

namespace {

cJSON* gpState = nullptr;

std::string StatePath(const std::string& folder) { return folder + "/host.json"; }

bool ReadFile(const std::string& path, std::string* pText) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *pText = ss.str();
  return true;
}

// Parses host.json; an unreadable or malformed file gives an empty object
// (with one message on standard error for a malformed one).
cJSON* ReadStateFile(const std::string& folder) {
  std::string text;
  if (ReadFile(StatePath(folder), &text)) {
    cJSON* root = cJSON_Parse(text.c_str());
    if (root && cJSON_IsObject(root)) return root;
    cJSON_Delete(root);
    std::fprintf(stderr, "simulated host: %s is not a JSON object\n", StatePath(folder).c_str());
  }
  return cJSON_CreateObject();
}

// The demonstration host is made on first use when no QPX_SIM_HOST is given.
void EnsureDemoHost(const std::string& folder) {
  if (HostFolderFromEnvironment() || access(StatePath(folder).c_str(), F_OK) == 0) return;
  FileLock lock(folder + "/.host.lock");
  if (access(StatePath(folder).c_str(), F_OK) == 0) return;
  cJSON* demo = cJSON_Parse(TemplateText("demo"));
  if (!demo) return;
  JsonSet(demo, "trace", cJSON_CreateFalse());
  char* printed = cJSON_Print(demo);
  cJSON_Delete(demo);
  std::string error;
  if (printed) CreateHostFolder(folder, printed, &error);
  cJSON_free(printed);
}

}  // namespace

std::string HostLockPath() { return HostFolder() + "/.host.lock"; }

const cJSON* State() {
  if (!gpState) {
    EnsureDemoHost(HostFolder());
    gpState = ReadStateFile(HostFolder());
    HoldFaultLocks();
  }
  return gpState;
}

bool WriteStateFile(const std::string& folder, const cJSON* pRoot) {
  char* text = cJSON_Print(pRoot);
  if (!text) return false;
  std::string tmp = StatePath(folder) + ".tmp." + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fputs(text, f) >= 0 && std::fputc('\n', f) != EOF;
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
  }
  cJSON_free(text);
  if (ok) ok = std::rename(tmp.c_str(), StatePath(folder).c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool UpdateState(const std::function<void(cJSON* pRoot)>& change) {
  State();
  FileLock lock(HostLockPath());
  cJSON* fresh = ReadStateFile(HostFolder());
  change(fresh);
  if (!WriteStateFile(HostFolder(), fresh)) {
    cJSON_Delete(fresh);
    return false;
  }
  cJSON_Delete(gpState);
  gpState = fresh;
  return true;
}

void ResetState() {
  cJSON_Delete(gpState);
  gpState = nullptr;
}

}  // namespace sim
