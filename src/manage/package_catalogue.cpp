/*
 * Turns a firmware package on disk into records: the settings in its firmware.properties
 * catalogue, its stage folders and its image files. GetFWBINDetails drives the version-2 path: the
 * version line is checked, a first pass counts the sections and looks for their folders, an array
 * is sized by that count, and a second pass fills and validates it. GetFirmwareProperties instead
 * reads one set of settings straight into the caller's COMMONINFO and compares its model with the
 * target model. The stage and image scanners both rest on ListEntries, and ValidateFirmwareFolder
 * combines their results to tell the two package layouts apart. Lists are handed out as calloc
 * memory, so the receiver releases them with free().
 */
#include "manage/package_catalogue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "manage/model_checks.h"
#include "manage/updater_report.h"

namespace {

enum class EntryKind { kFile, kFolder };

// The names of the folder's regular files or folders (links and other kinds
// are never taken), in byte order. False when the folder cannot be read.
bool ListEntries(const char* strDir, EntryKind eKind, std::vector<std::string>* pNames) {
  // readdir gives no fixed order, hence the sort at the end; the stage and image lists inherit
  // their order from it. An entry whose lstat fails, for example because it has just been deleted,
  // is skipped and does not fail the scan.
  DIR* pDir = opendir(strDir);
  if (pDir == nullptr) return false;
  while (const dirent* pEntry = readdir(pDir)) {
    const std::string strName = pEntry->d_name;
    if (strName == "." || strName == "..") continue;
    struct stat sInfo;
    // lstat describes a link itself and not its target, so a link is neither a regular file nor a
    // folder here.
    if (lstat((std::string(strDir) + "/" + strName).c_str(), &sInfo) != 0) continue;
    const bool bWanted = eKind == EntryKind::kFile ? S_ISREG(sInfo.st_mode) : S_ISDIR(sInfo.st_mode);
    if (bWanted) pNames->push_back(strName);
  }
  closedir(pDir);
  std::sort(pNames->begin(), pNames->end());
  return true;
}

// stat follows links, so a linked catalogue is accepted, and the kind of the entry is not tested.
bool FileExists(const std::string& strPath) {
  struct stat sInfo;
  return stat(strPath.c_str(), &sInfo) == 0;
}

// Unlike FileExists this uses lstat: a link to a folder does not count as a folder of the package.
bool FolderExists(const std::string& strPath) {
  struct stat sInfo;
  return lstat(strPath.c_str(), &sInfo) == 0 && S_ISDIR(sInfo.st_mode);
}

std::string PropertiesPath(const char* strDir) { return std::string(strDir) + "/" + FIRMWARE_PROPERTIES_FILE; }

void UpperCase(char* strText) {
  // toupper is undefined for negative values other than EOF, so a byte above 127 must pass through
  // unsigned char first.
  for (; *strText != '\0'; ++strText) *strText = static_cast<char>(toupper(static_cast<unsigned char>(*strText)));
}

// The capacity test of a catalogue line: the values after the line's first
// "=", cut at ",", appended; the counter grows per value and once after the
// line. False when the list would hold more than it can.
bool ReadCapacityLine(const char* strLine, uint32_t* pList, int32_t* pnCount) {
  // A line without the key is a success with nothing added, so callers can pass in every line they
  // read. Example: "capacity=960,1920" on an empty list stores 960 and 1920 in slots 0 and 1 and
  // leaves the counter at 3.
  if (strstr(strLine, "capacity=") == nullptr) return true;
  // The search above has found "capacity=", so there is a "=" and strchr cannot return null here.
  const char* strValues = strchr(strLine, '=') + 1;
  std::string strCopy(strValues);
  size_t nStart = 0;
  while (nStart <= strCopy.size()) {
    size_t nEnd = strCopy.find(',', nStart);
    if (nEnd == std::string::npos) nEnd = strCopy.size();
    const std::string strPiece = strCopy.substr(nStart, nEnd - nStart);
    // Tested before each write, because the counter is also the index of the next free slot and
    // may already be high from an earlier capacity line.
    if (*pnCount < 0 || *pnCount >= UPDATER_MAX_CAPACITIES) return false;
    // strtoul stops at the line's newline and yields 0 for a piece without digits, so "capacity="
    // with no value stores a 0, which ValidateSection treats as missing.
    pList[*pnCount] = static_cast<uint32_t>(strtoul(strPiece.c_str(), nullptr, 10));
    ++*pnCount;
    if (nEnd == strCopy.size()) break;
    nStart = nEnd + 1;
  }
  // The extra step makes the counter one more than the number of values after a single line: one
  // value gives 2, two values give 3. The tests for "nCapacityCount > 2" depend on this. A second
  // capacity line starts one slot further on and leaves a gap.
  ++*pnCount;
  return true;
}

// Opens the catalogue of strDir with the two messages of a missing or an
// unreadable file; null after reporting.
FILE* OpenCatalogue(PCOMMONINFO pInfo, const char* strDir, const char* strFunction) {
  const std::string strPath = PropertiesPath(strDir);
  // Tested ahead of fopen so that a missing catalogue and one that cannot be opened get different
  // messages.
  if (!FileExists(strPath)) {
    UpdaterReport(pInfo, LOG_DISPLAY, strFunction, "\nMissing firmware.properties file in firmware update folder %s!\n",
                  strDir);
    return nullptr;
  }
  FILE* fp = fopen(strPath.c_str(), "r");
  if (fp == nullptr)
    UpdaterReport(pInfo, LOG_DISPLAY, strFunction, "\nFailed to open firmware properties file %s\n", strPath.c_str());
  return fp;
}

// Copies a "key=value" value into a field; false (after naming the field)
// when it does not fit.
bool ReadTextValue(PCOMMONINFO pInfo, const char* strLine, const char* strKey, char* strField, size_t nSize) {
  // The buffer is as large as the callers' line buffers, so the length test below sees the
  // complete value and not one already cut to the field.
  char strValue[1024] = "";
  const std::string strFormat = std::string(strKey) + "%1023s";
  // %s stops at white space, which drops the newline but also cuts a value at its first blank. A
  // key with nothing after it gives an empty string and still counts as read.
  if (sscanf(strLine, strFormat.c_str(), strValue) != 1) strValue[0] = '\0';
  // The terminator needs a place too: a 20-byte field takes 19 characters. The strcpy below
  // depends on this test.
  if (strlen(strValue) >= nSize) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nValue of %s in firmware.properties is longer than %zu characters.\n",
                  strKey, nSize - 1);
    return false;
  }
  strcpy(strField, strValue);
  return true;
}

