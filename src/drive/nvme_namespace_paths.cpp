/*
 * Links a drive's namespace records to the host's storage paths by searching the text of the
 * esxcli path listing. A path belongs to a namespace when its line carries both the adapter name
 * and the EUI-64 from the record, so the record's id and EUI-64 must be filled in before any
 * lookup here. The device name comes from the matching line itself and the runtime name from the
 * line after it. Freeing a path starts from that runtime name and raises a file-wide count, which
 * later decides whether the host has to run its claim rules again.
 */
#include "drive/nvme_namespace_paths.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "drive/host_programs.h"

namespace {

constexpr QPX_STATUS kNamespaceInUse = static_cast<QPX_STATUS>(165);  // "Namespace is in use. ..."
constexpr const char kRuntimeNameMark[] = "Runtime Name:";
constexpr size_t kAdapterNameLength = 64;

// Paths this run freed and has not given back.
unsigned int guiUnclaimedThisRun = 0;

// The host's storage paths; false when the listing cannot be read.
bool ReadPathList(std::vector<std::string>* pLines) {
  const HOST_PROGRAM_OUTPUT paths = RunHostProgram({"esxcli", "storage", "nmp", "path", "list"});
  // A failed listing must stay distinct from an empty one: CheckIsVMwareNSBusy takes "no such
  // path" as success, so a lost listing would pass for a namespace without a path.
  if (!paths.bRan || paths.nExitStatus != 0) {
    LogMessage("Util", LOGLEVEL_ERROR, "esxcli storage nmp path list command failed");
    return false;
  }
  *pLines = OutputLines(paths.strOutput);
  return true;
}

// The position of the first path line that names the adapter (as
// "<adapter>-") and the namespace's EUI-64, or the line count.
size_t FindNamespacePath(const std::vector<std::string>& lines, const std::string& strAdapter,
                         const NVME_NAMESPACE& ns) {
  char strEui[24];
  // Sixteen upper-case digits with leading zeros, because the search below is case-sensitive: an
  // EUI-64 of 0x1A2B is looked for as "0000000000001A2B".
  snprintf(strEui, sizeof strEui, "%016" PRIX64, ns.ullEUI);
  // The hyphen closes the name, so "vmhba1-" is not found inside "vmhba10-".
  const std::string strAdapterKey = strAdapter + "-";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (ContainsWholeName(lines[i], strAdapterKey) && lines[i].find(strEui) != std::string::npos) return i;
  }
  // This value is one past the last line, so callers must test it before using it as an index.
  return lines.size();
}

std::string AdapterNameOf(const DRIVE_INFO& drive) {
  return std::string(drive.strDriveId, strnlen(drive.strDriveId, kAdapterNameLength));
}

}  // namespace

PNVME_NAMESPACE FindNamespaceRecord(PDRIVE_INFO pDrive, unsigned int uiNamespaceID) {
  if (pDrive == nullptr) return nullptr;
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const int nCount = nvme.ucNumNamespaces < MAX_NVME_NAMESPACES ? nvme.ucNumNamespaces : MAX_NVME_NAMESPACES;
  for (int i = 0; i < nCount; ++i) {
    // Rows that could not be described hold id 0, so a search for a real namespace id passes over
    // them.
    if (nvme.aNamespaces[i].ucNamespaceID == uiNamespaceID) return &nvme.aNamespaces[i];
  }
  return nullptr;
}

