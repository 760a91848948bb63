/*
 * Builds the host's adapters, disk paths and datastores from the state tree, walking it anew on
 * each call and returning plain copies, so results stay valid after UpdateState but do not follow
 * it. StoragePaths first gets the sorted adapters, then hangs each disk on one of them and numbers
 * the targets. It then composes the names and marks a path in use when a mounted datastore lies on
 * its device. That check resolves extents to the same device names that the paths carry, which is
 * what ties the two lists together.
 */
#include "sim/host_storage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

// PCI class codes (base class and subclass) of storage controllers.
const uint64_t kClassSata = 0x0106;
const uint64_t kClassSas = 0x0107;
const uint64_t kClassRaid = 0x0104;

// The number is compared as an integer, so vmhba10 sorts after vmhba2. A name of another form
// gives -1 and sorts before the numbered ones.
int AdapterNumber(const std::string& name) {
  int n = -1;
  return std::sscanf(name.c_str(), "vmhba%d", &n) == 1 ? n : -1;
}

// A SAS address for an adapter, from the digits of its PCI address.
std::string SasAddressOf(const std::string& pciAddress) {
  std::string digits;
  for (char c : pciAddress)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += static_cast<char>(std::tolower(c));
  // The eight zeros in front guarantee that substr has eight digits to take, whatever the input.
  // "0000:03:00.0" leaves 000003000, whose last eight digits give 500605b000003000; the name
  // "vmhba2" leaves ba2 and gives 500605b000000ba2.
  digits = std::string(8, '0') + digits;
  return "500605b0" + digits.substr(digits.size() - 8);
}

STORAGE_ADAPTER PciAdapter(const cJSON* e) {
  uint64_t cls = JsonU64(e, "class") & 0xFFFF;
  // With 0x010700 the low 16 bits would be 0x0700, which matches no storage class; dropping the
  // last byte instead gives 0x0107.
  if (JsonU64(e, "class") > 0xFFFF) cls = JsonU64(e, "class") >> 8;  // 24-bit class code given
  std::string name = JsonText(e, "adapter");
  const char* driver = cls == kClassSata ? "vmw_ahci" : cls == kClassSas ? "lsi_msgpt3" : cls == kClassRaid ? "lsi_mr3" : "";
  // Every class but SATA gets a "sas." uid, so a RAID adapter can also be chosen for SAS disks. A
  // "uid" in the entry replaces this default, and its prefix then decides which disks fall to the
  // adapter.
  std::string uid = cls == kClassSata ? "sata." + name : "sas." + SasAddressOf(JsonText(e, "address"));
  return {name, JsonText(e, "driver", driver), JsonText(e, "uid", uid),
          "(" + JsonText(e, "address") + ") " + JsonText(e, "name")};
}

// Takes the first match in list order, which is the lowest adapter number because StorageAdapters
// sorts. The pointer goes into the caller's vector and lasts no longer than it.
const STORAGE_ADAPTER* FirstAdapter(const std::vector<STORAGE_ADAPTER>& adapters, const std::string& uidPrefix) {
  for (const STORAGE_ADAPTER& a : adapters)
    if (a.strUid.compare(0, uidPrefix.size(), uidPrefix) == 0) return &a;
  return nullptr;
}

// The adapter a disk drive hangs on: its "storage_adapter", else the first
// SATA adapter for a t10 device and the first SAS adapter for a naa. device.
STORAGE_ADAPTER DiskAdapter(const cJSON* d, bool sasStyle, const std::vector<STORAGE_ADAPTER>& adapters) {
  std::string wanted = JsonText(d, "storage_adapter");
  for (const STORAGE_ADAPTER& a : adapters)
    if (!wanted.empty() && a.strName == wanted) return a;
  const STORAGE_ADAPTER* a = FirstAdapter(adapters, sasStyle ? "sas." : "sata.");
  if (a) return *a;
  // No adapter of the needed kind is listed, so the path gets a stand-alone one with a name and
  // uid but no driver or description. The adapter list does not gain it.
  std::string name = wanted.empty() ? (sasStyle ? "vmhba2" : "vmhba0") : wanted;
  return {name, "", sasStyle ? "sas." + SasAddressOf(name) : "sata." + name, ""};
}

