/*
 * Finds drive entries in the state's "drives" array and derives the names the host would show for
 * them. The lookups share FindDrive, which hands out a pointer into the state's JSON; UpdateDrive
 * changes that state, so references obtained earlier must be looked up again afterwards. Missing
 * fields are derived from others: a device name comes from model and serial or from the WWN, and a
 * missing WWN from the serial. Changing a serial can therefore change the device name and the lock
 * file path.
 */
#include "sim/drive_entry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/raid_controller.h"
#include "sim/sim_host.h"

namespace sim {

namespace {

const char kDiskFolder[] = "/vmfs/devices/disks/";

std::string Padded(const std::string& text, size_t len) {
  std::string out = text.substr(0, len);
  out.resize(len, ' ');
  return out;
}

// Mixes in each byte by xor and a multiplication that wraps modulo 2^64. The result depends on the
// text alone, so a serial yields the same WWN in every run.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

template <typename Match>
bool FindDrive(const Match& match, DRIVE_REF* pRef) {
  int pos = 0;
  // pos also counts elements that are not objects, as UpdateDrive does, so "drive2" means the same
  // entry in both. The first match wins, and *pRef stays unchanged when there is none.
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next, ++pos) {
    if (!cJSON_IsObject(d) || !match(d, pos)) continue;
    if (pRef) {
      pRef->pEntry = d;
      pRef->strId = DriveId(d, pos);
      pRef->eType = DriveType(d);
    }
    return true;
  }
  return false;
}

}  // namespace

const cJSON* DriveList() {
  const cJSON* drives = JsonItem(State(), "drives");
  return cJSON_IsArray(drives) ? drives : nullptr;
}

SIM_DRIVE_TYPE DriveType(const cJSON* pDrive) {
  std::string type = JsonText(pDrive, "type");
  if (type == "sata") return SIM_DRIVE_SATA;
  if (type == "sas") return SIM_DRIVE_SAS;
  if (type == "nvme") return SIM_DRIVE_NVME;
  return SIM_DRIVE_UNKNOWN;
}

std::string DriveId(const cJSON* pDrive, int nPosition) {
  return JsonText(pDrive, "id", "drive" + std::to_string(nPosition));
}

bool FindDriveById(const std::string& id, DRIVE_REF* pRef) {
  return FindDrive([&](const cJSON* d, int pos) { return DriveId(d, pos) == id; }, pRef);
}

bool FindDriveByDevice(const std::string& device, DRIVE_REF* pRef) {
  std::string name = device;
  if (name.compare(0, sizeof kDiskFolder - 1, kDiskFolder) == 0) name = name.substr(sizeof kDiskFolder - 1);
  // A slash left after removing the folder means a path elsewhere or in a subfolder, which can't
  // name a disk.
  if (name.empty() || name.find('/') != std::string::npos) return false;
  return FindDrive(
      [&](const cJSON* d, int) {
        SIM_DRIVE_TYPE t = DriveType(d);
        return (t == SIM_DRIVE_SATA || t == SIM_DRIVE_SAS) && DriveDeviceName(d) == name;
      },
      pRef);
}

bool FindDriveByAdapter(const std::string& adapter, DRIVE_REF* pRef) {
  return FindDrive(
      [&](const cJSON* d, int) { return DriveType(d) == SIM_DRIVE_NVME && DriveAdapter(d) == adapter; }, pRef);
}

std::string T10Name(const std::string& text) {
  std::string name;
  for (char c : text) {
    // Each "-" becomes two characters, so "AB-1 " turns into "AB2D1_" and the result can be longer
    // than the input.
    if (c == ' ') name += '_';
    else if (c == '-') name += "2D";
    else name += c;
  }
  return name;
}

std::string DriveDeviceName(const cJSON* pDrive) {
  std::string name = JsonText(pDrive, "device");
  if (!name.empty()) return name;
  if (DriveType(pDrive) == SIM_DRIVE_SAS) return "naa." + DriveWwn(pDrive);
  // Padding comes before escaping: the widths 40 and 20 count raw characters, and the padding
  // blanks become "_".
  return T10Name("t10.ATA_____" + Padded(DriveModel(pDrive), 40) + Padded(DriveSerial(pDrive), 20));
}

