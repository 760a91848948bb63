#include "sim/sim_host.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace sim {

namespace {

void MakeDirs(const std::string& path) {
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    part += path[i];
    if (path[i] == '/' && part.size() > 1) mkdir(part.c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
}

}  // namespace

const std::string& HostFolder() {
  static const std::string folder = [] {
    const char* env = std::getenv("QPX_SIM_HOST");
    if (env && *env) return std::string(env);
    const char* home = std::getenv("HOME");
    std::string f = std::string(home && *home ? home : "/tmp") + "/.local/state/qpxcli/demo-host";
    MakeDirs(f);
    return f;
  }();
  return folder;
}

std::string MapHostPath(const char* pHostPath) {
  if (!pHostPath) return "";
  if (pHostPath[0] != '/') return pHostPath;
  std::string mapped = HostFolder() + "/root" + pHostPath;
  size_t slash = mapped.rfind('/');
  if (slash != std::string::npos) MakeDirs(mapped.substr(0, slash));
  return mapped;
}

}  // namespace sim
