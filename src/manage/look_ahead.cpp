/*
 * Switches read look-ahead with SET FEATURES and believes only what a fresh IDENTIFY DEVICE
 * reports. The cached identify words decide whether the command is sent at all, and the fresh ones
 * replace them afterwards. Success is printed here, while a failure is only logged and returned
 * for the caller to report.
 */
#include "manage/look_ahead.h"

#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_set_features.h"
#include "manage/manage_common.h"
#include "record/drive_info.h"

namespace {

const int kWordLookAheadSupported = 82;
const int kWordLookAheadEnabled = 85;
const unsigned short kLookAheadBit = 1u << 6;
// SET FEATURES subcommands: AAh enables read look-ahead and 55h disables it.
const unsigned char kEnableLookAhead = 0xAA;
const unsigned char kDisableLookAhead = 0x55;

}  // namespace

QPX_STATUS ToggleLookAheadBit(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  unsigned short usIdentify[256];
  // Works on a copy, so a failed command or identify read leaves the drive record as it was.
  memcpy(usIdentify, pDrive->SataDriveInfo.usIdentifyData, sizeof(usIdentify));
  if ((usIdentify[kWordLookAheadSupported] & kLookAheadBit) == 0) {
    return ReportNotSupportedForDrive();
  }
  const bool bEnable = pRecord->bLookAheadEnable;
  int nStatus = AtaSetFeatures(pDrive, bEnable ? kEnableLookAhead : kDisableLookAhead, 0, 0);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "ATASetFeatures failed with status: %d\n", nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  // The words copied above predate the switch, so word 85 has to be read again.
  nStatus = GetIdentifyDeviceData(pDrive, usIdentify);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Failed to get identify device data when checking for security frozen state!\n");
    return static_cast<QPX_STATUS>(nStatus);
  }
  // Stored before the comparison: the record then shows the drive's real state even when the
  // switch did not take.
  memcpy(pDrive->SataDriveInfo.usIdentifyData, usIdentify, sizeof(usIdentify));
  // The drive answered success: the state read back must be the one asked.
  const bool bEnabled = (usIdentify[kWordLookAheadEnabled] & kLookAheadBit) != 0;
  if (bEnabled != bEnable) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Read look-ahead still %s on %s after SET FEATURES\n",
               bEnabled ? "enabled" : "disabled", pDrive->strDriveId);
    return QPX_STATUS_COMMAND_FAILED;
  }
  DisplayResultCommon(bEnabled ? "\nRead Look-ahead is enabled successfully.\n"
                               : "\nRead Look-ahead is disabled successfully.\n",
                      gbIsSuppressSet, gfp);
  PrintErrorMessageCommon(QPX_STATUS_SUCCESS, pDrive->strDriveId, "Setting the lookahead feature succeeded",
                          gbIsSuppressSet, gfp);
  return QPX_STATUS_SUCCESS;
}