void ReportTooManyCapacities(PCOMMONINFO pInfo) {
  UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nValue of capacity= in firmware.properties lists more than %d values.\n",
                UPDATER_MAX_CAPACITIES - 1);
}

// A section name that can stand for a folder of the package.
bool IsSafeSectionName(const char* strName) {
  // 19 characters plus the terminator fill strFolderName, into which GetUpdatePackageDetails
  // copies the name with strcpy. Refusing ".", ".." and both separators keeps the joined path
  // exactly one level below the package folder.
  const size_t nLength = strlen(strName);
  if (nLength == 0 || nLength > 19) return false;
  if (strcmp(strName, ".") == 0 || strcmp(strName, "..") == 0) return false;
  return strpbrk(strName, "/\\") == nullptr;
}

// The section name of a header line, or false when it cannot be read.
bool ReadSectionName(const char* strLine, std::string* pName) {
  // The %s also takes the closing bracket, so the last character is cut off afterwards: "[FW01]"
  // is read as "FW01]" and becomes "FW01". The bracket must be the first character of the line;
  // otherwise the result is false and *pName keeps its old value.
  char strName[1024];
  if (sscanf(strLine, "[%1023s]", strName) != 1) return false;
  const size_t nLength = strlen(strName);
  if (nLength > 0) strName[nLength - 1] = '\0';
  *pName = strName;
  return true;
}

// Substring search, which lets one listed model match inside a comma-separated list: "4G10ECO" is
// found in "4G10ECO,4G10MAX".
bool ContainsAny(const char* strText, std::initializer_list<const char*> kWords) {
  for (const char* strWord : kWords)
    if (strstr(strText, strWord) != nullptr) return true;
  return false;
}

// Whole-string comparison, case-sensitive. A comma-separated list of two listed words does not
// match.
bool EqualsAny(const char* strText, std::initializer_list<const char*> kWords) {
  for (const char* strWord : kWords)
    if (strcmp(strText, strWord) == 0) return true;
  return false;
}

// Drops the leading "S" in place, so "S3R60" becomes "3R60". The strlen(strModel) bytes moved
// include the terminator, and memmove is needed because source and target overlap. A second call
// changes nothing, so running it once per section does no harm. S3R80 is shortened for version-2
// sections but not in GetFirmwareProperties.
void RewriteTargetModel(char* strModel, bool bWithS3R80) {
  if (strcmp(strModel, "S3R60") == 0 || strcmp(strModel, "S3W50") == 0 ||
      (bWithS3R80 && strcmp(strModel, "S3R80") == 0))
    memmove(strModel, strModel + 1, strlen(strModel));
}

