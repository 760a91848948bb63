#include "drive/driver_version.h"

#include <regex.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "drive/host_programs.h"

namespace {

// A version word such as "17.00.02.00": a dot, digits, a dot, digits, a dot.
constexpr const char kVersionPattern[] = "([^0-9]*\\.[0-9]*\\.[0-9]*)\\..*";
constexpr const char kVersionMark[] = "Version:";

std::string DeviceNameOf(const DRIVE_INFO& drive) {
  const char* pSlash = strrchr(drive.strDriveId, '/');
  return pSlash != nullptr ? pSlash + 1 : drive.strDriveId;
}

// The identifier of the adapter a SAS device is reached through: the first
// line of the host's path list that names the device (the path's identifier,
// adapter first), up to its first "-".
QPX_STATUS GetAdapterIdentifier(const std::string& strDevice, std::string* pIdentifier) {
  const HOST_PROGRAM_OUTPUT paths = RunHostProgram({"esxcli", "storage", "core", "path", "list"});
  if (!paths.bRan) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get path list information");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  for (const std::string& strLine : OutputLines(paths.strOutput)) {
    if (!ContainsWholeName(strLine, strDevice)) continue;
    *pIdentifier = TrimmedText(strLine.substr(0, strLine.find('-')));
    break;
  }
  return QPX_STATUS_SUCCESS;
}

// The driver of the drive's adapter from the host's adapter list: for SATA
// drives the AHCI or PIIX driver, for SAS drives the driver word of the
// adapter's line.
QPX_STATUS GetDriverName(DRIVE_TYPE eType, const std::string& strAdapterId, std::string* pDriver) {
  const HOST_PROGRAM_OUTPUT adapters = RunHostProgram({"esxcli", "storage", "core", "adapter", "list"});
  if (!adapters.bRan) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get adapter list information");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const std::vector<std::string> lines = OutputLines(adapters.strOutput);
  if (eType == SATA) {
    for (const char* strDriver : {"ahci", "ata_piix"}) {
      for (const std::string& strLine : lines) {
        if (strLine.find(strDriver) == std::string::npos) continue;
        *pDriver = strDriver;
        return QPX_STATUS_SUCCESS;
      }
    }
    return QPX_STATUS_SUCCESS;
  }
  for (const std::string& strLine : lines) {
    if (!ContainsWholeName(strLine, strAdapterId)) continue;
    const std::vector<std::string> words = LineWords(strLine);
    if (words.size() >= 2) *pDriver = words[1];
    break;
  }
  return QPX_STATUS_SUCCESS;
}

// The words of a module's version line, as strtok gives them: up to the
// first ":", then separated by any of "-,' :".
std::vector<std::string> VersionLineTokens(const std::string& strLine) {
  std::vector<std::string> tokens;
  const char* strDelimiters = ":";
  size_t i = 0;
  while (i < strLine.size()) {
    while (i < strLine.size() && strchr(strDelimiters, strLine[i]) != nullptr) ++i;
    const size_t nStart = i;
    while (i < strLine.size() && strchr(strDelimiters, strLine[i]) == nullptr) ++i;
    if (i > nStart) tokens.push_back(strLine.substr(nStart, i - nStart));
    strDelimiters = "-,' :";
  }
  return tokens;
}

// SAS drives: the first token of the version line that looks like a version.
std::string NativeModuleVersion(const std::string& strLine, const regex_t& pattern) {
  for (const std::string& strToken : VersionLineTokens(strLine)) {
    if (regexec(&pattern, strToken.c_str(), 0, nullptr, 0) == 0) return TrimmedText(strToken);
  }
  return "";
}

// SATA drives: the third word of "Version: Version 3.0-26vmw..., Build: ...",
// without its final character (the comma).
std::string LegacyModuleVersion(const std::string& strLine) {
  const std::vector<std::string> words = LineWords(strLine);
  if (words.size() < 3) return "";
  return words[2].substr(0, words[2].size() - 1);
}

}  // namespace

QPX_STATUS GetVMwareDriverVersion(PDRIVER_INFO pDriverInfo, PDRIVE_INFO pDrive) {
  if (pDriverInfo == nullptr || pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::string strAdapterId;
  if (pDrive->eDriveType == SAS) {
    const QPX_STATUS eStatus = GetAdapterIdentifier(DeviceNameOf(*pDrive), &strAdapterId);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  std::string strDriver;
  const QPX_STATUS eStatus = GetDriverName(pDrive->eDriveType, strAdapterId, &strDriver);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  snprintf(pDriverInfo->strDriverName, sizeof pDriverInfo->strDriverName, "%s", strDriver.c_str());
  if (strDriver.empty()) return QPX_STATUS_SUCCESS;

  const HOST_PROGRAM_OUTPUT module = RunHostProgram({"vmkload_mod", "-s", strDriver});
  if (!module.bRan) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get driver version information");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  regex_t pattern;
  if (regcomp(&pattern, kVersionPattern, REG_EXTENDED) != 0) return QPX_STATUS_IO_ERROR;
  std::string strVersion;
  for (const std::string& strLine : OutputLines(module.strOutput)) {
    if (strLine.find(kVersionMark) == std::string::npos) continue;
    strVersion = pDrive->eDriveType == SAS ? NativeModuleVersion(strLine, pattern) : LegacyModuleVersion(strLine);
    break;
  }
  regfree(&pattern);
  snprintf(pDriverInfo->strDriverVersion, sizeof pDriverInfo->strDriverVersion, "%s", strVersion.c_str());
  return QPX_STATUS_SUCCESS;
}
