// uname of the simulated host: the system name, node name, release, version
// and machine of host.json "host".
#include <string>
#include <vector>

#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/json_util.h"

namespace sim {

namespace {

// uname [-a] [-s] [-n] [-r] [-v] [-m]; no option prints the system name.
int RunUname(const std::vector<std::string>& argv, std::string* pOutput, std::string*, uint64_t*) {
  const cJSON* host = JsonItem(State(), "host");
  const std::string fields[5] = {
      JsonText(host, "os", "VMkernel"),
      JsonText(host, "name", "localhost"),
      JsonText(host, "release", "6.7.0"),
      JsonText(host, "version", "#1 SMP Release build-14320388 Aug 20 2019 08:55:52"),
      JsonText(host, "machine", "x86_64"),
  };
  const char kLetters[] = "snrvm";
  bool want[5] = {false, false, false, false, false};
  bool all = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a.size() < 2 || a[0] != '-') {
      *pOutput = "uname: extra operand '" + a + "'\n";
      return 1;
    }
    for (size_t k = 1; k < a.size(); ++k) {
      if (a[k] == 'a') {
        all = true;
        continue;
      }
      const char* pos = std::char_traits<char>::find(kLetters, 5, a[k]);
      if (!pos) {
        *pOutput = std::string("uname: invalid option -- '") + a[k] + "'\n";
        return 1;
      }
      want[pos - kLetters] = true;
    }
  }
  bool any = all;
  for (bool w : want) any = any || w;
  if (!any) want[0] = true;
  std::string line;
  for (int i = 0; i < 5; ++i) {
    if (!all && !want[i]) continue;
    if (!line.empty()) line += ' ';
    line += fields[i];
  }
  if (all) line += " " + fields[4] + " " + fields[4] + " ESXi";  // processor, hardware platform, operating system
  *pOutput = line + "\n";
  return 0;
}

const HOST_PROGRAM gaUname[] = {
    {"uname", 10000, RunUname},
};

}  // namespace

extern const HOST_PROGRAM_SET gUnameProgram = {gaUname, 1};

}  // namespace sim