bool PathUnclaimed(const std::string& runtimeName) {
  const cJSON* list = JsonItem(State(), "unclaimed_paths");
  for (const cJSON* p = cJSON_IsArray(list) ? list->child : nullptr; p; p = p->next)
    if (cJSON_IsString(p) && runtimeName == p->valuestring) return true;
  return false;
}

// Hashes the name, so a datastore without a "uuid" shows the same one on every call, and two such
// datastores of the same name share it. The four groups are overlapping slices of one 64-bit hash.
std::string DefaultUuid(const std::string& name) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%08x-%08x-%04x-%012llx", static_cast<unsigned>(h >> 32),
                static_cast<unsigned>(h), static_cast<unsigned>((h >> 16) & 0xFFFF),
                static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFull));
  return buf;
}

// The device of an extent: its "device", else the disk of drive "drive" or,
// for an NVMe drive, the device of its namespace "namespace" (default 1).
std::string ExtentDevice(const cJSON* x) {
  std::string device = JsonText(x, "device");
  if (!device.empty()) return device;
  DRIVE_REF ref;
  if (!FindDriveById(JsonText(x, "drive"), &ref)) return "";
  if (ref.eType != SIM_DRIVE_NVME) return DriveDeviceName(ref.pEntry);
  // NvmeNamespace finds attached namespaces only, so an extent on a detached one resolves to an
  // empty device name.
  const cJSON* ns = NvmeNamespace(ref.pEntry, static_cast<uint32_t>(JsonU64(x, "namespace", 1)));
  return ns ? NamespaceDeviceName(ref.pEntry, ns) : "";
}

}  // namespace

std::vector<STORAGE_ADAPTER> StorageAdapters() {
  std::vector<STORAGE_ADAPTER> adapters;
  const cJSON* pci = JsonItem(State(), "pci_devices");
  for (const cJSON* e = cJSON_IsArray(pci) ? pci->child : nullptr; e; e = e->next)
    if (!JsonText(e, "adapter").empty()) adapters.push_back(PciAdapter(e));
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next) {
    if (DriveType(d) != SIM_DRIVE_NVME || DriveVanished(d) || DriveAdapter(d).empty()) continue;
    adapters.push_back({DriveAdapter(d), JsonText(d, "driver", "nvme"), "nvme." + DriveAdapter(d),
                        "(" + JsonText(JsonItem(d, "pci"), "address") + ") " + DriveModel(d)});
  }
  // The order matters beyond display, since FirstAdapter takes the first match. The stable sort
  // keeps adapters of equal number in the order they were collected, PCI entries before NVMe
  // drives.
  std::stable_sort(adapters.begin(), adapters.end(), [](const STORAGE_ADAPTER& a, const STORAGE_ADAPTER& b) {
    return AdapterNumber(a.strName) < AdapterNumber(b.strName);
  });
  return adapters;
}

