/*
 * Shows the SMART attributes of one named drive or of the drives in the run's table, and folds the
 * results into one status and closing message. A drive passes the checks for support, table status
 * and busy state, then goes by its type to a SAS, NVMe or SATA display; an NVMe drive also gets
 * its vendor log, found by model in a table. The run status keeps failures only, while separate
 * counts tell whether the run had more than one. The drive records, gcDriveName and the JSON
 * object are globals that must be set up beforehand.
 */
#include "smart/smart_attribute_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/printer.h"
#include "cli/drive_detail_printer.h"
#include "cli/drive_table.h"
#include "cli/run_globals.h"
#include "cli/temperature_line.h"
#include "cmdset/nvme_log_page.h"
#include "record/drive_info.h"
#include "smart/nvme_smart_display.h"
#include "smart/nvme_vendor_smart.h"
#include "smart/sas_smart_display.h"
#include "smart/sata_smart_display.h"
#include "smart/smart_json_state.h"

namespace {

constexpr char kGettingFailed[] = "Getting the SMART attributes failed";
constexpr char kVerboseFailed[] = "Verbose SMART data command failed";
// Replaces the single statuses when more than one failure is counted in a run.
constexpr QPX_STATUS kManyDrivesFailed = static_cast<QPX_STATUS>(154);

// One signature for the vendor displays, whose record types differ, so that a table row can hold
// any of them.
typedef void (*VENDOR_DISPLAY)(PDRIVE_INFO, const uint8_t*, PCOMMONVARIABLES, int*);

// Copies the bytes into a properly aligned record; p must point to at least sizeof(RECORD) bytes,
// which ShowVendorLog ensures by its buffer size.
template <typename RECORD>
RECORD RecordOf(const uint8_t* p) {
  RECORD r;
  memcpy(&r, p, sizeof r);
  return r;
}

void ShowVormel(PDRIVE_INFO d, const uint8_t* p, PCOMMONVARIABLES c, int* n) {
  DisplayVormelExtendedSmart(d, RecordOf<NVME_VU_EXT_SMART_VORMEL_DATA>(p), c, n);
}
void ShowTosk(PDRIVE_INFO d, const uint8_t* p, PCOMMONVARIABLES c, int* n) {
  DisplayToskExtendedSmart(d, RecordOf<NVME_VU_EXT_SMART_TOSK>(p), c, n);
}
void ShowMirovelle(PDRIVE_INFO d, const uint8_t* p, PCOMMONVARIABLES c, int* n) {
  DisplayMIROVELLEExtendedSmart(d, *reinterpret_cast<const MIROVELLE_EXTENDED_SMART_LOG*>(p), c, n);
}
void ShowGaldo(PDRIVE_INFO d, const uint8_t* p, PCOMMONVARIABLES c, int* n) {
  DisplayGaldoExtendedSmart(d, RecordOf<GALDO_EXTENDED_SMART_LOG>(p), c, n);
}
void ShowSabruneV(PDRIVE_INFO d, const uint8_t* p, PCOMMONVARIABLES c, int* n) {
  DisplaySabruneVExtendedSmart(d, RecordOf<SABRUNEV_EXTENDED_SMART_LOG>(p), c, n);
}
void ShowPellwick2(PDRIVE_INFO d, const uint8_t* p, PCOMMONVARIABLES c, int* n) {
  PELLWICK2OMRA_EXTENDED_SMART r = RecordOf<PELLWICK2OMRA_EXTENDED_SMART>(p);
  DisplayPellwick2ExtendedSmart(d, &r, c, n);
}

// The vendor extended SMART log of an NVMe model: its log page, the bytes
// read, and the size of the record that receives them.
struct NVME_VENDOR_SMART_LOG {
  uint8_t ucLogId;
  int nTransferLength;
  size_t nRecordSize;
  bool bVerboseToo;        // also read with -V
  const char* strFailure;  // log line of a failed read (%s: the device), without the line feed
};

constexpr char kLogFailure[] = "Failed to get SMART Log data for %s";

struct VENDOR_LOG_ROW {
  std::vector<DRIVE_MODEL> aModels;
  NVME_VENDOR_SMART_LOG sLog;
  VENDOR_DISPLAY pfnDisplay;
};

const std::vector<VENDOR_LOG_ROW>& VendorLogs() {
  // Built on the first call and kept until the program ends, so the row pointers from FindRow stay
  // valid.
  static const std::vector<VENDOR_LOG_ROW> rows = {
      {{P4G10ECO, P4G10MAX}, {0xC4, 512, sizeof(NVME_VU_EXT_SMART_VORMEL_DATA), false, kLogFailure}, ShowVormel},
      {{P8M60MAX, P8M60PRO}, {0xCA, 512, sizeof(NVME_VU_EXT_SMART_TOSK), false, kLogFailure}, ShowTosk},
      {{P1X80, Y8, P1Z40, P1X80S, P1Z40V, P1Z60, Y2S, PRYLE, P2Q60, Y9},
       {0xD0, 512, sizeof(MIROVELLE_EXTENDED_SMART_LOG), true, kLogFailure},
       ShowMirovelle},
      {{P1U70IT}, {0xD0, 512, sizeof(GALDO_EXTENDED_SMART_LOG), true, kLogFailure}, ShowGaldo},
      {{P1W50, P1W50BGA}, {0xD0, 512, sizeof(SABRUNEV_EXTENDED_SMART_LOG), true, kLogFailure}, ShowSabruneV},
      {{Y3W2, P1X90},
       {0xD0, 256, sizeof(PELLWICK2OMRA_EXTENDED_SMART), true, "Failed to read Extended SMART log - Log ID D0!"},
       ShowPellwick2},
  };
  return rows;
}

// Null means no vendor log to show: the model has no row, or its row is not for verbose runs.
// P8M60MAX gives its row normally but null with bVerbose.
const VENDOR_LOG_ROW* FindRow(DRIVE_MODEL eModel, bool bVerbose) {
  for (const VENDOR_LOG_ROW& row : VendorLogs())
    for (DRIVE_MODEL m : row.aModels)
      if (m == eModel) return (bVerbose && !row.sLog.bVerboseToo) ? nullptr : &row;
  return nullptr;
}

// Reads and shows the model's vendor extended SMART log; the read's status.
int ShowVendorLog(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommon, bool bVerbose, int* pCounter) {
  const VENDOR_LOG_ROW* row = FindRow(pDrive->eModel, bVerbose);
  if (!row) return QPX_STATUS_SUCCESS;
  const NVME_VENDOR_SMART_LOG& log = row->sLog;
  // The record past the bytes read stays zero.
  std::vector<uint8_t> buffer(std::max(log.nRecordSize, static_cast<size_t>(log.nTransferLength)), 0);
  // The buffer has the larger of the two sizes: the read needs nTransferLength bytes, the display
  // a whole record.
  const int status = NVMEGetLogPage(pDrive, log.ucLogId, buffer.data(), log.nTransferLength, 0, 0);
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage("DisplaySmartAttributeValues", LOGLEVEL_ERROR, log.strFailure, pDrive->strDriveId);
    return status;
  }
  row->pfnDisplay(pDrive, buffer.data(), pCommon, pCounter);
  return QPX_STATUS_SUCCESS;
}