std::string NamespaceDeviceName(const cJSON* pDrive, const cJSON* pNamespace) {
  std::string name = JsonText(pNamespace, "device");
  if (!name.empty()) return name;
  std::string eui = JsonText(pNamespace, "eui64", "0000000000000000");
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : eui) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return T10Name("t10.NVMe____" + Padded(DriveModel(pDrive), 40) + "____" + eui);
}

std::string DriveAdapter(const cJSON* pDrive) { return JsonText(pDrive, "adapter"); }

int DriveAdapterNumber(const cJSON* pDrive) {
  int n = -1;
  // sscanf gives 1 only if a number follows "vmhba": "vmhba12" yields 12, while an empty adapter
  // yields -1.
  if (std::sscanf(DriveAdapter(pDrive).c_str(), "vmhba%d", &n) != 1) return -1;
  return n;
}

std::string DriveModel(const cJSON* pDrive) { return JsonText(pDrive, "model"); }
std::string DriveSerial(const cJSON* pDrive) { return JsonText(pDrive, "serial"); }
std::string DriveFirmware(const cJSON* pDrive) { return JsonText(pDrive, "firmware"); }

std::string DriveVendor(const cJSON* pDrive) {
  return JsonText(pDrive, "vendor", DriveType(pDrive) == SIM_DRIVE_SATA ? "ATA" : "");
}

uint64_t DriveSectors(const cJSON* pDrive) { return JsonU64(pDrive, "sectors"); }

uint32_t DriveSectorSize(const cJSON* pDrive) {
  return static_cast<uint32_t>(JsonU64(pDrive, "sector_size", 512));
}

std::string DriveWwn(const cJSON* pDrive) {
  std::string wwn = JsonText(pDrive, "wwn");
  if (!wwn.empty()) return wwn;
  // Holds "5", 15 hex digits and the NUL. The mask keeps 60 bits, which is exactly 15 digits, so
  // the text is never cut.
  char buf[17];
  std::snprintf(buf, sizeof buf, "5%015llx",
                static_cast<unsigned long long>(Fnv1a(DriveSerial(pDrive)) & 0xFFFFFFFFFFFFFFFull));
  return buf;
}

bool DriveFeature(const cJSON* pDrive, const char* pName, bool def) {
  return JsonFlag(JsonItem(pDrive, "features"), pName, def);
}

bool ReadBlob(const cJSON* pObject, const char* pKey, std::string* pBytes) {
  pBytes->clear();
  std::string file = JsonText(pObject, pKey);
  // Names that are absolute or contain ".." are refused before being joined to the host folder.
  if (file.empty() || file.find("..") != std::string::npos || file[0] == '/') return false;
  std::string text;
  if (!ReadRegularFile(HostFolder() + "/" + file, &text)) return false;
  if (ParseHexText(text, pBytes)) return true;
  // Cleared again so that a failed parse leaves no partial bytes with the caller.
  pBytes->clear();
  return false;
}

std::string DriveLockHostPath(const cJSON* pDrive) {
  if (DriveType(pDrive) == SIM_DRIVE_NVME) return "/tmp/.vmhba" + std::to_string(DriveAdapterNumber(pDrive));
  std::string name = DriveDeviceName(pDrive);
  // What precedes the first dot is dropped: "naa.5000" gives "/tmp/.orbx.5000LockClient". A
  // configured name without a dot has no lock path, and HoldFaultLocks skips such a drive.
  size_t dot = name.find('.');
  if (dot == std::string::npos) return "";
  return "/tmp/.orbx" + name.substr(dot) + "LockClient";
}

// Searches the top-level drives first and the RAID members only if none matches, so a top-level
// entry hides a member with the same id. The change callback gets an entry that is valid only
// during the call.
bool UpdateDrive(const std::string& id, const std::function<void(cJSON* pDrive)>& change) {
  bool found = false;
  bool written = UpdateState([&](cJSON* root) {
    cJSON* drives = cJSON_GetObjectItemCaseSensitive(root, "drives");
    int pos = 0;
    for (cJSON* d = cJSON_IsArray(drives) ? drives->child : nullptr; d; d = d->next, ++pos) {
      if (cJSON_IsObject(d) && DriveId(d, pos) == id) {
        change(d);
        found = true;
        return;
      }
    }
    // The drives behind RAID controllers.
    if (cJSON* member = FindRaidMemberDrive(root, id)) {
      change(member);
      found = true;
    }
  });
  // Both are needed: the drive may be missing although the state was written, or found although
  // writing failed.
  return written && found;
}

}  // namespace sim