// Validates one version-2 section.
QPX_STATUS ValidateSection(PCOMMONINFO pInfo, PCOMMONINFOV2 pSection, const char* strPath, const char* strDir) {
  // Both changes come before the force test, so a forced section also ends up with upper-case
  // models and the caller's target model is rewritten either way. The model tests below compare
  // with upper-case words.
  UpperCase(pSection->strDriveModels);
  RewriteTargetModel(pInfo->strModel, true);
  // force=true skips the checks below, but not CheckSectionModel, which has already run for this
  // section.
  if (pSection->bIsForceUpdate) return QPX_STATUS_SUCCESS;
  const char* strModels = pSection->strDriveModels;
  // The first group must be the whole model field, the second may be part of a list. "H820" alone
  // therefore needs no firmware_type, while "H820,RK130" does.
  if (!pSection->bFirmwareTypeSet && !EqualsAny(strModels, {"H820", "RK130", "G620M", "RK280", "RK350"}) &&
      !ContainsAny(strModels, {"8M60PRO", "8M60MAX", "4G10ECO", "4G10MAX", "8P70PRO", "8P70MAX", "8P70ECO", "8S90MAX",
                               "8S90ECO", "8S90PRO", "4J30ECO", "4J30MAX", "4J30PRO"})) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nMissing property firmware_type in firmware.properties file %s\n",
                  strPath);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  bool bCapacityNeeded;
  const bool bFormFactorNeeded = ContainsAny(strModels, {"4G10ECO", "4G10MAX"});
  if (bFormFactorNeeded) {
    // The counter is one above the number of values on a capacity line, so more than 2 means at
    // least two capacities: "960" gives 2 and passes, "960,1920" gives 3 and is refused.
    if (pSection->nCapacityCount > 2) {
      UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                    "\nCombining capacities not supported by the drive model specified in firmware properties file "
                    "%s.\n",
                    strPath);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    if (pSection->strFormFactor[0] == '\0') {
      UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nMissing property form_factor in firmware.properties file %s\n",
                    strDir);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    bCapacityNeeded = true;
  } else {
    bCapacityNeeded = ContainsAny(strModels, {"3R60", "3R80", "JV470", "6K20ECO", "6N31", "6N32", "6T50", "8S90ECO",
                                              "8S90MAX", "8S90PRO", "6K20PRO", "6K20MAX"});
  }
  // Applies to every model that gives a form factor, required or not. The value is not
  // upper-cased, so "m.2" is refused.
  if (pSection->strFormFactor[0] != '\0' && !EqualsAny(pSection->strFormFactor, {"M.2", "U.2"})) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nInvalid form_factor=%s field in firmware.properties file %s\n",
                  pSection->strFormFactor, strDir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The section array starts zeroed, so a 0 in the first slot covers both a missing capacity line
  // and one whose first value is not a number.
  if (bCapacityNeeded && pSection->nCapacityList[0] == 0) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nMissing property capacity in firmware.properties file %s\n", strDir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckSectionModel(PCOMMONINFO pInfo, const COMMONINFOV2& sSection, const char* strPath) {
  // Two different failures: the flag is unset when the section has no drive_model line, while a
  // line with nothing after the "=" sets the flag and leaves the model empty.
  if (!sSection.bFirmwareModelSet) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to read firmware model from properties file %s\n", strPath);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (sSection.strDriveModels[0] == '\0') {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nMissing drive_Model field in firmware.properties.\n");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return QPX_STATUS_SUCCESS;
}

// One line of a version-2 section.
bool ReadSectionLine(PCOMMONINFO pInfo, PCOMMONINFOV2 pSection, const char* strLine) {
  // Remembers whether a known key opened the line, for the force test below. A false result from
  // this function ends the reading of the catalogue.
  bool bKeyed = true;
  if (StartsWith(strLine, "drive_model=")) {
    if (!ReadTextValue(pInfo, strLine, "drive_model=", pSection->strDriveModels, sizeof pSection->strDriveModels))
      return false;
    pSection->bFirmwareModelSet = true;
  } else if (StartsWith(strLine, "firmware_type=")) {
    // %3s fits the 4-byte field, so a longer type is cut to three characters and not refused as
    // the text values are.
    if (sscanf(strLine, "firmware_type=%3s", pSection->strFirmwareType) == 1) pSection->bFirmwareTypeSet = true;
  } else if (StartsWith(strLine, "form_factor=")) {
    if (!ReadTextValue(pInfo, strLine, "form_factor=", pSection->strFormFactor, sizeof pSection->strFormFactor))
      return false;
  } else if (StartsWith(strLine, "precondition=")) {
    if (!ReadTextValue(pInfo, strLine, "precondition=", pSection->strPrecondition, sizeof pSection->strPrecondition))
      return false;
  } else if (StartsWith(strLine, "exclude=")) {
    if (!ReadTextValue(pInfo, strLine, "exclude=", pSection->strExclude, sizeof pSection->strExclude)) return false;
  } else if (StartsWith(strLine, "display_version=")) {
    if (!ReadTextValue(pInfo, strLine, "display_version=", pSection->strDisplayVersion,
                       sizeof pSection->strDisplayVersion))
      return false;
  } else {
    bKeyed = false;
  }
  // Looked for anywhere in the line, but just in lines that no known key opens, so the same text
  // inside, say, an exclude value does not force the section.
  if (!bKeyed && strstr(strLine, "force=true") != nullptr) pSection->bIsForceUpdate = true;
  if (!ReadCapacityLine(strLine, pSection->nCapacityList, &pSection->nCapacityCount)) {
    ReportTooManyCapacities(pInfo);
    return false;
  }
  return true;
}

}  // namespace

