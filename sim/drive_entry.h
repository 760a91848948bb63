// The drives of the simulated host: lookup of host.json "drives" entries by
// disk device, NVMe adapter or id, and readers of their fields with the
// defaults documented in sim/README.md.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <cjson/cJSON.h>

namespace sim {

enum SIM_DRIVE_TYPE { SIM_DRIVE_SATA, SIM_DRIVE_SAS, SIM_DRIVE_NVME, SIM_DRIVE_UNKNOWN };

// A drive entry of the current state. pEntry is valid until the next change
// of the state (UpdateState, UpdateDrive).
struct DRIVE_REF {
  const cJSON* pEntry;
  std::string strId;
  SIM_DRIVE_TYPE eType;
};

// "drives" of the state, or null.
const cJSON* DriveList();
SIM_DRIVE_TYPE DriveType(const cJSON* pDrive);
// "id", or "drive<position>" when the entry has none.
std::string DriveId(const cJSON* pDrive, int nPosition);

bool FindDriveById(const std::string& id, DRIVE_REF* pRef);
// A disk device path ("/vmfs/devices/disks/<name>") or bare name; SATA and SAS.
bool FindDriveByDevice(const std::string& device, DRIVE_REF* pRef);
// An NVMe adapter name ("vmhba1").
bool FindDriveByAdapter(const std::string& adapter, DRIVE_REF* pRef);

// Disk device name of a SATA or SAS drive: "device", else for SATA
// "t10.ATA_____" with the model (40) and serial (20) blank-padded, blanks as
// "_" and "-" as "2D" (the host's escaping in T10 names); for SAS "naa." and
// the WWN.
std::string DriveDeviceName(const cJSON* pDrive);
// Disk device name of an NVMe namespace: its "device", else "t10.NVMe____"
// with the model (40, blank-padded), "____" and the EUI-64 (16 upper-case
// hex digits), escaped as above.
std::string NamespaceDeviceName(const cJSON* pDrive, const cJSON* pNamespace);
// A text in the host's T10 name form: blanks as "_", "-" as "2D".
std::string T10Name(const std::string& text);
std::string DriveAdapter(const cJSON* pDrive);        // "adapter" (NVMe)
int DriveAdapterNumber(const cJSON* pDrive);          // n of "vmhba<n>", -1 if none
std::string DriveModel(const cJSON* pDrive);          // "model"
std::string DriveSerial(const cJSON* pDrive);         // "serial"
std::string DriveFirmware(const cJSON* pDrive);       // "firmware"
std::string DriveVendor(const cJSON* pDrive);         // "vendor" (SCSI vendor id; SATA "ATA")
uint64_t DriveSectors(const cJSON* pDrive);           // "sectors"
uint32_t DriveSectorSize(const cJSON* pDrive);        // "sector_size", default 512
std::string DriveWwn(const cJSON* pDrive);            // "wwn", 16 hex digits
// features.<name> of the drive.
bool DriveFeature(const cJSON* pDrive, const char* pName, bool def);

// A raw blob named by the text member pKey of pObject: a file in the host
// folder holding hexadecimal text ("#" comments allowed). False when the
// member is absent or the file cannot be read or parsed (then *pBytes is empty).
bool ReadBlob(const cJSON* pObject, const char* pKey, std::string* pBytes);

// The lock file that qpxcli takes for the drive, as the host names it
// ("/tmp/.orbx.<...>LockClient" for disks, "/tmp/.vmhba<n>" for adapters).
std::string DriveLockHostPath(const cJSON* pDrive);

// Changes a drive entry (by id) in the state, persisted at once. False when
// there is no such drive or the state cannot be written.
bool UpdateDrive(const std::string& id, const std::function<void(cJSON* pDrive)>& change);

}  // namespace sim
