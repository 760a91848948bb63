#include "cli/list_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "cli/drive_detail_printer.h"
#include "cli/drive_table.h"
#include "cli/firmware_slots.h"
#include "cli/hmb_info.h"
#include "cli/json_printers.h"
#include "cli/json_text.h"
#include "cli/list_detailed_drive.h"
#include "cli/list_json.h"
#include "cli/nvme_feature_display.h"
#include "cli/pcie_details.h"
#include "cli/run_globals.h"
#include "cli/temperature_line.h"
#include "cmdset/nvme_log_page.h"
#include "record/drive_info.h"

bool gbIsFirstListDrive = true;

namespace {

// "Unable to get all drives info data.": two or more drives could not be shown.
constexpr int kStatusUnableToGetAllDrives = 153;

// The texts of the final status block by listing mode.
typedef struct _LIST_MODE_TEXTS {
  LISTSUBOPTIONSFLAG eMode;
  const char* strSuccess;
  const char* strFailure;
} LIST_MODE_TEXTS;

const char kJsonFileSuccess[] =
    "Drive details in JSON format are retrieved and saved successfully in the specified json file";
const char kJsonConsoleSuccess[] = "Drive details in JSON format are retrieved successfully";
const char kJsonFailure[] = "Getting the drive information failed";
const char kListSuccess[] = "Drive information is retrieved successfully";
const char kListFailure[] = "Listing the drive information failed";

const LIST_MODE_TEXTS kModeTexts[] = {
    {SSD_NO_LIST_SUBFLAG, kListSuccess, kListFailure},
    {SSD_DRIVE_FLAG, "Listing the detailed drive information is retrieved successfully",
     "Listing the detailed drive information failed"},
    {SSD_PCIE_FLAG, "PCIe information is retrieved successfully", "Getting the PCIe information failed"},
    {SSD_FIRMWARE_SLOT_FLAG, "Firmware slot information retrieved successfully",
     "Getting the firmware slot information is failed"},
    {SSD_JSON_FILE_FLAG, kJsonFileSuccess, kJsonFailure},
    {SSD_JSON_CONSOLE_FLAG, kJsonConsoleSuccess, kJsonFailure},
    {SSD_JSON_FILE_AND_CONSOLE_FLAG, kJsonFileSuccess, kJsonFailure},
    {SSD_DRIVE_JSON_FILE_FLAG, kJsonFileSuccess, kJsonFailure},
    {SSD_DRIVE_JSON_CONSOLE_FLAG, kJsonConsoleSuccess, kJsonFailure},
    {SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG, kJsonFileSuccess, kJsonFailure},
    {SSD_DRIVE_TEMPRATURE_FLAG, kListSuccess, kListFailure},
    {SSD_DRIVE_HMB_FLAG, "HMB information retrieved successfully", "Getting the HMB information is failed"},
    {SSD_DRIVE_UART_FLAG, "UART/Serial port information retrieved successfully",
     "Getting the UART/Serial port information is failed"},
    {SSD_GET_FEATURE_FLAG, kListSuccess, kListFailure},
};

const LIST_MODE_TEXTS& FindModeTexts(LISTSUBOPTIONSFLAG eMode) {
  for (const LIST_MODE_TEXTS& row : kModeTexts) {
    if (row.eMode == eMode) return row;
  }
  return kModeTexts[0];
}

// The modes that print the drives as JSON on the console.
bool IsConsoleJsonMode(LISTSUBOPTIONSFLAG eMode) {
  return eMode == SSD_JSON_CONSOLE_FLAG || eMode == SSD_JSON_FILE_AND_CONSOLE_FLAG ||
         eMode == SSD_DRIVE_JSON_CONSOLE_FLAG || eMode == SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG;
}

bool IsJsonFileOnlyMode(LISTSUBOPTIONSFLAG eMode) {
  return eMode == SSD_JSON_FILE_FLAG || eMode == SSD_DRIVE_JSON_FILE_FLAG;
}

// One listing run.
typedef struct _LIST_RUN {
  LISTSUBOPTIONSFLAG eMode;
  int nTotalCount;
  char* strJsonFileName;
  unsigned char ucFeatureId;
  const LIST_MODE_TEXTS* pTexts;
  QPX_STATUS Status;           // the latest failure; a drive shown later does not clear it
  int nNumBusyDrive;
  int nNumOtherFailures;
  bool bJSONConsoleOpen;
} LIST_RUN;

// Counts a drive that could not be shown, whose message has been printed.
void CountFailure(LIST_RUN* pRun, QPX_STATUS eStatus) {
  ++pRun->nNumOtherFailures;
  pRun->Status = eStatus;
}

void Report(const LIST_RUN& run, int nStatus, const DRIVE_INFO* pDrive) {
  PrintErrorMessageCommon(nStatus, pDrive->strDriveId, run.pTexts->strFailure, gbIsSuppressSet, gfp);
}

// A drive that the PCIe and firmware-slot listings leave out without a word:
// they concern NVMe drives only.
bool IsPassedOver(const LIST_RUN& run, const DRIVE_INFO* pDrive) {
  return (run.eMode == SSD_PCIE_FLAG && pDrive->eDriveType == SATA) ||
         (run.eMode == SSD_FIRMWARE_SLOT_FLAG && pDrive->eDriveType != NVME);
}

void PrintJsonError(const std::string& strObject) { PrintErrorMessageJSON(strObject.c_str()); }

void ReportBusyDrive(LIST_RUN* pRun, const DRIVE_INFO* pDrive) {
  const std::string strName(pDrive->strDriveId, strnlen(pDrive->strDriveId, sizeof(pDrive->strDriveId)));
  if (IsConsoleJsonMode(pRun->eMode)) {
    PrintJsonError("{\n    \"Error\": \"Drive " + JsonEscapedText(strName.c_str()) +
                   " is busy with another operation, unable to retrieve data\"\n}");
  } else {
    const std::string strText =
        "\nDrive " + strName + " is busy with another operation, unable to retrieve data\n";
    DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
    Report(*pRun, QPX_STATUS_DRIVE_IS_BUSY, pDrive);
  }
  ++pRun->nNumBusyDrive;
  pRun->Status = QPX_STATUS_DRIVE_IS_BUSY;
}

// The JSON listing of one drive; its failure is reported here.
QPX_STATUS ShowDriveAsJson(LIST_RUN* pRun, int nPosition, PDRIVE_INFO pDrive) {
  const LISTSUBOPTIONSFLAG eMode = pRun->eMode;
  if (IsJsonFileOnlyMode(eMode)) {
    const LISTSUBOPTIONSFLAG ePrinterMode = eMode == SSD_DRIVE_JSON_FILE_FLAG ? SSD_DRIVE_JSON_FILE_FLAG
                                                                             : SSD_JSON_FILE_FLAG;
    const QPX_STATUS eStatus = DisplayQPXListJSONDriveDetails(pDrive, pRun->strJsonFileName, nPosition,
                                                              pRun->nTotalCount, ePrinterMode);
    if (eStatus != QPX_STATUS_SUCCESS) {
      Report(*pRun, eStatus, pDrive);
    } else {
      gbIsFirstListDrive = false;
    }
    return eStatus;
  }
  const bool bDetailed =
      eMode == SSD_DRIVE_JSON_CONSOLE_FLAG || eMode == SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG;
  const QPX_STATUS eStatus =
      DisplayQPXListJSONDriveDetails(pDrive, pRun->strJsonFileName, nPosition, pRun->nTotalCount,
                                     bDetailed ? SSD_DRIVE_JSON_CONSOLE_FLAG : SSD_JSON_CONSOLE_FLAG);
  pRun->bJSONConsoleOpen = true;
  if (eStatus != QPX_STATUS_SUCCESS) {
    const std::string strName(pDrive->strDriveId, strnlen(pDrive->strDriveId, sizeof(pDrive->strDriveId)));
    PrintJsonError("{\n    \"Drive Name\": \"" + JsonEscapedText(strName.c_str()) +
                   "\",\n    \"Error\": \"Listing the drive information failed\"\n}");
  }
  return eStatus;
}

// The feature display prints its own block for these two statuses only.
bool FeatureDisplayReports(QPX_STATUS eStatus) {
  return eStatus == QPX_STATUS_INVALID_PARAMETER || eStatus == QPX_STATUS_NVME_ERROR_INVALID_FIELD;
}

// The printer of the listing mode for one drive that can be shown. 0, or
// the status of a failure whose message has been printed.
QPX_STATUS ShowDrive(LIST_RUN* pRun, int nPosition, PDRIVE_INFO pDrive,
                     PFIRMWARE_SLOT_INFO_LOG pFirmwareSlotLog) {
  const bool bIsNvme = pDrive->eDriveType == NVME;
  switch (pRun->eMode) {
    case SSD_NO_LIST_SUBFLAG:
      DisplayDriveInfo(pDrive, nullptr, SSD_NO_LIST_SUBFLAG);
      DisplaySmartInfo(pDrive, nullptr, SSD_NO_LIST_SUBFLAG);
      return QPX_STATUS_SUCCESS;
    case SSD_DRIVE_FLAG:
      return ListDriveDetails(pDrive, pRun->pTexts->strFailure);
    case SSD_PCIE_FLAG:
      if (bIsNvme && pDrive->eModel != R7) DisplayListPCIeInfo(pDrive, SSD_PCIE_FLAG, nullptr);
      return QPX_STATUS_SUCCESS;
    case SSD_FIRMWARE_SLOT_FLAG:
      if (bIsNvme) DisplayFirmwareSlotInfoLog(pDrive, pFirmwareSlotLog);
      return QPX_STATUS_SUCCESS;
    case SSD_JSON_FILE_FLAG: case SSD_JSON_CONSOLE_FLAG: case SSD_JSON_FILE_AND_CONSOLE_FLAG:
    case SSD_DRIVE_JSON_FILE_FLAG: case SSD_DRIVE_JSON_CONSOLE_FLAG:
    case SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG:
      return ShowDriveAsJson(pRun, nPosition, pDrive);
    case SSD_DRIVE_HMB_FLAG:
      if (bIsNvme) DisplayHMBInfo(pDrive);
      return QPX_STATUS_SUCCESS;
    case SSD_GET_FEATURE_FLAG: {
      if (!bIsNvme) return QPX_STATUS_SUCCESS;
      const QPX_STATUS eStatus = DisplayNvmeGetFeatureData(pDrive, pRun->ucFeatureId);
      if (eStatus != QPX_STATUS_SUCCESS && !FeatureDisplayReports(eStatus)) Report(*pRun, eStatus, pDrive);
      return eStatus;
    }
    default:  // the temperature and serial-port modes list nothing per drive
      return QPX_STATUS_SUCCESS;
  }
}

bool IsDriverFailure(QPX_STATUS eStatus) {
  return eStatus == QPX_STATUS_DRIVER_DISABLED || eStatus == QPX_STATUS_DRIVER_NOT_FOUND;
}

void ListOneDrive(LIST_RUN* pRun, int nPosition, PDRIVE_INFO pDrive, QPX_STATUS eStoredStatus) {
  const bool bIsNvme = pDrive->eDriveType == NVME;
  // An NVMe drive without its driver: the frame has reported it.
  if (bIsNvme && IsDriverFailure(eStoredStatus)) {
    CountFailure(pRun, eStoredStatus);
    return;
  }
  FIRMWARE_SLOT_INFO_LOG sFirmwareSlotLog = {};
  QPX_STATUS eStatus = eStoredStatus;
  if (bIsNvme && pRun->eMode == SSD_FIRMWARE_SLOT_FLAG && eStatus == QPX_STATUS_SUCCESS) {
    eStatus = static_cast<QPX_STATUS>(NVMEGetLogPage(pDrive, NVME_LOG_FIRMWARE_SLOT,
                                                     reinterpret_cast<unsigned char*>(&sFirmwareSlotLog),
                                                     sizeof(sFirmwareSlotLog), 0, 0));
  }
  if (eStatus != QPX_STATUS_SUCCESS && eStatus != QPX_STATUS_DRIVE_IS_BUSY &&
      eStatus != QPX_STATUS_DRIVE_NOT_VALID) {
    if (IsPassedOver(*pRun, pDrive)) return;
    if (IsConsoleJsonMode(pRun->eMode)) {
      PrintJsonError(std::string("{\n    \"Error\": \"") + pRun->pTexts->strFailure + "\"\n}");
    } else {
      Report(*pRun, eStatus, pDrive);
    }
    CountFailure(pRun, eStatus);
    return;
  }
  if (pDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY) {
    if (IsPassedOver(*pRun, pDrive)) return;
    ReportBusyDrive(pRun, pDrive);
    return;
  }
  eStatus = ShowDrive(pRun, nPosition, pDrive, &sFirmwareSlotLog);
  if (eStatus != QPX_STATUS_SUCCESS) CountFailure(pRun, eStatus);
}

// What discovery could not list: the host listings that failed and the
// drives beyond the table's rows. Each is said and counts as a drive that
// could not be shown; the final status block follows.
typedef struct _DISCOVERY_GAP {
  unsigned int uiFault;
  const char* strText;
} DISCOVERY_GAP;

const DISCOVERY_GAP kDiscoveryGaps[] = {
    {DISCOVERY_FAULT_DEVICE_LIST,
     "The host's storage device list (esxcli storage core device list) failed: SATA and SAS drives are not listed"},
    {DISCOVERY_FAULT_PCI_LIST, "The host's PCI device list (lspci -n) failed: NVMe drives are not listed"},
};

// True when something was left out.
bool ReportDiscoveryGaps(LIST_RUN* pRun, const ALL_DRIVE_INFO* pTable) {
  const bool bJson = IsConsoleJsonMode(pRun->eMode);
  bool bLeftOut = false;
  for (const DISCOVERY_GAP& gap : kDiscoveryGaps) {
    if (!(pTable->uiDiscoveryFaults & gap.uiFault)) continue;
    if (bJson) {
      PrintJsonError(std::string("{\n    \"Error\": \"") + JsonEscapedText(gap.strText) + "\"\n}");
    } else {
      DisplayResultCommon((std::string("\n") + gap.strText + "\n").c_str(), gbIsSuppressSet, gfp);
    }
    CountFailure(pRun, QPX_STATUS_DEVICE_ERROR);
    bLeftOut = true;
  }
  if (SayDrivesLeftOut(bJson)) {
    CountFailure(pRun, QPX_STATUS_INSUFFICIENT_BUFFER);
    bLeftOut = true;
  }
  return bLeftOut;
}

// The JSON file cannot be made: said once, and the listing ends with that
// status before any drive is listed.
QPX_STATUS RefuseJsonFile(const LIST_RUN& run, QPX_STATUS eStatus, std::string strFailure, const char* strDriveName) {
  if (IsConsoleJsonMode(run.eMode)) {
    if (!strFailure.empty() && strFailure.back() == '\n') strFailure.pop_back();
    PrintJsonError("{\n    \"Error\": \"" + JsonEscapedText(strFailure.c_str()) + "\"\n}");
  } else {
    DisplayResultCommon(strFailure.c_str(), gbIsSuppressSet, gfp);
    PrintErrorMessageCommon(eStatus, strDriveName, run.pTexts->strFailure, gbIsSuppressSet, gfp);
  }
  return eStatus;
}

// The final status: 33 with a busy drive, 153 with two or more drives that
// could not be shown.
void SettleStatus(LIST_RUN* pRun) {
  if (pRun->nNumBusyDrive > 0) pRun->Status = QPX_STATUS_DRIVE_IS_BUSY;
  if (pRun->nNumBusyDrive + pRun->nNumOtherFailures >= 2) {
    pRun->Status = static_cast<QPX_STATUS>(kStatusUnableToGetAllDrives);
  }
}

// The status member; it follows the drive array when the console holds one.
void PrintJsonStatusMember(const LIST_RUN& run, bool bAfterDrives) {
  const char* strText = run.Status == kStatusUnableToGetAllDrives
                            ? "Unable to get all drives info data."
                            : QPXGetErrorString(run.Status);
  const std::string strMember = std::string(bAfterDrives ? ",\n" : "") + "    \"qpxcliStatus\":\"" +
                                (strText == nullptr ? std::string("NA") : JsonEscapedText(strText)) + "\"\n";
  PrintJSONConsoleValues(strMember.c_str());
}

bool IsJsonMode(LISTSUBOPTIONSFLAG eMode) { return IsConsoleJsonMode(eMode) || IsJsonFileOnlyMode(eMode); }

}  // namespace

