#include "debugdata/debug_data_command.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "cli/progress_thread.h"
#include "cli/run_globals.h"
#include "debugdata/debug_data_collector.h"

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

// Runs the collection of the selected drive under the progress dots.
QPX_STATUS CollectWithProgress(char* strArchive, DEBUG_DATA_LEVEL eLevel, int nDTS) {
  DisplayResultCommon("Collecting debug data", gbIsSuppressSet, gfp);
  std::atomic<int> nStop{0};
  pthread_t thread{};
  const bool bThread = pthread_create(&thread, nullptr, StartThread, &nStop) == 0;
  if (!bThread) printf("Error in Creating progress bar thread ");
  QPX_STATUS status = GetDebugData(gpQuveraDrive, strArchive, eLevel, nDTS);
  nStop = 1;
  if (bThread) pthread_join(thread, nullptr);
  fflush(stdout);
  return status;
}

}  // namespace

QPX_STATUS DisplayDebugDataOption(char* strZipFile, DEBUG_DATA_LEVEL eLevel, bool, bool, int nDTS) {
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
  // The collector may append ".tar" or write the folder's name back.
  char strArchive[1024] = {};
  snprintf(strArchive, sizeof(strArchive), "%s", strZipFile);
  QPX_STATUS status = CollectWithProgress(strArchive, eLevel, nDTS);
  if (status == QPX_STATUS_SUCCESS) {
    DisplayResultCommon("\nTar file is created on the specified location", gbIsSuppressSet, gfp);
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
