/*
 * Keeps one cJSON document for an update run in file-wide state and prints it as the run's result.
 * The document has to be created before outcomes are recorded, since recording without one does
 * nothing. Each outcome can change the overall verdict and message, and one that names a drive
 * also appends an entry to the drive array. Printing leaves the document alive, so deleting it is
 * a separate last step. The single-failure function runs that whole cycle itself and discards a
 * document that was already open.
 */
#include "manage/package_update_json.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "manage/command_statuses.h"

namespace {

cJSON* gpFwUpdateResults = nullptr;
// Points into the tree owned by gpFwUpdateResults and is never freed by itself; it must be cleared
// whenever that tree or its driveResults member goes.
cJSON* gpUpdateArray = nullptr;

constexpr int kStatusRevisionsUnread = 155;
constexpr char kNothingToUpdate[] = "No drives needing update discovered!";

void SetText(const char* strKey, const char* strValue) {
  if (gpFwUpdateResults == nullptr) return;
  cJSON* pValue = cJSON_CreateString(strValue);
  if (pValue == nullptr) return;
  // Adding under an existing key would leave two members of the same name, so a present value is
  // replaced.
  if (cJSON_GetObjectItemCaseSensitive(gpFwUpdateResults, strKey) != nullptr)
    cJSON_ReplaceItemInObjectCaseSensitive(gpFwUpdateResults, strKey, pValue);
  else
    cJSON_AddItemToObject(gpFwUpdateResults, strKey, pValue);
}

std::string EntryMessage(int Status, const char* strStatusMsg) {
  // A plain success carries its result line only when that line asks for a reboot; otherwise the
  // entry's message is empty, even after a power cycle note.
  if (Status == QPX_STATUS_SUCCESS)
    return strStatusMsg != nullptr && strstr(strStatusMsg, "Reboot") != nullptr ? strStatusMsg : "";
  if (Status >= 1 && Status <= 58) return QPXGetErrorString(Status);
  if (Status == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) return "Firmware update requires reboot to take effect.";
  if (Status == QPX_STATUS_NOTHING_TO_UPDATE) return kNothingToUpdate;
  if (Status == QPX_STATUS_BAD_DOWNGRADE_REVISION) return "Invalid downgrade firmware version";
  if (Status == kStatusRevisionsUnread) return "Unable to get all drives Firmware Version.";
  return "Unknown Failure";
}

}  // namespace

void CreateUpdateFirmwareResultJSONArray() {
  DeleteUpdateFirmwareResultJSONArray();
  gpFwUpdateResults = cJSON_CreateObject();
  if (gpFwUpdateResults == nullptr) return;
  SetText("qpxcliStatus", "pass");
  SetText("qpxcliErrorMessage", "");
  gpUpdateArray = cJSON_AddArrayToObject(gpFwUpdateResults, "driveResults");
}

void AddUpdateFirmwareResult(PDRIVE_INFO pDrive, const char* strSerialNumber, int Status, char* strStatusMsg) {
  if (gpFwUpdateResults == nullptr) return;
  if (pDrive == nullptr && Status == QPX_STATUS_NOTHING_TO_UPDATE) {
    SetText("qpxcliErrorMessage", kNothingToUpdate);
    return;
  }
  // A run-level message sets the verdict to fail whatever Status says. The line breaks are
  // squeezed out in place: the write position never passes the read position, so "\nA\nB" becomes
  // "AB".
  if (pDrive == nullptr && strStatusMsg != nullptr) {
    SetText("qpxcliStatus", "fail");
    char* pOut = strStatusMsg;
    for (const char* pIn = strStatusMsg; *pIn != '\0'; ++pIn)
      if (*pIn != '\n') *pOut++ = *pIn;
    *pOut = '\0';
    SetText("qpxcliErrorMessage", strStatusMsg);
    return;
  }
  // The verdict starts as pass and is not set back, so a later success leaves an earlier failure
  // standing.
  if (Status != QPX_STATUS_SUCCESS && Status != QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED) {
    SetText("qpxcliStatus", "fail");
    SetText("qpxcliErrorMessage",
            Status == QPX_STATUS_INVALID_PARAMETER ? "Invalid Parameter" : "Updates failed for one or more drives");
  }
  if (pDrive == nullptr || gpUpdateArray == nullptr) return;
  cJSON* pEntry = cJSON_CreateObject();
  if (pEntry == nullptr) return;
  const bool bPass = Status == QPX_STATUS_SUCCESS || Status == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED ||
                     Status == QPX_STATUS_NOTHING_TO_UPDATE;
  cJSON_AddStringToObject(pEntry, "deviceName", pDrive->strDriveId);
  cJSON_AddStringToObject(pEntry, "serialNumber", strSerialNumber != nullptr ? strSerialNumber : "");
  cJSON_AddStringToObject(pEntry, "firmwareVersion", pDrive->strFirmwareRev);
  cJSON_AddStringToObject(pEntry, "updateStatus", bPass ? "pass" : "fail");
  cJSON_AddStringToObject(pEntry, "updateErrorMessage", EntryMessage(Status, strStatusMsg).c_str());
  cJSON_AddItemToArray(gpUpdateArray, pEntry);
}

void Display_UpdateFirmwareResultJSONArray(FILE* fp) {
  char* strText = nullptr;
  if (gpFwUpdateResults != nullptr) {
    if (gpUpdateArray != nullptr && cJSON_GetArraySize(gpUpdateArray) == 0) {
      cJSON_DeleteItemFromObjectCaseSensitive(gpFwUpdateResults, "driveResults");
      // The array was freed with its member, so the pointer would dangle.
      gpUpdateArray = nullptr;
    }
    strText = cJSON_Print(gpFwUpdateResults);
  }
  if (strText == nullptr) {
    DisplayResultCommon("Failed to print Firmware Update result.\n", false, fp);
    return;
  }
  DisplayResultCommon(strText, false, fp);
  DisplayResultCommon("\n", false, fp);
  free(strText);
}

void DeleteUpdateFirmwareResultJSONArray() {
  cJSON_Delete(gpFwUpdateResults);
  gpFwUpdateResults = nullptr;
  gpUpdateArray = nullptr;
}

void UpdateFirmwareFailureResultInJSON(PDRIVE_INFO pDrive, const char* strSerialNumber, int Status,
                                       const char* strStatusMsg, FILE* fp) {
  CreateUpdateFirmwareResultJSONArray();
  // Recording may edit the message, so it gets a writable copy; a null message stays null, which
  // selects a different branch there.
  std::string strMessage = strStatusMsg != nullptr ? strStatusMsg : "";
  AddUpdateFirmwareResult(pDrive, strSerialNumber, Status, strStatusMsg != nullptr ? &strMessage[0] : nullptr);
  Display_UpdateFirmwareResultJSONArray(fp);
  DeleteUpdateFirmwareResultJSONArray();
}
