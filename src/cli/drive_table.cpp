/*
 * Fills the run's global drive table, either by enumerating the host or by reading the one named
 * drive, and reports what went wrong on the way. BuildDriveTable allocates the table and hands it
 * to one of two builders, which store it in gpAllQuveraDrives before reading drives, so
 * FreeDriveTable must release it after failures too. MarkPanicDumpDrives and the two functions for
 * left-out drives work on that global table afterwards. SayDrivesLeftOut and SettleDrivesLeftOut
 * share a flag so that the shortfall is printed once per table.
 */
#include "cli/drive_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/log.h"
#include "base/printer.h"
#include "cli/json_printers.h"
#include "cli/run_globals.h"
#include "cli/update_failure_json.h"
#include "cmdset/nvme_log_page.h"
#include "drive/drive_enumeration.h"
#include "record/drive_info.h"
#include "transport/read_memo.h"

namespace {

// A zeroed drive table that frees itself unless it is handed over.
struct TableDeleter {
  // The table comes from calloc, so it has to go back through free; the default deleter of
  // unique_ptr would use delete.
  void operator()(ALL_DRIVE_INFO* pTable) const { free(pTable); }
};
typedef std::unique_ptr<ALL_DRIVE_INFO, TableDeleter> DRIVE_TABLE_PTR;

// Zeroing matters: a fresh table counts no drives, and its record texts start out empty. The
// pointer is null when memory runs out, so callers test it before use.
DRIVE_TABLE_PTR AllocateTable() {
  return DRIVE_TABLE_PTR(static_cast<ALL_DRIVE_INFO*>(calloc(1, sizeof(ALL_DRIVE_INFO))));
}

// Set once the drives the table left out have been reported.
bool gbDrivesLeftOutSaid = false;

// Loops over the table take their bound from here and not from nDriveCount itself, because
// aDriveInfo has room for MAX_DRIVES rows. A negative count gives 0 and one above the limit gives
// MAX_DRIVES.
int RowCount(const ALL_DRIVE_INFO* pTable) {
  if (pTable->nDriveCount < 0) return 0;
  return pTable->nDriveCount < MAX_DRIVES ? pTable->nDriveCount : MAX_DRIVES;
}

// A failure: the JSON error text in JSON mode, else the status block.
QPX_STATUS ReportFailure(const COMMONVARIABLES* pRecord, int nStatus, const char* strDevice,
                         const char* strJson, const char* strText) {
  // The package update's JSON output is its one result document.
  if (pRecord->bIsJSONConsoleSet && pRecord->eMainFlag == SSD_CLIENT_UPDATE_FLAG) {
    // The update's result document is made from the status and strText; strJson is left unused on
    // this path.
    UpdateFirmwareFailureResultInJSON(nullptr, nullptr, nStatus, strText, gfp);
  } else if (pRecord->bIsJSONConsoleSet) {
    PrintErrorMessageJSON(strJson);
  } else {
    PrintErrorMessageCommon(nStatus, strDevice, strText, gbIsSuppressSet, gfp);
  }
  // Handing the status back lets callers report and leave in a single return statement.
  return static_cast<QPX_STATUS>(nStatus);
}

// Flags are set here and not cleared, so a table with both SATA and NVMe rows raises the flags of
// both.
void MarkDriveType(const DRIVE_INFO& drive) {
  switch (drive.eDriveType) {
    case SATA: gbIsH8XXDrive = true; break;
    case SAS: gbIsSASDrive = true; break;
    case NVME:
      gbIsNVMEDrive = true;
      if (drive.eModel != R7) gbIsPcieNVMe = true;  // R7 sits behind a USB bridge
      break;
    default: break;
  }
}

// The texts of the two NVMe driver failures that enumeration stores beside a drive.
typedef struct _DRIVER_FAILURE {
  QPX_STATUS eStatus;
  const char* strJsonMember;  // "%d" takes the failure number
  const char* strText;
} DRIVER_FAILURE;

// ReportDriverFailures uses the member text as a snprintf format with a single int and a 128-byte
// buffer. A new row must keep exactly one "%d" and stay within that size.
const DRIVER_FAILURE kDriverFailures[] = {
    {QPX_STATUS_DRIVER_DISABLED, "\n    \"Error_%d\": \"Driver in disabled state for NVME device\"",
     "Driver is in disabled state for NVMe device"},
    {QPX_STATUS_DRIVER_NOT_FOUND, "\n    \"Error_%d\":\"Unable to find the driver for NVME Device\"",
     "Unable to find the driver for NVMe device"},
};

const DRIVER_FAILURE* FindDriverFailure(int nStatus) {
  for (const DRIVER_FAILURE& failure : kDriverFailures) {
    if (failure.eStatus == nStatus) return &failure;
  }
  return nullptr;
}

QPX_STATUS BuildTableOfAllDrives(PCOMMONVARIABLES pRecord, DRIVE_TABLE_PTR pTable) {
  ALL_DRIVE_INFO* pAll = pTable.get();
  // Ownership passes to the global before the enumeration, so the table outlives this function
  // even when a step below fails. pAll remains as a plain pointer for the work here.
  gpAllQuveraDrives = pTable.release();
  const QPX_STATUS eStatus = QPXGetAllDriveInfo(pAll, pRecord->eListDriveType, true);
  if (eStatus != QPX_STATUS_SUCCESS) {
    return ReportFailure(pRecord, eStatus, nullptr,
                         "{\n    \"Error\": \"Unable to get all drive info data\"\n}",
                         "Unable to get all drives info data.\n");
  }
  // Comes before the flags, the row count and gpQuveraDrive are set, so a listing that cannot go
  // on without the driver leaves them untouched.
  const QPX_STATUS eDriverStatus = ReportDriverFailures(pRecord, pAll);
  if (eDriverStatus != QPX_STATUS_SUCCESS) return eDriverStatus;

  const int nRows = RowCount(pAll);
  for (int i = 0; i < nRows; ++i) MarkDriveType(pAll->aDriveInfo[i]);
  pRecord->nDriveIndex = nRows;
  gpQuveraDrive = &pAll->aDriveInfo[0];
  return QPX_STATUS_SUCCESS;
}

// True when the name begins with the host device of one of the NVMe
// namespaces: it denotes a namespace or a partition, not a drive.
bool NamesNamespaceDevice(const char* strName, const ALL_DRIVE_INFO* pNvmeTable) {
  const int nRows = RowCount(pNvmeTable);
  for (int i = 0; i < nRows; ++i) {
    const DRIVE_INFO& drive = pNvmeTable->aDriveInfo[i];
    if (drive.eDriveType != NVME) continue;
    const NVME_DRIVE_INFO& nvme = drive.NVMEDriveInfo;
    // The loop is bounded by the array size as well as by the count the drive record holds, so a
    // larger count cannot lead past aNamespaces.
    for (int n = 0; n < nvme.ucNumNamespaces && n < MAX_NVME_NAMESPACES; ++n) {
      const char* strDevice = nvme.aNamespaces[n].strOSDevice;
      // strnlen stops at the field's end should the name fill it without an ending zero. Empty
      // names must be skipped, since a comparison over zero characters matches everything. A
      // stored "/dev/nvme0n1" matches both itself and "/dev/nvme0n1p2", but not "/dev/nvme0".
      const size_t nLength = strnlen(strDevice, sizeof(nvme.aNamespaces[n].strOSDevice));
      if (nLength != 0 && strncmp(strName, strDevice, nLength) == 0) return true;
    }
  }
  return false;
}

// Enumerates the NVMe drives into a table of its own, which is freed on return and leaves the
// global one alone. The name to test is read from gpQuveraDrive, so that record must be filled in
// first.
QPX_STATUS RefuseNamespaceNames(const COMMONVARIABLES* pRecord) {
  DRIVE_TABLE_PTR pNvmeTable = AllocateTable();
  if (!pNvmeTable) {
    return ReportFailure(pRecord, QPX_STATUS_MALLOC_FAILED, nullptr,
                         "{\n    \"Error\": \"Memory Allocation Failed\"\n}",
                         "Memory Allocation failed");
  }
  const QPX_STATUS eStatus = QPXGetAllDriveInfo(pNvmeTable.get(), NVME, true);
  // Without NVMe drives there is no namespace the name could denote, so this status lets the run
  // go on.
  if (eStatus == QPX_STATUS_NO_DRIVES_PRESENT) return QPX_STATUS_SUCCESS;
  if (eStatus != QPX_STATUS_SUCCESS) {
    return ReportFailure(pRecord, eStatus, gpQuveraDrive->strDriveId,
                         "    \"Error\": \"Unable to get drive info data\"",
                         "\nUnable to get drive info data.\n");
  }
  if (NamesNamespaceDevice(gpQuveraDrive->strDriveId, pNvmeTable.get())) {
    return ReportFailure(
        pRecord, QPX_STATUS_COMMAND_NOT_SUPPORTED, gpQuveraDrive->strDriveId,
        "{\n    \"Error\": \"Command not supported for namespace/partition on NVME Drives\"\n}",
        "\nCommand not supported for namespaces/partitions on NVMe devices.\n");
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS BuildTableOfOneDrive(PCOMMONVARIABLES pRecord, DRIVE_TABLE_PTR pTable,
                                bool bSkipNamespaceCheck) {
  ALL_DRIVE_INFO* pOne = pTable.get();
  gpAllQuveraDrives = pTable.release();
  pOne->nDriveCount = 1;
  gpQuveraDrive = &pOne->aDriveInfo[0];
  // A -n name may be longer than a drive record holds: refused, never cut
  // to the name of another device.
  if (strlen(pRecord->cAllDriveName) >= sizeof(gpQuveraDrive->strDriveId)) {
    return ReportFailure(pRecord, QPX_STATUS_INVALID_PARAMETER, nullptr,
                         "{\n    \"Error\": \"Device name is too long\"\n}",
                         "\nThe device name is too long: at most 255 characters are allowed.\n");
  }
  // QPXGetDriveInfo is given nothing but the record, so the name and type must be in it before
  // that call. The extra byte copied is the ending zero.
  memcpy(gpQuveraDrive->strDriveId, pRecord->cAllDriveName, strlen(pRecord->cAllDriveName) + 1);
  gpQuveraDrive->eDriveType = pRecord->cAllDriveType;

  // The namespace check fills every NVMe drive, the named one among them:
  // what it read serves the named drive's own fill.
  const READ_MEMO_SCOPE reads;
  if (!bSkipNamespaceCheck) {
    const QPX_STATUS eStatus = RefuseNamespaceNames(pRecord);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }

  QPX_STATUS eStatus = QPXGetDriveInfo(gpQuveraDrive);
  // A busy SATA drive can be read with success and show its state only in the record. Turning that
  // into a failure status sends it down the same path as a read that answers busy.
  if (eStatus == QPX_STATUS_SUCCESS && gpQuveraDrive->eDriveType == SATA &&
      gpQuveraDrive->eDriveStatus == DRIVE_STATUS_IS_BUSY) {
    eStatus = QPX_STATUS_DRIVE_IS_BUSY;
  }
  // The console gets this line in addition to the status block that follows. JSON mode skips it,
  // so that only the error text is printed.
  if (eStatus == QPX_STATUS_DRIVE_IS_BUSY && !pRecord->bIsJSONConsoleSet) {
    const std::string strBusy = std::string("\nDrive ") + gpQuveraDrive->strDriveId +
                                " is busy with another operation, unable to retrieve data\n";
    DisplayResultCommon(strBusy.c_str(), gbIsSuppressSet, gfp);
  }
  if (eStatus != QPX_STATUS_SUCCESS) {
    return ReportFailure(pRecord, eStatus, gpQuveraDrive->strDriveId,
                         "{\n    \"Error\": \"Unable to get drive info data\"\n}",
                         "\nUnable to get drive info data.\n");
  }
  MarkDriveType(*gpQuveraDrive);
  pRecord->nDriveIndex = 1;
  return QPX_STATUS_SUCCESS;
}

// NVMe models that keep a controller-initiated telemetry record.
bool KeepsPanicDump(DRIVE_MODEL eModel) {
  switch (eModel) {
    case P4L60PRO: case P4L60MAX: case P4L75PRO: case P4L75MAX: case P9H60PRO: case P9H60MAX:
      return true;
    default:
      return false;
  }
}

// Offsets of the last blocks of data areas 1, 2 and 3 in the header of the
// telemetry log (16-bit, little-endian).
constexpr int kTelemetryHeaderSize = 512;
constexpr int kDataAreaLastBlockOffsets[] = {8, 10, 12};

// "70 drives were found, only 64 are listed", or empty when every drive
// found has its row (a one-drive table counts no drives found).
std::string DrivesLeftOutText() {
  if (gpAllQuveraDrives == nullptr) return std::string();
  const int nRows = RowCount(gpAllQuveraDrives);
  // A one-drive table was zeroed and never enumerated, so nDrivesFound is 0 against one row and
  // the text stays empty.
  if (gpAllQuveraDrives->nDrivesFound <= nRows) return std::string();
  return std::to_string(gpAllQuveraDrives->nDrivesFound) + " drives were found, only " + std::to_string(nRows) +
         " are listed";
}

void PrintLeftOutJson(const std::string& strText) {
  PrintErrorMessageJSON(("{\n    \"Error\": \"" + strText + "\"\n}").c_str());
}

}  // namespace

bool SayDrivesLeftOut(bool bJson) {
  const std::string strText = DrivesLeftOutText();
  if (strText.empty()) return false;
  // The flag silences just the printing. Later calls still answer true, so a command can count the
  // shortfall as a failure each time it asks.
  if (!gbDrivesLeftOutSaid) {
    if (bJson) {
      PrintLeftOutJson(strText);
    } else {
      DisplayResultCommon(("\n" + strText + "\n").c_str(), gbIsSuppressSet, gfp);
    }
    gbDrivesLeftOutSaid = true;
  }
  return true;
}

QPX_STATUS SettleDrivesLeftOut(QPX_STATUS eStatus, bool bJson) {
  const std::string strText = DrivesLeftOutText();
  // Once SayDrivesLeftOut has spoken, the command has already had its chance to count the
  // shortfall, so its status passes through unchanged.
  if (strText.empty() || gbDrivesLeftOutSaid) return eStatus;
  gbDrivesLeftOutSaid = true;
  // A firmware update that asks for a restart counts as a success here, so its status too gives
  // way to QPX_STATUS_INSUFFICIENT_BUFFER when drives were left out.
  const bool bSucceeded = eStatus == QPX_STATUS_SUCCESS || eStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
  if (bJson) {
    PrintLeftOutJson(strText);
  } else if (bSucceeded) {
    PrintErrorMessageCommon(QPX_STATUS_INSUFFICIENT_BUFFER, nullptr, strText.c_str(), gbIsSuppressSet, gfp);
  } else {
    DisplayResultCommon(("\n" + strText + "\n").c_str(), gbIsSuppressSet, gfp);
  }
  return bSucceeded ? QPX_STATUS_INSUFFICIENT_BUFFER : eStatus;
}

// Goes over the rows twice: the first pass counts the failures so that the second knows which JSON
// member is the last. Console blocks are printed as they are met, while JSON members are gathered
// into one string.
QPX_STATUS ReportDriverFailures(const COMMONVARIABLES* pRecord, const ALL_DRIVE_INFO* pTable) {
  const int nRows = RowCount(pTable);
  int nFailures = 0;
  for (int i = 0; i < nRows; ++i) {
    if (FindDriverFailure(pTable->aDriveStatus[i]) != nullptr) ++nFailures;
  }
  std::string strJsonText;
  int nFailureNumber = 1;
  for (int i = 0; i < nRows; ++i) {
    const DRIVER_FAILURE* pFailure = FindDriverFailure(pTable->aDriveStatus[i]);
    if (pFailure == nullptr) continue;
    if (pRecord->bIsJSONConsoleSet) {
      char strMember[128];
      snprintf(strMember, sizeof(strMember), pFailure->strJsonMember, nFailureNumber);
      strJsonText += strMember;
      // The comma goes after every member but the last: with two failures, "Error_1" gets one and
      // "Error_2" does not.
      if (nFailures > 1 && nFailures > nFailureNumber) strJsonText += ",";
      strJsonText += "\n";
      ++nFailureNumber;
      gbIsListError = true;
    } else {
      PrintErrorMessageCommon(pFailure->eStatus, nullptr, pFailure->strText, gbIsSuppressSet, gfp);
    }
    if (pFailure->eStatus == QPX_STATUS_DRIVER_NOT_FOUND && pRecord->eMainFlag == SSD_LIST_FLAG &&
        (pRecord->eListSubFlag == SSD_PCIE_FLAG ||
         pRecord->eListSubFlag == SSD_FIRMWARE_SLOT_FLAG)) {
      return pFailure->eStatus;
    }
  }
  if (pRecord->bIsJSONConsoleSet && nFailures != 0) PrintErrorMessageJSON(strJsonText.c_str());
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS BuildDriveTable(PCOMMONVARIABLES pRecord, bool bSkipNamespaceCheck) {
  DRIVE_TABLE_PTR pTable = AllocateTable();
  if (!pTable) {
    return ReportFailure(pRecord, QPX_STATUS_MALLOC_FAILED, nullptr,
                         "{\n    \"Error\": \"Memory Allocation Failed\"\n}",
                         "Memory Allocation failed");
  }
  // Moving the pointer hands the table to the builder, so pTable is empty from here on and must
  // not be used again.
  if (pRecord->bIsDriveNameSet) {
    return BuildTableOfOneDrive(pRecord, std::move(pTable), bSkipNamespaceCheck);
  }
  return BuildTableOfAllDrives(pRecord, std::move(pTable));
}

// Reads the telemetry header of each fitting row and raises bIsPanicDumpExists, which
// GetDriveStatusText puts before any other state. It needs a built table and does nothing without
// one.
void MarkPanicDumpDrives() {
  if (gpAllQuveraDrives == nullptr) return;
  const int nRows = RowCount(gpAllQuveraDrives);
  for (int i = 0; i < nRows; ++i) {
    DRIVE_INFO* pDrive = &gpAllQuveraDrives->aDriveInfo[i];
    if (pDrive->eDriveType != NVME || !KeepsPanicDump(pDrive->eModel)) continue;
    unsigned char ucHeader[kTelemetryHeaderSize] = {};
    if (NVMEGetLogPage(pDrive, NVME_LOG_TELEMETRY_CONTROLLER, ucHeader, sizeof(ucHeader), 0, 0) !=
        QPX_STATUS_SUCCESS) {
      LogMessage("main", LOGLEVEL_ERROR, "Failed to get telemetry data header block!\n");
      continue;  // a header that could not be read holds no data
    }
    for (int nOffset : kDataAreaLastBlockOffsets) {
      // Both bytes are tested because either may be the nonzero one: a last block of 256 is stored
      // as 00 01. One filled data area is enough, and the flag is not lowered again here.
      if (ucHeader[nOffset] != 0 || ucHeader[nOffset + 1] != 0) pDrive->bIsPanicDumpExists = true;
    }
  }
}

// gpQuveraDrive points into the table, so it has to be cleared along with it. Resetting the flag
// lets the next table report its own left-out drives. A second call is harmless, as free accepts
// null.
void FreeDriveTable() {
  free(gpAllQuveraDrives);
  gpAllQuveraDrives = nullptr;
  gpQuveraDrive = nullptr;
  gbDrivesLeftOutSaid = false;
}
