// The storage side of the simulated host, as its esxcli listings show it:
// the storage adapters, the paths from adapters to disk devices (SATA and
// SAS drives, NVMe namespaces), and the datastores with their extents.
// Everything is derived from host.json (sim/README.md, "Storage").
#pragma once

#include <string>
#include <vector>

#include <cjson/cJSON.h>

namespace sim {

struct STORAGE_ADAPTER {
  std::string strName;         // "vmhba0"
  std::string strDriver;       // "vmw_ahci"
  std::string strUid;          // "sata.vmhba0", "sas.500605b0...", "nvme.vmhba1"
  std::string strDescription;  // "(0000:00:17.0) Intel Corporation ..."
};

// Adapters of pci_devices entries that name one, and of the NVMe drives.
std::vector<STORAGE_ADAPTER> StorageAdapters();

struct STORAGE_PATH {
  std::string strUid;          // "<adapter uid>-<target uid>-<device>"
  std::string strRuntimeName;  // "vmhba0:C0:T1:L0"
  std::string strDevice;       // disk device name
  std::string strDisplayName;  // "Local ATA Disk (<device>)"
  std::string strAdapter;
  std::string strAdapterUid;
  std::string strTargetUid;
  std::string strTransport;    // "sata", "sas", "pcie"
  int nTarget = 0;
  int nLun = 0;
  bool bClaimed = true;        // not unclaimed (unclaimed_paths)
  bool bInUse = false;         // the host refuses to unclaim it
};

// One path per SATA and SAS drive and per attached NVMe namespace.
std::vector<STORAGE_PATH> StoragePaths();

struct DATASTORE {
  std::string strName;
  std::string strUuid;
  std::string strType;
  bool bMounted = true;
  unsigned long long ullSize = 0;
  unsigned long long ullFree = 0;
  std::vector<std::string> extentDevices;
  std::vector<int> extentPartitions;
};

std::vector<DATASTORE> Datastores();

// True when a mounted datastore has an extent on the device.
bool DeviceCarriesMountedDatastore(const std::string& device);

}  // namespace sim