QPX_STATUS GetPackageVersion(PCOMMONINFO pClientUpdaterInfo, const char* strDataDirPath) {
  // Cleared first so that a failure or a catalogue without a version line does not leave the flag
  // of an earlier package standing.
  pClientUpdaterInfo->bVersionTwoSet = false;
  const std::string strPath = PropertiesPath(strDataDirPath);
  // A missing catalogue fails without a message here; a file that exists but cannot be opened is
  // reported.
  if (!FileExists(strPath)) return QPX_STATUS_INVALID_PARAMETER;
  FILE* fp = fopen(strPath.c_str(), "r");
  if (fp == nullptr) {
    UpdaterReport(pClientUpdaterInfo, LOG_DISPLAY, __func__, "\nFailed to open firmware properties file %s\n",
                  strPath.c_str());
    return QPX_STATUS_INVALID_PARAMETER;
  }
  char strLine[1024];
  int nVersion = 0;
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  // The version counts on the first line alone. "pkg_ver=2" sets the flag, another number such as
  // "pkg_ver=3" is refused, and a first line without the key, or an empty file, succeeds with the
  // flag clear, which means version 1.
  if (fgets(strLine, sizeof strLine, fp) != nullptr && sscanf(strLine, "pkg_ver=%d", &nVersion) == 1) {
    if (nVersion == 2)
      pClientUpdaterInfo->bVersionTwoSet = true;
    else
      status = QPX_STATUS_INVALID_PARAMETER;
  }
  fclose(fp);
  return status;
}