QPX_STATUS DisplayListOption(LISTSUBOPTIONSFLAG eListSubFlag, int nTotalCount, char* strJsonFileName,
                             unsigned char ucFeatureId) {
  const bool bOneDriveRun = gcDriveName[0] != '\0';
  if (bOneDriveRun) nTotalCount = 1;
  LIST_RUN run = {eListSubFlag, nTotalCount, strJsonFileName, ucFeatureId, &FindModeTexts(eListSubFlag),
                  QPX_STATUS_SUCCESS, 0, 0, false};

  const char* strDriveName = bOneDriveRun && gpQuveraDrive != nullptr ? gpQuveraDrive->strDriveId : "";
  // The JSON file is written anew: a file of that name from before is removed.
  if (IsJsonMode(eListSubFlag)) {
    std::string strFailure;
    const QPX_STATUS eStatus = BeginQPXListJSON(strJsonFileName, &strFailure);
    if (eStatus != QPX_STATUS_SUCCESS) return RefuseJsonFile(run, eStatus, strFailure, strDriveName);
  }
  for (int i = 0; i < nTotalCount; ++i) {
    if (bOneDriveRun) {
      if (gpQuveraDrive == nullptr) break;
      ListOneDrive(&run, i, gpQuveraDrive, QPX_STATUS_SUCCESS);
    } else {
      if (gpAllQuveraDrives == nullptr || i >= MAX_DRIVES) break;
      ListOneDrive(&run, i, &gpAllQuveraDrives->aDriveInfo[i], gpAllQuveraDrives->aDriveStatus[i]);
    }
  }

  const bool bLeftOut = !bOneDriveRun && gpAllQuveraDrives != nullptr && ReportDiscoveryGaps(&run, gpAllQuveraDrives);

  const bool bConsoleJson = IsConsoleJsonMode(eListSubFlag);
  // With one drive its own report stands: no second block.
  if (bLeftOut || !(run.Status != QPX_STATUS_SUCCESS && nTotalCount == 1)) {
    SettleStatus(&run);
    if (!bConsoleJson) {
      PrintErrorMessageCommon(run.Status, strDriveName,
                              run.Status == QPX_STATUS_SUCCESS ? run.pTexts->strSuccess
                                                               : run.pTexts->strFailure,
                              gbIsSuppressSet, gfp);
    }
  }
  const bool bAfterDrives = IsJsonMode(eListSubFlag) && EndQPXListJSON(strJsonFileName);
  if (bConsoleJson && run.bJSONConsoleOpen) {
    // The output file's errors go between the drives and the status member.
    WriteKeptJsonErrors(bAfterDrives ? ",\n" : "", bAfterDrives ? "" : ",\n");
    PrintJsonStatusMember(run, bAfterDrives);
  }
  return run.Status;
}
