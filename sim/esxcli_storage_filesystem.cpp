// esxcli file-system commands of the simulated host: "storage vmfs extent
// list", "storage filesystem list" and "storage filesystem rescan", from the
// datastores of host.json, in the host's formats.
#include <string>
#include <vector>

#include "sim/esxcli_table.h"
#include "sim/host_programs.h"
#include "sim/host_storage.h"

namespace sim {

namespace {

// The host's two boot-bank volumes, always mounted.
const char* const kBootVolumeUuids[] = {"5d5b9c85-3a2e1f70-8c1d-a0369f1c2d3e", "5d5b9c86-0b7e4d12-91f0-a0369f1c2d3e"};

// Every extent of every datastore, mounted or not.
int ExtentList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  // Each row pairs extentDevices[i] with extentPartitions[i], so the two lists must be equally
  // long. The index doubles as the extent number: a datastore with two extents gives rows 0 and 1,
  // one without extents gives none.
  std::vector<std::vector<std::string>> rows;
  for (const DATASTORE& ds : Datastores())
    for (size_t i = 0; i < ds.extentDevices.size(); ++i)
      rows.push_back({ds.strName, ds.strUuid, std::to_string(i), ds.extentDevices[i],
                      std::to_string(ds.extentPartitions[i])});
  *pOutput = EsxcliTable({{"Volume Name", false}, {"VMFS UUID", false}, {"Extent Number", true},
                          {"Device Name", false}, {"Partition", true}},
                         rows);
  return 0;
}

// Lists the datastores first, then the boot-bank volumes, so the table has rows even when
// host.json defines no datastore.
int FileSystemList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  std::vector<std::vector<std::string>> rows;
  for (const DATASTORE& ds : Datastores()) {
    // An unmounted datastore keeps its name and UUID, but its type, size and free space are
    // replaced by fixed text, whatever the entry holds.
    if (ds.bMounted)
      rows.push_back({"/vmfs/volumes/" + ds.strUuid, ds.strName, ds.strUuid, "true", ds.strType,
                      std::to_string(ds.ullSize), std::to_string(ds.ullFree)});
    else
      rows.push_back({"", ds.strName, ds.strUuid, "false", "VMFS-unknown version", "0", "0"});
  }
  // The boot banks have an empty volume name and constant sizes, since no DATASTORE stands behind
  // them.
  for (const char* uuid : kBootVolumeUuids)
    rows.push_back({std::string("/vmfs/volumes/") + uuid, "", uuid, "true", "vfat", "261853184", "106692608"});
  *pOutput = EsxcliTable({{"Mount Point", false}, {"Volume Name", false}, {"UUID", false}, {"Mounted", false},
                          {"Type", false}, {"Size", true}, {"Free", true}},
                         rows);
  return 0;
}

// Succeeds without doing anything: both listings call Datastores() anew on each run, so this code
// holds no list to refresh.
int Rescan(const std::vector<std::string>&, std::string*, std::string*, uint64_t*) { return 0; }

const ESXCLI_COMMAND gaStorageFilesystem[] = {
    {"storage vmfs extent list", 2000000, ExtentList},
    {"storage filesystem list", 2000000, FileSystemList},
    {"storage filesystem rescan", 5000000, Rescan},
};

}  // namespace

// The extern is needed because a const object at namespace scope is otherwise local to its file,
// and handler_tables.cpp could not link to it.
extern const ESXCLI_COMMAND_SET gEsxcliStorageFilesystem = {
    gaStorageFilesystem, sizeof gaStorageFilesystem / sizeof gaStorageFilesystem[0]};

}  // namespace sim