QPX_STATUS GetFirmwareProperties(PCOMMONINFO pClientUpdaterInfo, bool bMultiStage) {
  // For a single-stage package the catalogue is not opened and pClientUpdaterInfo stays as it is.
  if (!bMultiStage) return QPX_STATUS_SUCCESS;
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const std::string strPath = PropertiesPath(pInfo->strFwdir);
  FILE* fp = OpenCatalogue(pInfo, pInfo->strFwdir, __func__);
  if (fp == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strLine[1024];
  char strPackageModel[16] = "";
  bool bModelRead = false;
  bool bTooMany = false;
  while (!bTooMany && fgets(strLine, sizeof strLine, fp) != nullptr) {
    if (StartsWith(strLine, "drive_model=")) {
      // %8s keeps at most eight characters of the model. When the key appears more than once, the
      // last line wins.
      if (sscanf(strLine, "drive_model=%8s", strPackageModel) == 1) bModelRead = true;
    } else if (StartsWith(strLine, "firmware_type=")) {
      if (sscanf(strLine, "firmware_type=%3s", pInfo->strFirmwareType) == 1) pInfo->bFirmwareTypeSet = true;
    }
    // Appends at the counter the caller passes in and does not reset it, so the list and
    // nCapacityCount must be in their starting state before the call.
    bTooMany = !ReadCapacityLine(strLine, pInfo->nCapacityList, &pInfo->nCapacityCount);
    if (strstr(strLine, "form_factor=") != nullptr) {
      // The key itself has no capital letters, so a capital M or U comes from the rest of the
      // line. If both occur, the second copy wins and the result is "U.2".
      if (strchr(strLine, 'M') != nullptr) strcpy(pInfo->strFormFactor, "M.2");
      if (strchr(strLine, 'U') != nullptr) strcpy(pInfo->strFormFactor, "U.2");
    }
  }
  fclose(fp);
  if (bTooMany) {
    ReportTooManyCapacities(pInfo);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!bModelRead) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to read firmware model from properties file %s\n",
                  strPath.c_str());
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The package model is upper-cased but the target model is not, so the comparison needs
  // pInfo->strModel to be in upper case already. It is an exact match on one model, not a search
  // in a list.
  UpperCase(strPackageModel);
  RewriteTargetModel(pInfo->strModel, false);
  if (strcmp(strPackageModel, pInfo->strModel) != 0) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                  "\nTarget model %s does not match model %s specified in firmware properties file.\n", pInfo->strModel,
                  strPackageModel);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!pInfo->bFirmwareTypeSet &&
      !EqualsAny(strPackageModel, {"H820", "RK130", "G620M", "RK280", "8M60PRO", "8M60MAX", "4G10ECO", "4G10MAX",
                                   "8P70PRO", "8P70MAX", "8P70ECO", "RK350"})) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nMissing property firmware_type in firmware.properties file %s\n",
                  strPath.c_str());
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // As in ValidateSection, a counter above 2 stands for at least two capacities.
  if (EqualsAny(strPackageModel, {"4G10ECO", "4G10MAX"}) && pInfo->nCapacityCount > 2) {
    UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                  "\nCombining capacities not supported by the drive model specified in firmware properties file %s.\n",
                  strPath.c_str());
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetFirmwareListCount(PCOMMONINFO pClientUpdaterInfo, int* nFirmwareListCount, const char* strDataDirPath) {
  // First pass over a version-2 catalogue. The count is added to *nFirmwareListCount, which the
  // caller must have set to 0, and it later sizes the section array.
  FILE* fp = OpenCatalogue(pClientUpdaterInfo, strDataDirPath, __func__);
  if (fp == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strLine[1024];
  std::string strName;
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  while (status == QPX_STATUS_SUCCESS && fgets(strLine, sizeof strLine, fp) != nullptr) {
    if (strchr(strLine, '[') == nullptr) continue;
    if (ReadSectionName(strLine, &strName)) ++*nFirmwareListCount;
    // The name is judged before the path is built from it. One section without its folder rejects
    // the whole package, before any section is read in detail.
    if (!IsSafeSectionName(strName.c_str()) || !FolderExists(std::string(strDataDirPath) + "/" + strName)) {
      UpdaterReport(pClientUpdaterInfo, LOG_DISPLAY, __func__,
                    "\nFirmware folder %s specified in firmware.properties is not found in the package. Rejecting "
                    "package as invalid.\n",
                    strName.c_str());
      status = QPX_STATUS_INVALID_PARAMETER;
    }
  }
  fclose(fp);
  return status;
}

QPX_STATUS GetUpdatePackageDetails(PCOMMONINFO pClientUpdaterInfo, PCOMMONINFOV2 pClientUpdaterInfov2,
                                   const char* strDataDirPath, int* nFirmwareListCount) {
  // Second pass, over an array that must be zeroed and hold *nFirmwareListCount sections. A header
  // moves on to the next element, and the lines after it fill that element.
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  const std::string strPath = PropertiesPath(strDataDirPath);
  FILE* fp = OpenCatalogue(pInfo, strDataDirPath, __func__);
  if (fp == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  char strLine[1024];
  int nSection = -1;  // no header read yet
  QPX_STATUS status = QPX_STATUS_SUCCESS;
  bool bFirstLine = true;
  while (status == QPX_STATUS_SUCCESS && fgets(strLine, sizeof strLine, fp) != nullptr) {
    if (bFirstLine) {  // the version marker
      bFirstLine = false;
      continue;
    }
    if (strchr(strLine, '[') != nullptr) {
      std::string strName;
      if (!ReadSectionName(strLine, &strName)) {
        UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get folder name from firmware.properties file!\n");
        status = QPX_STATUS_INVALID_PARAMETER;
        break;
      }
      // The file is opened anew after the count, so the bound is checked again: a header beyond
      // the counted sections would write past them. The name test also guards the strcpy below.
      if (nSection + 1 >= *nFirmwareListCount || !IsSafeSectionName(strName.c_str())) {
        status = QPX_STATUS_INVALID_PARAMETER;
        break;
      }
      ++nSection;
      strcpy(pClientUpdaterInfov2[nSection].strFolderName, strName.c_str());
      continue;
    }
    // Lines before the first header go into the first section when there is one.
    const int nTarget = nSection < 0 ? 0 : nSection;
    // With a count of 0 there is no section to fill, so the lines are passed over and the function
    // succeeds.
    if (nTarget >= *nFirmwareListCount) continue;
    if (!ReadSectionLine(pInfo, &pClientUpdaterInfov2[nTarget], strLine)) status = QPX_STATUS_INVALID_PARAMETER;
  }
  fclose(fp);
  if (status != QPX_STATUS_SUCCESS || *nFirmwareListCount == 0) return status;
  // Validation waits until the whole file is read, because the keys of a section may come in any
  // order. The first section that fails ends the loop with its status.
  for (int i = 0; i < *nFirmwareListCount; ++i) {
    status = CheckSectionModel(pInfo, pClientUpdaterInfov2[i], strPath.c_str());
    if (status == QPX_STATUS_SUCCESS)
      status = ValidateSection(pInfo, &pClientUpdaterInfov2[i], strPath.c_str(), strDataDirPath);
    if (status != QPX_STATUS_SUCCESS) return status;
  }
  return QPX_STATUS_SUCCESS;
}

PCOMMONINFOV2 GetFWBINDetails(PCOMMONINFO pClientUpdaterInfo, QPX_STATUS* FWBINStatus, const char* strDataDirPath,
                              int* nFirmwareListCount) {
  *FWBINStatus = QPX_STATUS_SUCCESS;
  // Null is returned here with *FWBINStatus still at success, both for a version-1 package and
  // when the version check itself fails. A caller that must tell these apart needs the result of
  // GetPackageVersion.
  if (GetPackageVersion(pClientUpdaterInfo, strDataDirPath) != QPX_STATUS_SUCCESS ||
      !pClientUpdaterInfo->bVersionTwoSet)
    return nullptr;
  if (pClientUpdaterInfo->bIsDowngradeSet) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Cannot perform fw Downgrade for FWBIN Package Version 2");
    UpdaterReport(pClientUpdaterInfo, LOG_DISPLAY, __func__,
                  "\nFirmware Downgrade is not supported for FWBIN Package Version 2.\n");
    *FWBINStatus = QPX_STATUS_COMMAND_NOT_SUPPORTED;
    return nullptr;
  }
  if (nFirmwareListCount == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware list count:%d Failed to allocate memory for firmware list!", 0);
    *FWBINStatus = QPX_STATUS_INVALID_PARAMETER;
    return nullptr;
  }
  *FWBINStatus = GetFirmwareListCount(pClientUpdaterInfo, nFirmwareListCount, strDataDirPath);
  if (*FWBINStatus != QPX_STATUS_SUCCESS) return nullptr;
  // calloc supplies the zeroed flags, counters and strings on which the reading and the checks
  // depend. The extra element avoids a request for zero bytes, for which calloc may return null
  // and look like a lack of memory.
  auto* pSections = static_cast<PCOMMONINFOV2>(calloc(static_cast<size_t>(*nFirmwareListCount) + 1, sizeof(COMMONINFOV2)));
  if (pSections == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for firmware list!");
    *FWBINStatus = QPX_STATUS_MALLOC_FAILED;
    return nullptr;
  }
  // The array is returned even when this step fails and may then be partly filled. The caller must
  // look at *FWBINStatus before using it and free it in both cases.
  if (GetUpdatePackageDetails(pClientUpdaterInfo, pSections, strDataDirPath, nFirmwareListCount) != QPX_STATUS_SUCCESS)
    *FWBINStatus = QPX_STATUS_INVALID_PARAMETER;
  return pSections;
}

QPX_STATUS ValidateFirmwareFolder(PCOMMONINFO pClientUpdaterInfo, bool* bMultistage) {
  const char* strDir = pClientUpdaterInfo->strFwdir;
  PIMAGEFILE pImages = nullptr;
  PFIRMWAREREV pStages = nullptr;
  int nImages = 0;
  int nStages = 0;
  // Both scans run on the same folder, and exactly one must succeed. Images next to stage folders
  // are refused, as is a folder with neither. Since one scan finds nothing in a valid package too,
  // its log entry does not by itself mean a bad package.
  const bool bImages = GetFileList(strDir, &pImages, &nImages) == QPX_STATUS_SUCCESS;
  const bool bStages = GetFirmwareList(strDir, &pStages, &nStages) == QPX_STATUS_SUCCESS;
  // Just the fact that images exist matters here. free accepts null, so a failed scan needs no
  // special case.
  free(pImages);
  QPX_STATUS status = QPX_STATUS_INVALID_PARAMETER;
  if (bImages != bStages) {
    if (bImages) {
      status = QPX_STATUS_SUCCESS;
    } else {
      // Stops at the first stage folder that holds an image; the stages after it are not examined.
      // *bMultistage is not written on other paths, so the caller must give it a starting value.
      for (int i = 0; i < nStages && status != QPX_STATUS_SUCCESS; ++i) {
        const std::string strStage = std::string(strDir) + "/" + pStages[i].strFirmwareRev;
        PIMAGEFILE pStageImages = nullptr;
        int nStageImages = 0;
        if (GetFileList(strStage.c_str(), &pStageImages, &nStageImages) == QPX_STATUS_SUCCESS) {
          *bMultistage = true;
          status = QPX_STATUS_SUCCESS;
        }
        free(pStageImages);
      }
    }
  }
  free(pStages);
  if (status != QPX_STATUS_SUCCESS)
    UpdaterReport(pClientUpdaterInfo, LOG_DISPLAY, __func__, "\nFolder %s is an invalid firmware update directory!\n",
                  strDir);
  return status;
}

bool IsMultiStageUpdate(const char* strFirmwareDir) {
  PFIRMWAREREV pStages = nullptr;
  int nStages = 0;
  // One listed subfolder is enough. Unlike ValidateFirmwareFolder, this does not look for images
  // inside the stages.
  const bool bFound = GetFirmwareList(strFirmwareDir, &pStages, &nStages) == QPX_STATUS_SUCCESS && nStages > 0;
  free(pStages);
  return bFound;
}

int32_t StageRevisionId(const char* strName) {
  // The position and base of the number depend on the form of the name, and the tests run from
  // specific to general, so their order matters: length 7 comes before the "PA" prefix, and "PA"
  // before length 8. Skipped characters (%*c) do not count in sscanf's result, so 1 means a number
  // was read; a name too short for its format yields 0.
  const size_t nLength = strlen(strName);
  unsigned int uiValue = 0;
  int nValue = 0;
  const char* strFormat = nullptr;
  if (nLength == 7 && StartsWith(strName, "JX")) {
    char strDigits[16];
    // Prints the character codes, not the digits' values: "JX01A05" takes '0', '1' and '5', whose
    // ASCII codes 48, 49 and 53 give 484953. Digits and capital letters have two-digit codes, so
    // such ids rise in the order of those characters.
    snprintf(strDigits, sizeof strDigits, "%d%d%d", static_cast<signed char>(strName[2]),
             static_cast<signed char>(strName[3]), static_cast<signed char>(strName[6]));
    return static_cast<int32_t>(strtol(strDigits, nullptr, 10));
  }
  // Examples of the forms: "ABCD012" skips four and reads hex 012, giving 18; "PA000010" skips
  // six, giving 16; "ABCD0100" gives 256; "E012" gives 18; "JX12" is read as decimal 12; "MA1F"
  // gives 31; "ABC7" gives 7. The test for an empty name is needed because strchr also finds the
  // terminator of "0BE".
  if (nLength == 7)
    strFormat = "%*4c%03X";
  else if (strncasecmp(strName, "PA", 2) == 0)
    strFormat = "%*6c%02X";
  else if (nLength == 8)
    strFormat = "%*4c%04X";
  else if (strchr("0BE", strName[0]) != nullptr && strName[0] != '\0')
    strFormat = "%*1c%03X";
  else if (strName[0] == 'J' || (nLength > 1 && strName[1] == 'X'))
    return sscanf(strName, "%*2c%2d", &nValue) == 1 ? nValue : 0;
  else if (StartsWith(strName, "MA") || StartsWith(strName, "MB") || StartsWith(strName, "M0") ||
           StartsWith(strName, "ZK"))
    strFormat = "%*2c%02X";
  else
    strFormat = "%*3c%01X";
  return sscanf(strName, strFormat, &uiValue) == 1 ? static_cast<int32_t>(uiValue) : 0;
}

QPX_STATUS GetFirmwareList(const char* strFwDir, PFIRMWAREREV* pFirmwareList, int* pnFwCount) {
  // *pFirmwareList must come in as null, so that a list still owned by the caller is not
  // overwritten and leaked. It is null again on the failure paths below, which makes the caller's
  // free harmless.
  if (strFwDir == nullptr || pFirmwareList == nullptr || *pFirmwareList != nullptr || pnFwCount == nullptr)
    return QPX_STATUS_INVALID_PARAMETER;
  *pnFwCount = 0;
  std::vector<std::string> names;
  if (!ListEntries(strFwDir, EntryKind::kFolder, &names)) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Failed to get firmware list from folder %s!", strFwDir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Drops hidden folders and names with a dot in second place, such as "1.0". remove_if keeps the
  // byte order of the rest.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& s) { return s[0] == '.' || (s.size() > 1 && s[1] == '.'); }),
              names.end());
  if (names.empty()) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to find firmware list in the folder %s!", strFwDir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  *pFirmwareList = static_cast<PFIRMWAREREV>(calloc(names.size(), sizeof(FIRMWAREREV)));
  if (*pFirmwareList == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for firmware list!");
    return QPX_STATUS_MALLOC_FAILED;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // The field holds eight characters and snprintf cuts a longer name to fit, while the id below
    // is drawn from the full folder name.
    snprintf((*pFirmwareList)[i].strFirmwareRev, sizeof(*pFirmwareList)[i].strFirmwareRev, "%s", names[i].c_str());
    (*pFirmwareList)[i].nFwRevId = StageRevisionId(names[i].c_str());
  }
  *pnFwCount = static_cast<int>(names.size());
  return QPX_STATUS_SUCCESS;
}

