// esxcli storage adapter and path commands of the simulated host: "storage
// core adapter list", "storage core path list", "storage nmp path list" and
// "storage core claiming unclaim -t path -p <path>", in the host's formats,
// and "storage core claimrule run".
#include <string>
#include <vector>

#include "sim/esxcli_table.h"
#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/host_storage.h"
#include "sim/json_util.h"

namespace sim {

namespace {

int AdapterList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  std::vector<std::vector<std::string>> rows;
  for (const STORAGE_ADAPTER& a : StorageAdapters())
    rows.push_back({a.strName, a.strDriver, "link-n/a", a.strUid, "", a.strDescription});
  *pOutput = EsxcliTable({{"HBA Name", false}, {"Driver", false}, {"Link State", false}, {"UID", false},
                          {"Capabilities", false}, {"Description", false}},
                         rows);
  return 0;
}

int CorePathList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  std::string& o = *pOutput;
  for (const STORAGE_PATH& p : StoragePaths()) {
    o += p.strUid + "\n";
    o += "   UID: " + p.strUid + "\n";
    o += "   Runtime Name: " + p.strRuntimeName + "\n";
    o += "   Device: " + p.strDevice + "\n";
    o += "   Device Display Name: " + p.strDisplayName + "\n";
    o += "   Adapter: " + p.strAdapter + "\n";
    o += "   Channel: 0\n";
    o += "   Target: " + std::to_string(p.nTarget) + "\n";
    o += "   LUN: " + std::to_string(p.nLun) + "\n";
    o += std::string("   Plugin: ") + (p.bClaimed ? "NMP" : "(unclaimed)") + "\n";
    o += "   State: active\n";
    o += "   Transport: " + p.strTransport + "\n";
    o += "   Adapter Identifier: " + p.strAdapterUid + "\n";
    o += "   Target Identifier: " + p.strTargetUid + "\n";
    o += "   Adapter Transport Details: Unavailable or path is unclaimed\n";
    o += "   Target Transport Details: Unavailable or path is unclaimed\n";
    o += "   Maximum IO Size: 32768\n\n";
  }
  return 0;
}

// The paths the multipath plug-in has claimed.
int NmpPathList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  std::string& o = *pOutput;
  for (const STORAGE_PATH& p : StoragePaths()) {
    if (!p.bClaimed) continue;
    o += p.strUid + "\n";
    o += "   Runtime Name: " + p.strRuntimeName + "\n";
    o += "   Device: " + p.strDevice + "\n";
    o += "   Device Display Name: " + p.strDisplayName + "\n";
    o += "   Group State: active\n";
    o += "   Array Priority: 0\n";
    o += "   Storage Array Type Path Config: SATP VMW_SATP_LOCAL does not support path configuration.\n";
    o += "   Path Selection Policy Path Config: {current path; rank: 0}\n\n";
  }
  return 0;
}

// unclaim -t path -p <runtime name or UID>: refused for a path whose device
// is in use (a mounted datastore on it, or "in_use"); a freed path is kept
// in host.json "unclaimed_paths".
int Unclaim(const std::vector<std::string>& argv, std::string* pOutput, std::string*, uint64_t*) {
  std::string type = OptionValue(argv, "-t", "--type");
  std::string name = OptionValue(argv, "-p", "--path");
  if (type != "path" || name.empty()) {
    *pOutput = "Error: Missing required parameter -p|--path\n";
    return 1;
  }
  for (const STORAGE_PATH& p : StoragePaths()) {
    if (p.strRuntimeName != name && p.strUid != name) continue;
    if (!p.bClaimed) {
      *pOutput = "Unable to unclaim path " + name + ": the path is not claimed\n";
      return 1;
    }
    if (p.bInUse) {
      *pOutput =
          "Unable to perform unclaim. Error message was : Unable to unclaim all requested paths. Some paths were "
          "busy or were the last path to an in use device.  See VMkernel logs for more information.\n";
      return 1;
    }
    std::string runtime = p.strRuntimeName;
    bool written = UpdateState([&](cJSON* root) {
      cJSON* list = cJSON_GetObjectItemCaseSensitive(root, "unclaimed_paths");
      if (!cJSON_IsArray(list)) {
        list = cJSON_CreateArray();
        JsonSet(root, "unclaimed_paths", list);
      }
      cJSON_AddItemToArray(list, cJSON_CreateString(runtime.c_str()));
    });
    return written ? 0 : 1;
  }
  *pOutput = "Unable to unclaim path " + name + ": no such path\n";
  return 1;
}

// claimrule run: the host claims every unclaimed path again by its rules.
int ClaimruleRun(const std::vector<std::string>&, std::string*, std::string*, uint64_t*) {
  return UpdateState([](cJSON* root) { cJSON_DeleteItemFromObjectCaseSensitive(root, "unclaimed_paths"); }) ? 0 : 1;
}

const ESXCLI_COMMAND gaStoragePaths[] = {
    {"storage core adapter list", 1500000, AdapterList},
    {"storage core path list", 2500000, CorePathList},
    {"storage nmp path list", 2500000, NmpPathList},
    {"storage core claiming unclaim", 1000000, Unclaim},
    {"storage core claimrule run", 2000000, ClaimruleRun},
};

}  // namespace

extern const ESXCLI_COMMAND_SET gEsxcliStoragePaths = {gaStoragePaths, sizeof gaStoragePaths / sizeof gaStoragePaths[0]};

}  // namespace sim