void ShowSataDrive(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommon, bool bVerbose, int* pRunStatus) {
  if (pDrive->eModel != UNSUPPORTED_MODEL) {
    if (!bVerbose) {
      DisplayClientDriveSmartValues(pDrive, pCommon);
      return;
    }
    const QPX_STATUS status = DisplaySMARTAttributesVerbosely(pCommon, pDrive);
    if (status != QPX_STATUS_SUCCESS) *pRunStatus = status;
    return;
  }
  // For an unknown model JSON output goes first, so a verbose run with JSON fills the JSON object
  // and prints no table.
  if (pCommon->bIsJsonFileSet || pCommon->bIsJSONConsoleSet) {
    ParseNonClientDriveJsonSmartValues(pDrive, gpSmartJsonObject);
  } else if (!bVerbose) {
    DisplayNonClientDriveSmartValues(pDrive, pCommon);
  } else {
    char line[1000];
    snprintf(line, sizeof line, "\n%-12s : %5s\n\n", "Device Name", pDrive->strDriveId);
    DisplayResultCommon(line, gbIsSuppressSet, gfp);
    snprintf(line, sizeof line, " %-4s %-30s %-5s %-5s %-5s %-15s %-3s\n\n", "ID", "DESCRIPTION", "FLAG", "VALUE",
             "WORST", "RAW_DATA", "Threshold");
    DisplayResultCommon(line, gbIsSuppressSet, gfp);
    ParseClientDriveSMARTValuesVerbosely(pDrive);
  }
}

}  // namespace