// Accepts an id, then optionally "_" with a download count, a revision or both, then ".bin".
// "1.bin" gives id 1, count 1 and no revision; "2_3.bin" gives id 2 and count 3; "10_3ABCD123.bin"
// gives id 10, count 3 and revision "ABCD123". Digits right after the "_" are taken as the count,
// so a revision that starts with a digit loses its leading digits to it.
bool ParseImageFileName(const char* strName, IMAGEFILE* pImage) {
  static const char kSuffix[] = ".bin";
  const size_t nLength = strlen(strName);
  // The shortest name is one digit plus ".bin", five characters; the longest leaves room for the
  // terminator in strFileName. The suffix must be in lower case.
  if (nLength >= sizeof pImage->strFileName || nLength < 5 || strcmp(strName + nLength - 4, kSuffix) != 0) return false;
  const std::string strStem(strName, nLength - 4);
  size_t nPos = 0;
  auto readNumber = [&](long* pValue) {
    const size_t nStart = nPos;
    while (nPos < strStem.size() && isdigit(static_cast<unsigned char>(strStem[nPos])) && nPos - nStart < 9) ++nPos;
    // At most nine digits are read, which fits int32_t (999999999). A tenth digit refuses the
    // name, so a long number is not split into a number and a remainder.
    if (nPos < strStem.size() && isdigit(static_cast<unsigned char>(strStem[nPos]))) return false;
    if (nPos == nStart) return false;
    *pValue = strtol(strStem.substr(nStart, nPos - nStart).c_str(), nullptr, 10);
    return true;
  };
  long nId = 0;
  long nCount = 1;
  if (!readNumber(&nId)) return false;
  std::string strRev;
  if (nPos < strStem.size()) {
    if (strStem[nPos] != '_') return false;
    ++nPos;
    const bool bCount = nPos < strStem.size() && isdigit(static_cast<unsigned char>(strStem[nPos]));
    if (bCount && !readNumber(&nCount)) return false;
    strRev = strStem.substr(nPos);
    // "1_.bin" is refused because nothing follows the "_", while "1_2.bin" passes with a count and
    // an empty revision.
    if (!bCount && strRev.empty()) return false;
    if (!strRev.empty() && strRev.size() != 7 && strRev.size() != 8) return false;
    // A count of 0, as in "1_0.bin", would mean no download at all and is refused.
    if (strRev.find_first_of("/\\") != std::string::npos || nCount < 1) return false;
  }
  // *pImage is written after the last check, so a refused name leaves the caller's record
  // untouched.
  memset(pImage, 0, sizeof *pImage);
  pImage->nFileId = static_cast<int32_t>(nId);
  pImage->nDownloadCount = static_cast<int32_t>(nCount);
  snprintf(pImage->strFWRev, sizeof pImage->strFWRev, "%s", strRev.c_str());
  snprintf(pImage->strFileName, sizeof pImage->strFileName, "%s", strName);
  return true;
}