QPX_STATUS GetNamespaceOSDevice(PDRIVE_INFO pDrive, int nNamespaceID, char* strOSDevice) {
  if (pDrive == nullptr || strOSDevice == nullptr || nNamespaceID < 0) return QPX_STATUS_INVALID_PARAMETER;
  const PNVME_NAMESPACE pNamespace = FindNamespaceRecord(pDrive, static_cast<unsigned int>(nNamespaceID));
  if (pNamespace == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::vector<std::string> lines;
  if (!ReadPathList(&lines)) return QPX_STATUS_DEVICE_ERROR;
  const size_t nLine = FindNamespacePath(lines, pDrive->strDriveId, *pNamespace);
  // No path counts as success and the buffer stays as it was, so a caller that must tell the cases
  // apart has to clear it first. FillNamespaceRecords does so by zeroing the records.
  if (nLine == lines.size()) return QPX_STATUS_SUCCESS;
  // The device is whatever follows the last hyphen: a line ending in "-eui.0001" gives "eui.0001".
  const std::string strDevice = TrimmedText(lines[nLine].substr(lines[nLine].rfind('-') + 1));
  // The limit is the size of the record's own field, so any other buffer passed in must be at
  // least that large.
  if (!strDevice.empty()) snprintf(strOSDevice, sizeof pNamespace->strOSDevice, "%s", strDevice.c_str());
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetVMwareRuntimeName(PDRIVE_INFO pDrive, const char* strHBAName, unsigned int uiNamespaceID,
                                char* strRuntimeName) {
  if (pDrive == nullptr || strHBAName == nullptr || strRuntimeName == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const PNVME_NAMESPACE pNamespace = FindNamespaceRecord(pDrive, uiNamespaceID);
  if (pNamespace == nullptr) return QPX_STATUS_DRIVE_NOT_FOUND;
  std::vector<std::string> lines;
  if (!ReadPathList(&lines)) return QPX_STATUS_DEVICE_ERROR;
  const size_t nLine = FindNamespacePath(lines, strHBAName, *pNamespace);
  // Covers both a missing path and a match on the last line. With 10 lines, "not found" is 10 and
  // the last line is 9, and both fail the test, so the read of the next line stays in range.
  if (nLine + 1 >= lines.size()) return QPX_STATUS_DRIVE_NOT_FOUND;
  const std::string strNext = TrimmedText(lines[nLine + 1]);
  if (strNext.compare(0, strlen(kRuntimeNameMark), kRuntimeNameMark) != 0) return QPX_STATUS_DRIVE_NOT_FOUND;
  // Only the first word after the mark is kept: "Runtime Name: vmhba1:C0:T0:L0" gives
  // "vmhba1:C0:T0:L0".
  const std::vector<std::string> words = LineWords(strNext.substr(strlen(kRuntimeNameMark)));
  if (words.empty()) return QPX_STATUS_DRIVE_NOT_FOUND;
  snprintf(strRuntimeName, NVME_RUNTIME_NAME_LEN, "%s", words[0].c_str());
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckIsVMwareNSBusy(PDRIVE_INFO pDrive, unsigned int namespaceID) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strRuntimeName[NVME_RUNTIME_NAME_LEN] = {};
  const QPX_STATUS eStatus =
      GetVMwareRuntimeName(pDrive, AdapterNameOf(*pDrive).c_str(), namespaceID, strRuntimeName);
  // An id without a record and a namespace without a path both end here. There is nothing to
  // unclaim, and the count stays unchanged.
  if (eStatus == QPX_STATUS_DRIVE_NOT_FOUND) return QPX_STATUS_SUCCESS;
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  const HOST_PROGRAM_OUTPUT unclaim =
      RunHostAction({"esxcli", "storage", "core", "claiming", "unclaim", "-t", "path", "-p", strRuntimeName});
  if (!unclaim.bRan || unclaim.nExitStatus != 0) return kNamespaceInUse;
  // Counted only after the host has let go of the path, so a refused unclaim does not cause a
  // claim run later.
  ++guiUnclaimedThisRun;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ReclaimVMwareNSPaths() {
  if (guiUnclaimedThisRun == 0) return QPX_STATUS_SUCCESS;
  // One run serves however many paths were freed, since no path is named in the command.
  const HOST_PROGRAM_OUTPUT run = RunHostAction({"esxcli", "storage", "core", "claimrule", "run"});
  if (!run.bRan || run.nExitStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Claiming the freed paths again failed");
    return QPX_STATUS_DEVICE_ERROR;
  }
  // Cleared only after success. After a failure the count remains, and another call tries again.
  guiUnclaimedThisRun = 0;
  return QPX_STATUS_SUCCESS;
}
