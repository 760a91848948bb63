#include "sim/host_state.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/drive_faults.h"
#include "sim/host_templates.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"

namespace sim {

namespace {

cJSON* gpState = nullptr;

std::string StatePath(const std::string& folder) { return folder + "/host.json"; }



// Ranges of the members whose values the simulator computes with in floating
// point (clock and transfer rate); every other number must fit the unsigned
// or signed 64-bit integer it is read as.
struct NUMBER_RANGE {
  const char* pPath;
  double dMin;
  double dMax;
};
const NUMBER_RANGE kNumberRanges[] = {
    {"clock_scale", 0.001, 1e6},
    {"clock_origin", 0, 1e11},
    {"costs.transfer_mb_per_s", 0.001, 1e9},
};
const double kTwoTo64 = 18446744073709551616.0;
const double kTwoTo63 = 9223372036854775808.0;

// The member path of an item below the root ("drives[1].sectors").
std::string ChildPath(const std::string& parent, const cJSON* pParent, const cJSON* pItem, int index) {
  if (cJSON_IsArray(pParent)) return parent + "[" + std::to_string(index) + "]";
  return parent.empty() ? std::string(pItem->string) : parent + "." + pItem->string;
}

// The first number of the tree outside the range of its field; empty when
// every number fits.
std::string NumberOutOfRange(const cJSON* pItem, const std::string& path) {
  if (cJSON_IsNumber(pItem)) {
    const double v = pItem->valuedouble;
    if (!std::isfinite(v) || v >= kTwoTo64 || v < -kTwoTo63) return path;
    return "";
  }
  int index = 0;
  for (const cJSON* c = (cJSON_IsObject(pItem) || cJSON_IsArray(pItem)) ? pItem->child : nullptr; c;
       c = c->next, ++index) {
    std::string bad = NumberOutOfRange(c, ChildPath(path, pItem, c, index));
    if (!bad.empty()) return bad;
  }
  return "";
}

// Why a state document cannot be used; empty when it can.
std::string StateFault(const cJSON* pRoot) {
  std::string bad = NumberOutOfRange(pRoot, "");
  if (!bad.empty()) return "the number at " + bad + " is outside the range of its field";
  for (const NUMBER_RANGE& r : kNumberRanges) {
    const std::string path = r.pPath;
    const size_t dot = path.find('.');
    const cJSON* parent = dot == std::string::npos ? pRoot : JsonItem(pRoot, path.substr(0, dot).c_str());
    const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
    if (!JsonItem(parent, key.c_str())) continue;
    const double v = JsonNumber(parent, key.c_str(), r.dMin);
    if (!(v >= r.dMin && v <= r.dMax)) {
      char range[96];
      std::snprintf(range, sizeof range, " is outside %g to %g", r.dMin, r.dMax);
      return path + range;
    }
  }
  return "";
}

// Parses host.json. Null, with the reason in *pFault, when the file cannot
// be read, is not a JSON object or holds a number its field cannot take.
cJSON* ReadStateFile(const std::string& folder, std::string* pFault) {
  std::string text;
  if (!ReadRegularFile(StatePath(folder), &text)) {
    *pFault = StatePath(folder) + " cannot be read as a regular file";
    return nullptr;
  }
  cJSON* root = cJSON_Parse(text.c_str());
  if (!root || !cJSON_IsObject(root)) {
    cJSON_Delete(root);
    *pFault = StatePath(folder) + " is not a JSON object";
    return nullptr;
  }
  const std::string fault = StateFault(root);
  if (!fault.empty()) {
    cJSON_Delete(root);
    *pFault = StatePath(folder) + ": " + fault;
    return nullptr;
  }
  return root;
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
  return access(StatePath(folder).c_str(), F_OK) == 0 && ReadRegularFile(folder + "/" + kTemplateStampFileName, &text) &&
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

FILE* OpenTemporaryFile(const std::string& path) {
  // Whatever stands at the name (a killed run's file, a planted link) goes
  // first; the new file is then made afresh and never through a link.
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "wb") : nullptr;
  if (!f) close(fd);
  return f;
}

bool ReadRegularFile(const std::string& path, std::string* pText) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string text;
  char buf[65536];
  ssize_t n = 0;
  while (ok && ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  ok = ok && n == 0;
  close(fd);
  if (ok) *pText = text;
  return ok;
}

std::string HostLockPath() { return HostFolder() + "/.host.lock"; }

const cJSON* State() {
  if (!gpState) {
    EnsureDemoHost(HostFolder());
    std::string fault;
    gpState = ReadStateFile(HostFolder(), &fault);
    if (!gpState) RefuseHost(fault);
    HoldFaultLocks();
  }
  return gpState;
}

bool WriteStateFile(const std::string& folder, const cJSON* pRoot) {
  char* text = cJSON_Print(pRoot);
  if (!text) return false;
  // One temporary name, written under the folder's lock: what a killed run
  // left there is replaced by the next write.
  std::string tmp = StatePath(folder) + ".tmp";
  FILE* f = OpenTemporaryFile(tmp);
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
  std::string fault;
  cJSON* fresh = ReadStateFile(HostFolder(), &fault);
  if (!fresh) {
    std::fprintf(stderr, "simulated host: %s; the change is not written\n", fault.c_str());
    return false;
  }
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