QPX_STATUS GetFileList(const char* strFwDir, PIMAGEFILE* pImageList, int* pnImageCount) {
  // The same contract as in GetFirmwareList: the list pointer must come in as null and stays null
  // when no list is made.
  if (strFwDir == nullptr || pnImageCount == nullptr || pImageList == nullptr || *pImageList != nullptr)
    return QPX_STATUS_INVALID_PARAMETER;
  *pnImageCount = 0;
  std::vector<std::string> names;
  std::vector<IMAGEFILE> images;
  // A folder that cannot be read leaves the list empty and ends in the same failure as a folder
  // without images. Files whose names do not parse are left out without a message.
  if (ListEntries(strFwDir, EntryKind::kFile, &names)) {
    for (const std::string& strName : names) {
      IMAGEFILE sImage;
      if (ParseImageFileName(strName.c_str(), &sImage)) images.push_back(sImage);
    }
  }
  if (images.empty()) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to find firmware files in the folder %s!", strFwDir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  *pImageList = static_cast<PIMAGEFILE>(calloc(images.size(), sizeof(IMAGEFILE)));
  if (*pImageList == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate memory for firmware list!");
    return QPX_STATUS_MALLOC_FAILED;
  }
  memcpy(*pImageList, images.data(), images.size() * sizeof(IMAGEFILE));
  *pnImageCount = static_cast<int>(images.size());
  return QPX_STATUS_SUCCESS;
}