std::vector<STORAGE_PATH> StoragePaths() {
  std::vector<STORAGE_ADAPTER> adapters = StorageAdapters();
  std::map<std::string, int> targets;  // next target number per adapter
  std::vector<STORAGE_PATH> paths;
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next) {
    SIM_DRIVE_TYPE t = DriveType(d);
    if (t == SIM_DRIVE_SATA || t == SIM_DRIVE_SAS) {
      STORAGE_PATH p;
      p.strDevice = DriveDeviceName(d);
      // A SATA drive whose device name starts with "naa." is treated like a SAS drive here: it
      // gets a SAS adapter, target uid and transport.
      bool sasStyle = t == SIM_DRIVE_SAS || p.strDevice.compare(0, 4, "naa.") == 0;
      STORAGE_ADAPTER a = DiskAdapter(d, sasStyle, adapters);
      // Targets count up per adapter in drive list order, starting from the 0 that the map
      // creates. Two disks on vmhba0 become T0 and T1, so reordering the drives in host.json
      // renames their paths.
      p.nTarget = targets[a.strName]++;
      p.nLun = 0;
      p.strAdapter = a.strName;
      p.strAdapterUid = a.strUid;
      p.strTargetUid = sasStyle ? "sas." + DriveWwn(d) : "sata.0:" + std::to_string(p.nTarget);
      p.strTransport = sasStyle ? "sas" : "sata";
      p.strDisplayName = "Local " + JsonText(d, "vendor", t == SIM_DRIVE_SATA ? "ATA" : "") + " Disk (" + p.strDevice + ")";
      p.bInUse = JsonFlag(d, "in_use");
      paths.push_back(p);
    } else if (t == SIM_DRIVE_NVME && !DriveVanished(d)) {
      const cJSON* list = JsonItem(d, "namespaces");
      // Taken once per drive, before its namespaces are walked: they all share the target and
      // differ by LUN. The number is used up even when no namespace is attached.
      int target = targets[DriveAdapter(d)]++;
      for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next) {
        if (!JsonFlag(ns, "attached", true)) continue;
        STORAGE_PATH p;
        p.strDevice = NamespaceDeviceName(d, ns);
        p.nTarget = target;
        // Namespace 1 is L0 and namespace 3 is L2; a detached namespace leaves a gap and does not
        // shift the others.
        p.nLun = static_cast<int>(JsonU64(ns, "id", 1)) - 1;
        p.strAdapter = DriveAdapter(d);
        p.strAdapterUid = "nvme." + p.strAdapter;
        p.strTargetUid = "nvme.0:" + std::to_string(target);
        p.strTransport = "pcie";
        p.strDisplayName = "Local NVMe Disk (" + p.strDevice + ")";
        p.bInUse = JsonFlag(ns, "in_use") || JsonFlag(d, "in_use");
        paths.push_back(p);
      }
    }
  }
  // The names need the finished target and LUN, and the claim lookup needs the runtime name, so
  // the order of these steps counts. Adapter vmhba0 with target 1 and LUN 0 gives
  // "vmhba0:C0:T1:L0", the exact text that "unclaimed_paths" must hold.
  for (STORAGE_PATH& p : paths) {
    p.strUid = p.strAdapterUid + "-" + p.strTargetUid + "-" + p.strDevice;
    p.strRuntimeName = p.strAdapter + ":C0:T" + std::to_string(p.nTarget) + ":L" + std::to_string(p.nLun);
    p.bClaimed = !PathUnclaimed(p.strRuntimeName);
    p.bInUse = p.bInUse || DeviceCarriesMountedDatastore(p.strDevice);
  }
  return paths;
}

std::vector<DATASTORE> Datastores() {
  std::vector<DATASTORE> out;
  const cJSON* list = JsonItem(State(), "datastores");
  for (const cJSON* s = cJSON_IsArray(list) ? list->child : nullptr; s; s = s->next) {
    DATASTORE ds;
    // Each entry is pushed, so the default number is the entry's position: an unnamed third one is
    // "datastore3". The name must be set before the UUID, whose default is derived from it.
    ds.strName = JsonText(s, "name", "datastore" + std::to_string(out.size() + 1));
    ds.strUuid = JsonText(s, "uuid", DefaultUuid(ds.strName));
    ds.bMounted = JsonFlag(s, "mounted", true);
    ds.strType = JsonText(s, "type", "VMFS-6");
    ds.ullSize = JsonU64(s, "size", 478888853504ull);
    ds.ullFree = JsonU64(s, "free", 477325426688ull);
    const cJSON* extents = JsonItem(s, "extents");
    for (const cJSON* x = cJSON_IsArray(extents) ? extents->child : nullptr; x; x = x->next) {
      // Both vectors grow together, so index i describes one extent in each. An extent that cannot
      // be resolved keeps its place with an empty device name.
      ds.extentDevices.push_back(ExtentDevice(x));
      ds.extentPartitions.push_back(static_cast<int>(JsonU64(x, "partition", 1)));
    }
    out.push_back(ds);
  }
  return out;
}

// Unmounted datastores do not count, so they do not put the paths of their devices in use.
bool DeviceCarriesMountedDatastore(const std::string& device) {
  for (const DATASTORE& ds : Datastores()) {
    if (!ds.bMounted) continue;
    for (const std::string& x : ds.extentDevices)
      if (x == device) return true;
  }
  return false;
}

}  // namespace sim
