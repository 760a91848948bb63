#include "cli/package_extraction.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sstream>
#include <vector>

#include "base/log.h"
#include "base/printer.h"
#include "drive/host_programs.h"

namespace {

typedef std::vector<std::string> WORDS;

// What one archive may unpack: members and the bytes they add up to.
constexpr size_t kMaxMembers = 10000;
constexpr uint64_t kMaxUnpackedBytes = 4ull << 30;

// The host tool's three runs for one archive: the member names one a line,
// a verbose listing whose member lines begin with the member's type
// character ('-' file, 'd' folder, 'l' or 'h' link, ...) and end with the
// member's name, and the extraction.
struct ARCHIVE_TOOL {
  WORDS names;
  WORDS verbose;
  size_t nVerboseHeaderLines;  // lines before the first member line
  size_t nSizeWordFromName;    // the member's size: this word counted back from its name
  const char* strTypes;        // type characters extracted as files and folders
  WORDS extract;
};

// An archive or folder name as one argument word: a relative name that
// begins with '-' gets "./" in front, so that no tool reads it as an option.
std::string ArgumentWord(const char* strName) {
  return strName[0] == '-' ? std::string("./") + strName : std::string(strName);
}

bool IsTarName(const char* strName) { return strstr(strName, ".tar") != nullptr || strstr(strName, ".TAR") != nullptr; }

ARCHIVE_TOOL ToolFor(const char* strZipFile, const char* strDestination) {
  const std::string a = ArgumentWord(strZipFile), d = ArgumentWord(strDestination);
  // tar: "<type><mode> <owner> <size> <date> <time> <name>".
  if (IsTarName(strZipFile)) return {{"tar", "-tf", a}, {"tar", "-tvf", a}, 0, 3, "-d", {"tar", "-xf", a, "-C", d}};
  // unzip's verbose listing opens with the "Archive:" and "Zip file size:"
  // lines; a member line is "<type><mode> <version> <system> <size> <flags>
  // <method> <date> <time> <name>". A member whose mode carries no file type
  // ('?', as zip writers that keep no Unix file type make them) unzip
  // extracts as a plain file (a folder when its name ends in "/").
  return {{"unzip", "-Z1", a}, {"unzip", "-Z", a}, 2, 5, "-d?", {"unzip", "-q", "-o", a, "-d", d}};
}

// Runs the tool; true when it ran and exited with 0.
bool RunTool(const WORDS& argv, std::string* pOutput) {
  HOST_PROGRAM_OUTPUT tool = RunHostTool(argv);
  if (!tool.bRan) {
    LogMessage("UnZipFolder", LOGLEVEL_ERROR, "Unable to run %s", argv[0].c_str());
    return false;
  }
  if (tool.nExitStatus != 0) {
    LogMessage("UnZipFolder", LOGLEVEL_ERROR, "%s %s ended with exit status %d", argv[0].c_str(), argv[1].c_str(),
               tool.nExitStatus);
    return false;
  }
  if (pOutput) *pOutput = std::move(tool.strOutput);
  return true;
}

WORDS Lines(const std::string& strText) {
  WORDS lines;
  size_t nStart = 0;
  while (nStart < strText.size()) {
    size_t nEnd = strText.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strText.size();
    lines.push_back(strText.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
  return lines;
}

// The size of the member strName from its verbose listing line; false when
// the line does not end with the name or holds no size there.
bool MemberSize(const std::string& strLine, const std::string& strName, size_t nSizeWordFromName,
                uint64_t* pullSize) {
  if (strLine.size() <= strName.size() ||
      strLine.compare(strLine.size() - strName.size(), strName.size(), strName) != 0) {
    return false;
  }
  std::istringstream words(strLine.substr(0, strLine.size() - strName.size()));
  WORDS front;
  for (std::string strWord; words >> strWord;) front.push_back(strWord);
  if (front.size() < nSizeWordFromName + 1) return false;  // the type and mode come first
  const std::string& strSize = front[front.size() - nSizeWordFromName];
  if (strSize.empty() || strSize.find_first_not_of("0123456789") != std::string::npos || strSize.size() > 19) {
    return false;
  }
  *pullSize = strtoull(strSize.c_str(), nullptr, 10);
  return true;
}

// Why a member may not be extracted, or null when it may.
const char* MemberRefusal(const std::string& strName, char cType, const char* strTypes) {
  if (cType == '\0' || strchr(strTypes, cType) == nullptr) return "is not a plain file or folder";
  if (strName.empty() || strName[0] == '/' || strName[0] == '\\') return "has an absolute name";
  size_t nStart = 0;
  while (nStart <= strName.size()) {
    size_t nEnd = strName.find_first_of("/\\", nStart);
    if (nEnd == std::string::npos) nEnd = strName.size();
    if (strName.compare(nStart, nEnd - nStart, "..") == 0) return "has a \"..\" component";
    nStart = nEnd + 1;
  }
  return nullptr;
}

// Refuses the archive on the console and in the log.
bool Refuse(const std::string& strText) {
  LogMessage("UnZipFolder", LOGLEVEL_ERROR, "%s", strText.c_str());
  DisplayResultCommon(("\n" + strText + "\n").c_str(), gbIsSuppressSet, gfp);
  return false;
}

// Lists the archive and checks every member and what they add up to; the
// names when all may be extracted, else false with the reason logged.
bool ListSafeMembers(const char* strZipFile, const ARCHIVE_TOOL& tool, WORDS* pNames) {
  std::string strNames, strVerbose;
  if (!RunTool(tool.names, &strNames) || !RunTool(tool.verbose, &strVerbose)) return false;
  *pNames = Lines(strNames);
  const WORDS verbose = Lines(strVerbose);
  if (pNames->empty() || verbose.size() < tool.nVerboseHeaderLines + pNames->size()) {
    LogMessage("UnZipFolder", LOGLEVEL_ERROR, "The listing of %s holds no members or does not match", strZipFile);
    return false;
  }
  if (pNames->size() > kMaxMembers) {
    return Refuse(std::string("The archive ") + strZipFile + " holds " + std::to_string(pNames->size()) +
                  " members, more than the " + std::to_string(kMaxMembers) + " that are unpacked: nothing extracted");
  }
  uint64_t ullTotal = 0;
  for (size_t i = 0; i < pNames->size(); ++i) {
    const std::string& strName = (*pNames)[i];
    const std::string& strLine = verbose[tool.nVerboseHeaderLines + i];
    const char* strRefusal = MemberRefusal(strName, strLine.empty() ? '\0' : strLine[0], tool.strTypes);
    uint64_t ullSize = 0;
    if (strRefusal == nullptr && !MemberSize(strLine, strName, tool.nSizeWordFromName, &ullSize)) {
      strRefusal = "has no size in the listing";
    }
    if (strRefusal != nullptr) {
      LogMessage("UnZipFolder", LOGLEVEL_ERROR, "Member %s of %s %s: nothing extracted", strName.c_str(), strZipFile,
                 strRefusal);
      return false;
    }
    ullTotal += ullSize;  // at most 4 GiB plus one 19-digit size: no wrap
    if (ullTotal > kMaxUnpackedBytes) {
      return Refuse(std::string("The members of the archive ") + strZipFile + " add up to more than " +
                    std::to_string(kMaxUnpackedBytes >> 30) + " GiB: nothing extracted");
    }
  }
  return true;
}

// The folder the contents of a debug-data archive live in, from its first
// member: the destination itself for a ".bin" file at the top, else the
// member's top folder under the destination.
std::string ContentFolder(const char* strDestination, std::string strFirstEntry) {
  if (strFirstEntry.back() != '/' && strFirstEntry.find(".bin") != std::string::npos) {
    return std::string(strDestination) + "/";
  }
  const size_t nSlash = strFirstEntry.find('/');
  if (nSlash != std::string::npos) strFirstEntry.erase(nSlash + 1);
  return std::string(strDestination) + "/" + strFirstEntry;
}

}  // namespace

bool IsZipPackage(const char* strName) {
  if (strName == nullptr) return false;
  for (const char* strExtension : {".zip", ".ZIP", ".tar", ".TAR"}) {
    if (strstr(strName, strExtension) != nullptr) return true;
  }
  return false;
}

bool UnZipFolder(const char* strZipFile, const char* strDestination, std::string* pstrFirstEntry) {
  if (strZipFile == nullptr || strDestination == nullptr || *strZipFile == '\0' || *strDestination == '\0') {
    return false;
  }
  const ARCHIVE_TOOL tool = ToolFor(strZipFile, strDestination);
  struct stat st;
  if (stat(strDestination, &st) != 0 && mkdir(strDestination, 0700) != 0) {
    LogMessage("UnZipFolder", LOGLEVEL_ERROR, "Unable to create the folder %s: %s", strDestination, strerror(errno));
    return false;
  }
  WORDS names;
  if (!ListSafeMembers(strZipFile, tool, &names)) return false;
  std::string strIgnored;
  if (!RunTool(tool.extract, &strIgnored)) {
    LogMessage("UnZipFolder", LOGLEVEL_ERROR, "Unable to unzip the directory %s", strZipFile);
    return false;
  }
  if (pstrFirstEntry != nullptr) *pstrFirstEntry = names.front();
  return true;
}

QPX_STATUS UnzipAndGetDirectoryPath(char* strDataDirPath, size_t nDataDirPathSize, const char* strDestination,
                                    ZIP_PARSE_TYPE eParseType) {
  const bool bDebug = eParseType == DEBUG_ZIP_FILE;
  const char* strFailure = bDebug ? "Debug data is not completely parsed" : "Extracting FW update zip file failed";
  if (strDataDirPath == nullptr || strDestination == nullptr) return QPX_STATUS_COMMAND_FAILED;
  // A fresh folder of this run, readable by its owner only: never one that
  // exists already, whose contents or links another user could have placed.
  if (mkdir(strDestination, 0700) != 0) {
    const std::string strText = std::string("Failed to create directory ") + strDestination + "\n";
    DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_FAILED;
  }
  std::string strFirstEntry;
  if (!UnZipFolder(strDataDirPath, strDestination, &strFirstEntry)) {
    const std::string strText = std::string("Unzipping of ") + (bDebug ? "debug data" : "FW bin") + " failed \n";
    DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, nullptr, strFailure, gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_FAILED;
  }
  if (!bDebug) return QPX_STATUS_SUCCESS;
  const std::string strFolder = ContentFolder(strDestination, strFirstEntry);
  if (strFolder.size() >= nDataDirPathSize) {
    LogMessage("UnzipAndGetDirectoryPath", LOGLEVEL_ERROR, "The folder %s does not fit the caller's %zu bytes",
               strFolder.c_str(), nDataDirPathSize);
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, nullptr, strFailure, gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_FAILED;
  }
  memcpy(strDataDirPath, strFolder.c_str(), strFolder.size() + 1);
  return QPX_STATUS_SUCCESS;
}

bool IsValidDebugDirectory(const char* strDir, int /* nFlag */) {
  DIR* pDir = strDir != nullptr ? opendir(strDir) : nullptr;
  if (pDir == nullptr) {
    LogMessage("IsValidDebugDirectory", LOGLEVEL_ERROR, "Failed to find debug data files in the folder %s!",
               strDir != nullptr ? strDir : "");
    return false;
  }
  bool bHasEntry = false;
  while (const struct dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
      bHasEntry = true;
      break;
    }
  }
  closedir(pDir);
  return bHasEntry;
}