QPX_STATUS DisplaySmartAttributeValues(PCOMMONVARIABLES pCommon) {
  const bool bVerbose = pCommon->bIsSMARTVerbositySet;
  const bool bNamed = gcDriveName[0] != '\0';
  // Only failures are recorded: a later success never hides an earlier
  // failure of the run.
  int runStatus = QPX_STATUS_SUCCESS;
  // One nNVMEAttrID is handed to both the standard and the vendor NVMe displays and is not reset
  // here between drives.
  int nNumOtherFailures = 0, nNumBusyDrive = 0, nNVMEAttrID = 0;
  auto record = [&](int status) {
    if (status != QPX_STATUS_SUCCESS) runStatus = status;
  };
  for (int nIndex = 0; nIndex < pCommon->nDriveIndex; ++nIndex) {
    // A named drive comes from gpQuveraDrive whatever the index, and its table status counts as
    // success.
    PDRIVE_INFO pDrive = bNamed ? gpQuveraDrive : &gpAllQuveraDrives->aDriveInfo[nIndex];
    const int tableStatus = bNamed ? QPX_STATUS_SUCCESS : gpAllQuveraDrives->aDriveStatus[nIndex];
    if (!pDrive) break;
    if (pDrive->eDriveType == SAS && pDrive->eModel == UNSUPPORTED_MODEL) {
      // In a run over the table such a drive is passed over without counting as a failure; a named
      // one ends the command.
      if (!bNamed) continue;
      DisplayResultCommon("This command is not supported for the drive\n", gbIsSuppressSet, gfp);
      return QPX_STATUS_COMMAND_NOT_SUPPORTED;
    }
    // A busy table status passes through, as the drive's own eDriveStatus decides on busy below.
    if (tableStatus != QPX_STATUS_SUCCESS && tableStatus != QPX_STATUS_DRIVE_IS_BUSY) {
      PrintErrorMessageCommon(tableStatus, pDrive->strDriveId, kGettingFailed, gbIsSuppressSet, gfp);
      ++nNumOtherFailures;
      record(tableStatus);
      continue;
    }
    if (pDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY) {
      char line[1000];
      snprintf(line, sizeof line, "\nDrive %s is busy with another operation, unable to retrieve data\n",
               pDrive->strDriveId);
      DisplayResultCommon(line, gbIsSuppressSet, gfp);
      PrintErrorMessageCommon(QPX_STATUS_DRIVE_IS_BUSY, pDrive->strDriveId, kGettingFailed, gbIsSuppressSet, gfp);
      ++nNumBusyDrive;
      record(QPX_STATUS_DRIVE_IS_BUSY);
      continue;
    }
    if (pCommon->bIsSMARTAndListInfoSet) {
      DisplayDriveInfo(pDrive, nullptr, SSD_NO_LIST_SUBFLAG);
      DisplaySmartInfo(pDrive, nullptr, SSD_NO_LIST_SUBFLAG);
    }
    switch (pDrive->eDriveType) {
      case SAS:
        // A DASK2 has drive type SAS but is shown as NVMe, without the vendor log step.
        if (pDrive->eModel == DASK2)
          DisplayNVMESmartValues(pDrive, pCommon, &nNVMEAttrID, bVerbose);
        else
          DisplaySASDriveSmartValues(pDrive, pCommon);
        break;
      case NVME:
        DisplayNVMESmartValues(pDrive, pCommon, &nNVMEAttrID, bVerbose);
        record(ShowVendorLog(pDrive, pCommon, bVerbose, &nNVMEAttrID));
        break;
      case SATA:
        ShowSataDrive(pDrive, pCommon, bVerbose, &runStatus);
        break;
      default:
        DisplayClientDriveSmartValues(pDrive, pCommon);
        break;
    }
  }
  // Recorded again so that busy outranks a status set later: a busy first drive followed by a
  // failed vendor log read ends as busy.
  if (nNumBusyDrive > 0) record(QPX_STATUS_DRIVE_IS_BUSY);
  // However many drives were left out, they add one failure, so a single busy drive besides makes
  // two.
  if (SayDrivesLeftOut(pCommon->bIsJSONConsoleSet)) {
    ++nNumOtherFailures;
    record(QPX_STATUS_INSUFFICIENT_BUFFER);
  }
  const char* strMessage = nullptr;
  // One busy drive and one with a failed table status make 2, so the run returns 154; a lone
  // failure keeps its own status.
  if (nNumOtherFailures + nNumBusyDrive > 1) {
    runStatus = kManyDrivesFailed;
    strMessage = bVerbose ? kVerboseFailed : kGettingFailed;
  } else if (bVerbose) {
    // Verbose is tested before JSON, so a verbose JSON run still ends with a status block.
    strMessage = runStatus == QPX_STATUS_SUCCESS ? "Verbose SMART data is retrived successfully" : kVerboseFailed;
  } else if (runStatus != QPX_STATUS_SUCCESS) {
    // A failure is tested before the JSON cases, so it gets its status block even with JSON on the
    // console.
    strMessage = kGettingFailed;
  } else if (pCommon->bIsJsonFileSet) {
    strMessage = "Smart attributes in JSON format are retrieved and saved successfully in the specified json file";
  } else if (pCommon->bIsJSONConsoleSet) {
    return QPX_STATUS_SUCCESS;  // the JSON document ends the output
  } else {
    strMessage = "SMART attributes are retrieved successfully";
  }
  // The block carries a drive id only when a drive was named; a run over the table passes null.
  PrintErrorMessageCommon(runStatus, bNamed && gpQuveraDrive ? gpQuveraDrive->strDriveId : nullptr, strMessage,
                          gbIsSuppressSet, gfp);
  return static_cast<QPX_STATUS>(runStatus);
}
