#include "drive/mount_check.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "drive/device_names.h"
#include "drive/host_programs.h"
#include "drive/nvme_namespace_paths.h"

namespace {

constexpr const char kModule[] = "Util";

// Columns of "esxcli storage vmfs extent list", counted from the right of a
// line (the volume name on the left may hold blanks): VMFS UUID, extent
// number, device name, partition.
constexpr size_t kExtentColumns = 4;
constexpr size_t kExtentUuidFromRight = 4;
constexpr size_t kExtentDeviceFromRight = 2;

// The host device a mounted datastore would sit on, or "" for none.
std::string DiskDeviceOf(const DRIVE_INFO& drive) {
  const char* strName = drive.strDriveId;
  if (strncmp(strName, kDiskFolder, strlen(kDiskFolder)) == 0) return strName + strlen(kDiskFolder);
  const char* pSlash = strrchr(strName, '/');
  return pSlash != nullptr ? pSlash + 1 : strName;
}

// The output of a host listing that must have run and succeeded.
bool ReadListing(const std::vector<std::string>& argv, const char* strFailure, std::string* pOutput) {
  const HOST_PROGRAM_OUTPUT listing = RunHostProgram(argv);
  if (!listing.bRan || listing.nExitStatus != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "%s", strFailure);
    return false;
  }
  *pOutput = listing.strOutput;
  return true;
}

// The VMFS UUIDs of the extents on the device (its name compared whole).
std::vector<std::string> ExtentUuids(const std::string& strExtents, const std::string& strDevice) {
  std::vector<std::string> uuids;
  for (const std::string& strLine : OutputLines(strExtents)) {
    const std::vector<std::string> words = LineWords(strLine);
    if (words.size() < kExtentColumns || words[words.size() - kExtentDeviceFromRight] != strDevice) continue;
    uuids.push_back(words[words.size() - kExtentUuidFromRight]);
  }
  return uuids;
}

// True when a line of "esxcli storage filesystem list" shows the file system
// of that UUID mounted: its UUID column followed by "true" in the Mounted column.
bool IsFileSystemMounted(const std::string& strFileSystems, const std::string& strUuid) {
  for (const std::string& strLine : OutputLines(strFileSystems)) {
    const std::vector<std::string> words = LineWords(strLine);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == strUuid && words[i + 1] == "true") return true;
    }
  }
  return false;
}

}  // namespace

QPX_STATUS CheckIsDriveMounted(PDRIVE_INFO pDrive, int nNamespaceId) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::string strDevice;
  if (pDrive->eDriveType == NVME) {
    const PNVME_NAMESPACE pNamespace =
        nNamespaceId < 0 ? nullptr : FindNamespaceRecord(pDrive, static_cast<unsigned int>(nNamespaceId));
    if (pNamespace == nullptr) return QPX_STATUS_INVALID_PARAMETER;
    strDevice.assign(pNamespace->strOSDevice, strnlen(pNamespace->strOSDevice, sizeof pNamespace->strOSDevice));
  } else {
    strDevice = DiskDeviceOf(*pDrive);
  }
  if (strDevice.empty()) return QPX_STATUS_SUCCESS;  // no host device, so no datastore

  std::string strOutput;
  if (!ReadListing({"esxcli", "storage", "filesystem", "rescan"}, "Rescanning file systems failed", &strOutput)) {
    return QPX_STATUS_DEVICE_ERROR;
  }
  std::string strExtents;
  if (!ReadListing({"esxcli", "storage", "vmfs", "extent", "list"}, "esxcli storage vmfs extent list command failed",
                   &strExtents)) {
    return QPX_STATUS_DEVICE_ERROR;
  }
  const std::vector<std::string> uuids = ExtentUuids(strExtents, strDevice);
  if (uuids.empty()) return QPX_STATUS_SUCCESS;

  std::string strFileSystems;
  if (!ReadListing({"esxcli", "storage", "filesystem", "list"}, "esxcli storage filesystem list command failed",
                   &strFileSystems)) {
    return QPX_STATUS_DEVICE_ERROR;
  }
  if (OutputLines(strFileSystems).empty()) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to read output from esxcli command!\n");
    return QPX_STATUS_DEVICE_ERROR;
  }
  for (const std::string& strUuid : uuids) {
    if (IsFileSystemMounted(strFileSystems, strUuid)) return QPX_STATUS_DRIVE_IS_MOUNTED;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS RefuseWhenMounted(PDRIVE_INFO pDrive) {
  const QPX_STATUS eStatus = CheckIsDriveMounted(pDrive, -1);
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is in mounted state!\n", pDrive->strDriveId);
  return eStatus;
}
