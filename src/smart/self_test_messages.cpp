/*
 * Picks the closing text of a self-test from its type, its outcome and the kind of drive, and
 * prints it in a status block under the id of the run's drive. The status passed in is returned
 * unchanged, so a runner can print and return in one statement.
 */
#include "base/printer.h"
#include "cli/run_globals.h"
#include "smart/self_test_runners.h"

namespace {

// Texts by type 0-5.
const char* const kSataSuccess[] = {
    "SMART Short Self-Test Completed successfully",
    "SMART Extended Self-Test completed successfully",
    "SMART Conveyance Self-Test completed successfully",
    "SMART Short Self-Test captive mode completed successfully",
    "SMART Extended Self-Test captive mode completed successfully",
    "SMART Conveyance Self-Test captive mode completed successfully",
};
const char* const kSataFailure[] = {
    "Failed to run SMART Short Self-Test",
    "Failed to run SMART Extended Self-Test",
    "Failed to run SMART Conveyance Self-Test",
    "Failed to run SMART Short Self-Test captive mode",
    "Failed to run SMART Extended Self-Test captive mode",
    "Failed to run SMART Conveyance Self-Test captive mode",
};
const char* const kSasFailure[] = {"Failed to run Short Self-Test", "Failed to run Extended Self-Test"};

}  // namespace

QPX_STATUS DisplaySmartSelfTestStatusMessage(QPX_STATUS Status, SMART_SELF_TEST eType, int nIsSuccess,
                                             PDRIVE_INFO pDrive) {
  const int t = static_cast<int>(eType);
  const char* strText = nullptr;
  // The SAS wording serves only failed tests of type 0 or 1. A SAS success of type 0 therefore
  // reads kSataSuccess[0], and a type outside 0 to 5 leaves the text null.
  if (nIsSuccess == 0 && pDrive && pDrive->eDriveType == SAS && t >= 0 && t <= 1)
    strText = kSasFailure[t];
  else if (t >= 0 && t <= 5)
    strText = nIsSuccess ? kSataSuccess[t] : kSataFailure[t];
  PrintErrorMessageCommon(Status, gpQuveraDrive ? gpQuveraDrive->strDriveId : nullptr, strText, gbIsSuppressSet, gfp);
  return Status;
}
