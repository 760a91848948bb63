/*
 * Prepares the selected drive for removal after a confirmation and reports the outcome as a status
 * block. The host check runs before the prompt, so nobody is asked to confirm an operation that is
 * then refused. Each path returns the same code that it prints.
 */
#include "cli/prepare_to_remove_command.h"

#include <cstdio>
#include <cstring>

#include "base/printer.h"
#include "cli/prompts.h"
#include "cli/run_globals.h"
#include "drive/qpx_api.h"
#include "platform/platform.h"
#include "record/drive_info.h"

namespace {

const int kStatusAbortedByUser = 156;  // "Command aborted by the user"

}  // namespace

bool CheckIsXenServer() {
  FILE* fp = fopen(PlatformHostPath("/etc/redhat-release").c_str(), "r");
  // A host without this file, or with one that cannot be opened, counts as not being XenServer.
  if (fp == nullptr) return false;
  char strLine[1024] = {};
  const bool bRead = fgets(strLine, sizeof strLine, fp) != nullptr;
  fclose(fp);
  // Only the first line is searched, up to 1,023 characters of it; an empty file answers false.
  return bRead && strstr(strLine, "XenServer") != nullptr;
}

QPX_STATUS DisplayShutdownOption(bool /* bForce */) {
  const PDRIVE_INFO pDrive = gpQuveraDrive;
  const char* strDrive = pDrive != nullptr ? pDrive->strDriveId : nullptr;
  if (CheckIsXenServer()) {
    DisplayResultCommon("Prepare to remove not supported in XenServer!\n", gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, strDrive, "Shutdown drive operation failed",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // With the console suppressed (-r) nobody is asked: the removal goes ahead.
  if (!gbIsSuppressSet && PromptRemoveMessage() != 0) {
    PrintErrorMessageCommon(kStatusAbortedByUser, strDrive, "Prepare To Remove drive operation failed",
                            gbIsSuppressSet, gfp);
    return static_cast<QPX_STATUS>(kStatusAbortedByUser);
  }
  const QPX_STATUS eStatus = QPXPrepareToRemove(pDrive);
  PrintErrorMessageCommon(eStatus, strDrive,
                          eStatus == QPX_STATUS_SUCCESS ? "Prepare To Remove drive operation succeeded"
                                                        : "Prepare To Remove drive operation failed",
                          gbIsSuppressSet, gfp);
  return eStatus;
}
