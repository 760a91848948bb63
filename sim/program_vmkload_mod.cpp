// vmkload_mod of the simulated host: "vmkload_mod -s <module>" prints a
// module's information, in the host's format for native modules and for
// the older vmklinux driver modules. The modules are host.json
// "kernel_modules" ([{name, version, vmklinux}]), else those of the
// installed driver packages: "sata-ahci" holds the vmklinux module "ahci"
// (packages named "sata-", "scsi-", "block-", "net-" hold vmklinux modules),
// any other package the native module of its name ("lsi-msgpt3":
// "lsi_msgpt3").
#include <string>
#include <vector>

#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/json_util.h"

namespace sim {

namespace {

struct MODULE {
  std::string strName, strVersion;
  bool bVmklinux;
};

const char* const kVmklinuxPackagePrefixes[] = {"sata-", "scsi-", "block-", "net-"};

std::string Underscored(std::string text) {
  for (char& c : text)
    if (c == '-') c = '_';
  return text;
}

std::vector<MODULE> Modules() {
  std::vector<MODULE> modules;
  const cJSON* list = JsonItem(State(), "kernel_modules");
  if (cJSON_IsArray(list)) {
    for (const cJSON* m = list->child; m; m = m->next)
      modules.push_back({JsonText(m, "name"), JsonText(m, "version"), JsonFlag(m, "vmklinux")});
    return modules;
  }
  const cJSON* packages = JsonItem(State(), "driver_packages");
  for (const cJSON* p = cJSON_IsArray(packages) ? packages->child : nullptr; p; p = p->next) {
    std::string name = JsonText(p, "name");
    MODULE m{Underscored(name), JsonText(p, "version"), false};
    for (const char* prefix : kVmklinuxPackagePrefixes) {
      std::string pre = prefix;
      if (name.compare(0, pre.size(), pre) == 0) m = {Underscored(name.substr(pre.size())), m.strVersion, true};
    }
    modules.push_back(m);
  }
  return modules;
}

std::string ModuleInformation(const MODULE& m) {
  std::string o = "vmkload_mod module information\n";
  o += " input file: /usr/lib/vmware/vmkmod/" + m.strName + "\n";
  if (m.bVmklinux) {
    std::string build = m.strVersion.substr(m.strVersion.rfind('.') == std::string::npos ? 0 : m.strVersion.rfind('.') + 1);
    o += " License: GPL\n";
    o += " Version: Version " + m.strVersion + ", Build: " + build + ", Interface: 9.2 Built on: Aug 20 2019\n";
    o += " Build Type: release\n";
    o += " Required name-spaces:\n  com.vmware.driverAPI#9.2.3.0\n  com.vmware.vmkapi#v2_3_0_0\n";
  } else {
    o += " Version: " + m.strVersion + "\n";
    o += " Build Type: release\n";
    o += " License: VMware\n";
    o += " Required name-spaces:\n  com.vmware.vmkapi#v2_5_0_0\n";
  }
  o += " Parameters:\n";
  return o;
}

int RunVmkloadMod(const std::vector<std::string>& argv, std::string* pOutput, std::string*, uint64_t*) {
  if (argv.size() != 3 || (argv[1] != "-s" && argv[1] != "--showinfo")) {
    *pOutput = "Usage: vmkload_mod [-s|--showinfo] <module>\n";
    return 1;
  }
  for (const MODULE& m : Modules()) {
    if (m.strName != argv[2]) continue;
    *pOutput = ModuleInformation(m);
    return 0;
  }
  *pOutput = "vmkload_mod: Can not find module " + argv[2] + "\n";
  return 1;
}

const HOST_PROGRAM gaVmkloadMod[] = {
    {"vmkload_mod", 200000, RunVmkloadMod},
};

}  // namespace

extern const HOST_PROGRAM_SET gVmkloadModProgram = {gaVmkloadMod, 1};

}  // namespace sim
