#include "sim/host_state.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ftw.h>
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

const char kLockFileName[] = ".host.lock";
const char kTemplateStampFileName[] = "template.stamp";

// The fingerprint (FNV-1a, 64 bits) of the template text that made the
// demonstration folder, kept in the folder beside the host.
std::string TemplateStamp(const char* pText) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const char* p = pText; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool FolderMadeFrom(const std::string& folder, const std::string& stamp) {
  std::string text;
  return access(StatePath(folder).c_str(), F_OK) == 0 && ReadFile(folder + "/" + kTemplateStampFileName, &text) &&
         text == stamp + "\n";
}

// Everything of a folder but the folder itself and its lock file.
int RemoveAllButLock(const char* pPath, const struct stat*, int, struct FTW* pFtw) {
  if (pFtw->level == 0 || (pFtw->level == 1 && std::strcmp(pPath + pFtw->base, kLockFileName) == 0)) return 0;
  std::remove(pPath);
  return 0;
}

// The demonstration host is made on first use when no QPX_SIM_HOST is given,
// and made anew (its changes dropped) when the compiled-in template is not
// the one that made it.
void EnsureDemoHost(const std::string& folder) {
  if (HostFolderFromEnvironment()) return;
  const char* pTemplate = TemplateText("demo");
  if (!pTemplate) return;
  const std::string stamp = TemplateStamp(pTemplate);
  if (FolderMadeFrom(folder, stamp)) return;
  FileLock lock(folder + "/" + kLockFileName);
  if (FolderMadeFrom(folder, stamp)) return;
  cJSON* demo = cJSON_Parse(pTemplate);
  if (!demo) return;
  JsonSet(demo, "trace", cJSON_CreateFalse());
  char* printed = cJSON_Print(demo);
  cJSON_Delete(demo);
  if (!printed) return;
  nftw(folder.c_str(), RemoveAllButLock, 16, FTW_DEPTH | FTW_PHYS);
  std::string error;
  if (CreateHostFolder(folder, printed, &error)) std::ofstream(folder + "/" + kTemplateStampFileName) << stamp << "\n";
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
