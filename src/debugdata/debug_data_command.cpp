#include "debugdata/debug_data_command.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/progress_thread.h"
#include "cli/run_globals.h"
#include "debugdata/debug_data_api.h"
#include "debugdata/debug_data_collector.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/interrupt_cleanup.h"
#include "debugdata/package_drive_check.h"
#include "debugdata/temperature_check.h"

namespace {

constexpr const char* kFailedText = "Getting the debug data is failed";
constexpr const char* kSuccessText = "Debug data has been retrieved successfully";

// True when an executable "zip" lies on the PATH (looked up directly, not
// through a shell).
bool HostHasZip() {
  const char* strPath = getenv("PATH");
  std::stringstream dirs(strPath ? strPath : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/zip").c_str(), X_OK) == 0) return true;
  return false;
}

// Runs the collection of the selected drive under the progress dots; an
// interrupt removes what it made.
QPX_STATUS CollectWithProgress(char* strArchive, DEBUG_DATA_LEVEL eLevel, int nDTS) {
  INTERRUPT_CLEANUP_SCOPE interrupt;
  DisplayResultCommon("Collecting debug data", gbIsSuppressSet, gfp);
  std::atomic<int> nStop{0};
  pthread_t thread{};
  const bool bThread = pthread_create(&thread, nullptr, StartThread, &nStop) == 0;
  if (!bThread) printf("Error in Creating progress bar thread ");
  QPX_STATUS status = QPXGetDebugData(gpQuveraDrive, strArchive, eLevel, nDTS, strArchive);
  nStop = 1;
  if (bThread) pthread_join(thread, nullptr);
  fflush(stdout);
  return status;
}

// Longest path of a package in a folder that is checked.
constexpr size_t kMaxPackagePath = 259;

// The drive check of existing packages: one package file, or every regular
// file of a folder (each reported on its own).
QPX_STATUS CheckPackages(const char* strPath) {
  struct stat st;
  // A package file, or a name that is nothing: its check reports why.
  if (stat(strPath, &st) != 0 || !S_ISDIR(st.st_mode)) return RunOSV(strPath);
  DIR* pDir = opendir(strPath);
  if (!pDir) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open the folder %s", strPath);
    PrintErrorMessageCommon(QPX_STATUS_IO_ERROR, nullptr, "Unable to open the folder of packages", gbIsSuppressSet,
                            gfp);
    return QPX_STATUS_IO_ERROR;
  }
  while (const struct dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0) continue;
    const std::string strFile = FileIn(strPath, pEntry->d_name);
    if (strFile.size() > kMaxPackagePath) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Package path %s is longer than %zu characters: not checked",
                 strFile.c_str(), kMaxPackagePath);
      continue;
    }
    if (stat(strFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) RunOSV(strFile.c_str());
  }
  closedir(pDir);
  PrintErrorMessageCommon(QPX_STATUS_SUCCESS, nullptr, "Successfully performed drive check.", gbIsSuppressSet, gfp);
  return QPX_STATUS_SUCCESS;
}

// The SATA models whose new package is checked after the collection.
bool HasPackageCheck(const DRIVE_INFO* pDrive) {
  if (pDrive->eDriveType != SATA) return false;
  switch (pDrive->eModel) {
    case S6K20ECO: case S6K20PRO: case S6K20MAX: case S6N30ECO: case S6N30PRO: case S6N30MAX: return true;
    default: return false;
  }
}

}  // namespace

QPX_STATUS DisplayDebugDataOption(char* strZipFile, DEBUG_DATA_LEVEL eLevel, bool bRunOSV, bool bCheckTemp,
                                  int nDTS) {
  if (bCheckTemp) return CheckTemperatureEventsNVME(gpQuveraDrive, strZipFile);
  if (bRunOSV && gcDriveName[0] == '\0') return CheckPackages(strZipFile);
  if (strstr(strZipFile, ".zip") || strstr(strZipFile, ".ZIP")) {
    DisplayResultCommon("Zip extension is not supported, Please try with Tar extension or without any extension",
                        gbIsSuppressSet, gfp);
    LogMessage("Util", LOGLEVEL_ERROR, "Unable to zip the directory %s", strZipFile);
    PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, nullptr, kFailedText, gbIsSuppressSet, gfp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (!gpQuveraDrive) {
    PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, nullptr, kFailedText, gbIsSuppressSet, gfp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // An archive name taken by a link, folder or FIFO is refused before the
  // drive is read.
  const std::string strTarget = ArchiveFileName(strZipFile);
  if (const int nRefusal = CheckOutputPath(strTarget.c_str())) {
    const std::string strFailure = OutputFileFailure(strTarget.c_str(), nRefusal);
    LogMessage("Util", LOGLEVEL_ERROR, "%s", strFailure.c_str());
    DisplayResultCommon(strFailure.c_str(), gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, nullptr, kFailedText, gbIsSuppressSet, gfp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The collector may append ".tar" or write the folder's name back.
  char strArchive[1024] = {};
  snprintf(strArchive, sizeof(strArchive), "%s", strZipFile);
  QPX_STATUS status = CollectWithProgress(strArchive, eLevel, nDTS);
  if (status == QPX_STATUS_SUCCESS) {
    DisplayResultCommon("\nTar file is created on the specified location", gbIsSuppressSet, gfp);
    // strArchive is the archive's name as made, ".tar" appended where needed.
    if (bRunOSV && HasPackageCheck(gpQuveraDrive))
      status = RunOSV(strArchive);
    else if (bRunOSV)
      DisplayResultCommon("\nSkipping OSV check as drive is not supported by the feature.", gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(status, nullptr, kSuccessText, gbIsSuppressSet, gfp);
  } else if (status == QPX_STATUS_FAILED_TO_CREATE_ZIP) {
    if (!HostHasZip())
      DisplayResultCommon("\nPlease install Zip utility from package manager !!\n", gbIsSuppressSet, gfp);
    char strCwd[1024] = {};
    std::string text = "\nCreating zip package failed, debug data is available at";
    if (getcwd(strCwd, sizeof(strCwd))) text += std::string(" ") + strCwd + "/" + strArchive;
    else text += std::string(" ") + strArchive;
    DisplayResultCommon(text.c_str(), gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(status, nullptr, kFailedText, gbIsSuppressSet, gfp);
  } else {
    PrintErrorMessageCommon(status, nullptr, kFailedText, gbIsSuppressSet, gfp);
  }
  return status;
}
