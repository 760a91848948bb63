/*
 * Builds the table of the host's drives and checks or fills single records. QPXGetAllDriveInfo
 * runs the discovery steps through GetAllOSDriveInfo, sorts the rows, fills each by its type and
 * copies the result into the cache of its filter, from which later calls may be answered.
 * QPXGetDriveInfo instead probes one named device with DetermineDriveType and fills that record.
 * The caches are the state shared between calls, and no lock guards them here. The remaining
 * functions check a record or a name list, look for a USB path and count drives.
 */
#include "drive/drive_enumeration.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "drive/device_names.h"
#include "drive/drive_info_nvme.h"
#include "drive/drive_info_sas.h"
#include "drive/drive_info_sata.h"
#include "drive/drive_table_rows.h"
#include "drive/nvme_discovery.h"
#include "drive/raid_drives.h"
#include "drive/sata_sas_discovery.h"
#include "platform/platform.h"
#include "transport/device_handle.h"
#include "transport/read_memo.h"

namespace {

// The DRIVE_TYPE values are used directly as indexes below 4 into the caches and the step table,
// so a new type needs changes in both.
constexpr int kTypeFilters = 4;  // 0 all, SATA, SAS, NVMe
// Controller and device numbers are stored in 8 bits, so 255 is the highest that survives the
// cast.
constexpr unsigned int kMaxRaidNumber = 256;

// The cache of each type filter: null until its table has been filled once,
// then kept for the whole process.
PALL_DRIVE_INFO gapDriveCaches[kTypeFilters] = {};

// The discovery steps in their order, each with the filters it serves.
typedef QPX_STATUS (*DISCOVERY_STEP_FN)(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType);
typedef struct _DISCOVERY_STEP {
  DISCOVERY_STEP_FN pfnStep;
  bool abForFilter[kTypeFilters];
} DISCOVERY_STEP;

// The columns stand for the filters 0 to 3. The RAID step comes first, so its rows take their
// places in the table before those of the other steps.
const DISCOVERY_STEP kDiscoverySteps[] = {
    {GetAllMRAIDDriveInfo, {true, true, true, false}},
    {GetAllSataDriveInfo, {true, true, false, false}},
    {GetAllSASDriveInfo, {true, false, true, false}},
    {GetAllNVMEDriveInfo, {true, false, false, true}},
};

// Relies on eDriveType having been set by discovery or DetermineDriveType; a record without one of
// the three types is refused with no fill attempted.
QPX_STATUS FillDriveByType(PDRIVE_INFO pDrive) {
  switch (pDrive->eDriveType) {
    case SATA: return GetDriveInfoClient(pDrive);
    case SAS: return GetDriveInfoSAS(pDrive);
    case NVME: return GetDriveInfoNVME(pDrive);
    default: return QPX_STATUS_INVALID_PARAMETER;
  }
}

bool NameLess(const DRIVE_INFO& a, const DRIVE_INFO& b) {
  // The field size bounds the comparison, so a name that fills its field without a terminator is
  // not read past its end.
  return strncmp(a.strDriveId, b.strDriveId, sizeof a.strDriveId) < 0;
}

// Sorts the rows by device name (byte comparison), keeping equal names in
// discovery order; each row's fill status moves with it. The rows are moved
// along the cycles of the permutation, one record at a time.
void SortRowsByName(PALL_DRIVE_INFO pDriveInfo) {
  const int nRows = DriveRowCount(pDriveInfo);
  // After the sort, order[i] is the old index of the row that belongs at i. For the names c, a, b
  // it is {1, 2, 0}: row 0 is held, row 1 moves to 0, row 2 to 1, and the held row goes to 2.
  std::vector<int> order(static_cast<size_t>(nRows));
  for (int i = 0; i < nRows; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [pDriveInfo](int a, int b) {
    return NameLess(pDriveInfo->aDriveInfo[a], pDriveInfo->aDriveInfo[b]);
  });
  std::unique_ptr<DRIVE_INFO> pHeld(new DRIVE_INFO());
  std::vector<bool> placed(static_cast<size_t>(nRows), false);
  for (int nStart = 0; nStart < nRows; ++nStart) {
    // Rows already in position, or moved as part of an earlier cycle, are skipped; walking a cycle
    // twice would shuffle it again.
    if (placed[static_cast<size_t>(nStart)] || order[static_cast<size_t>(nStart)] == nStart) continue;
    memcpy(pHeld.get(), &pDriveInfo->aDriveInfo[nStart], sizeof(DRIVE_INFO));
    const QPX_STATUS eHeldStatus = pDriveInfo->aDriveStatus[nStart];
    int nTo = nStart;
    // The slot nTo is always free to overwrite: its old content is either in pHeld or was copied
    // in the round before. The cycle closes when the next source would be the held row.
    for (int nFrom = order[static_cast<size_t>(nTo)]; nFrom != nStart; nFrom = order[static_cast<size_t>(nTo)]) {
      memcpy(&pDriveInfo->aDriveInfo[nTo], &pDriveInfo->aDriveInfo[nFrom], sizeof(DRIVE_INFO));
      pDriveInfo->aDriveStatus[nTo] = pDriveInfo->aDriveStatus[nFrom];
      placed[static_cast<size_t>(nTo)] = true;
      nTo = nFrom;
    }
    memcpy(&pDriveInfo->aDriveInfo[nTo], pHeld.get(), sizeof(DRIVE_INFO));
    pDriveInfo->aDriveStatus[nTo] = eHeldStatus;
    placed[static_cast<size_t>(nTo)] = true;
  }
}

// Fills every row that discovery left at status 0; the result stands beside
// the row.
void FillRows(PALL_DRIVE_INFO pDriveInfo) {
  const int nRows = DriveRowCount(pDriveInfo);
  for (int i = 0; i < nRows; ++i) {
    // A failure recorded by discovery is kept as the row's result, and such a drive is not filled.
    if (pDriveInfo->aDriveStatus[i] != QPX_STATUS_SUCCESS) continue;
    PDRIVE_INFO pDrive = &pDriveInfo->aDriveInfo[i];
    // One failing drive does not stop the others. QPXGetAllDriveInfo still returns success, so
    // callers must look at the status of each row.
    pDriveInfo->aDriveStatus[i] = FillDriveByType(pDrive);
    if (pDriveInfo->aDriveStatus[i] != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Get drive info failed for %s with status %d!\n", pDrive->strDriveId,
                 pDriveInfo->aDriveStatus[i]);
    }
  }
}

void KeepInCache(int nFilter, const ALL_DRIVE_INFO* pDriveInfo) {
  // The buffer is allocated once and overwritten by later discoveries. When allocation fails the
  // pointer stays null, so the next call that asks for the cache runs a discovery instead.
  if (gapDriveCaches[nFilter] == nullptr) {
    gapDriveCaches[nFilter] = static_cast<PALL_DRIVE_INFO>(calloc(1, sizeof(ALL_DRIVE_INFO)));
    if (gapDriveCaches[nFilter] == nullptr) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to allocate the drive cache of type %d", nFilter);
      return;
    }
  }
  memcpy(gapDriveCaches[nFilter], pDriveInfo, sizeof(ALL_DRIVE_INFO));
}

// "mraid<controller>:<device>" (the name lower-cased in place), both below 256.
QPX_STATUS DetermineRaidMember(PDRIVE_INFO pDrive) {
  // Set before the name is parsed, so the flag stays on the record even when the name is refused.
  pDrive->sAvagoRaidInfo.bIsMegaRAID = true;
  // The literal in the format below matches lower case only, while IsRaidMemberName lets any case
  // in.
  LowerCaseDeviceName(pDrive->strDriveId);
  // Both start out of range, so a number that was not read can never pass for a valid 0.
  unsigned int uiController = kMaxRaidNumber, uiDevice = kMaxRaidNumber;
  if (sscanf(pDrive->strDriveId, "mraid%u:%u", &uiController, &uiDevice) != 2 || uiController >= kMaxRaidNumber ||
      uiDevice >= kMaxRaidNumber) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid device name \"%s\".", pDrive->strDriveId);
    return QPX_STATUS_DRIVE_NOT_VALID;
  }
  pDrive->sAvagoRaidInfo.ucRaidCtrlID = static_cast<uint8_t>(uiController);
  pDrive->sAvagoRaidInfo.ucRaidDeviceId = static_cast<uint8_t>(uiDevice);
  return ValidateDriveAndGetType(pDrive);
}

bool IsRaidMemberName(const char* strName) { return strncasecmp(strName, "mraid", 5) == 0; }

// A probe answer that ends the search: the device is of this type (0), its
// path does not exist (2), or it is held by another process (33).
bool EndsProbing(QPX_STATUS eStatus) {
  return eStatus == QPX_STATUS_SUCCESS || eStatus == QPX_STATUS_DRIVE_NOT_FOUND ||
         eStatus == QPX_STATUS_DRIVE_IS_BUSY;
}

}  // namespace

// Answers from the cache or runs a full discovery, in the order find, sort, fill, keep. A failed
// step or an empty table returns before KeepInCache, so an earlier cache of the filter survives
// it.
QPX_STATUS QPXGetAllDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType, bool readFromCache) {
  const int nFilter = static_cast<int>(eDriveType);
  if (pDriveInfo == nullptr || nFilter < 0 || nFilter >= kTypeFilters) return QPX_STATUS_INVALID_PARAMETER;
  // Without a filled cache the request falls through to a real discovery, so readFromCache does
  // not guarantee that the drives are left alone.
  if (readFromCache && gapDriveCaches[nFilter] != nullptr) {
    memcpy(pDriveInfo, gapDriveCaches[nFilter], sizeof(ALL_DRIVE_INFO));
    return QPX_STATUS_SUCCESS;
  }
  // Discovery and the fills read the same identity data: each read goes to
  // a drive once.
  const READ_MEMO_SCOPE reads;
  const QPX_STATUS eStatus = GetAllOSDriveInfo(pDriveInfo, eDriveType);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (DriveRowCount(pDriveInfo) == 0) {
    // No drive, but a host listing failed: that is the answer, not "none".
    if (pDriveInfo->uiDiscoveryFaults != 0) {
      LogMessage(__func__, LOGLEVEL_ERROR, "No drives found: a host listing failed (faults %Xh)",
                 pDriveInfo->uiDiscoveryFaults);
      return QPX_STATUS_DEVICE_ERROR;
    }
    return QPX_STATUS_NO_DRIVES_PRESENT;
  }
  SortRowsByName(pDriveInfo);
  FillRows(pDriveInfo);
  KeepInCache(nFilter, pDriveInfo);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS QPXGetDriveInfo(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // The scope lives until the return, so it spans both the type probes and the fill.
  const READ_MEMO_SCOPE reads;
  const QPX_STATUS eStatus = DetermineDriveType(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  return FillDriveByType(pDrive);
}

QPX_STATUS GetAllOSDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType) {
  const int nFilter = static_cast<int>(eDriveType);
  if (pDriveInfo == nullptr || nFilter < 0 || nFilter >= kTypeFilters) return QPX_STATUS_INVALID_PARAMETER;
  // Held for the whole sequence, so that all steps run within one scope.
  const DISCOVERY_PROBE_SCOPE probes;
  // Every step runs even when the table is full, so that the drives that do
  // not fit are counted in nDrivesFound.
  for (const DISCOVERY_STEP& step : kDiscoverySteps) {
    if (!step.abForFilter[nFilter]) continue;
    const QPX_STATUS eStatus = step.pfnStep(pDriveInfo, eDriveType);
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS DetermineDriveType(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // RAID names go their own way before any probe and never reach the SAS, SATA and NVMe checks.
  if (IsRaidMemberName(pDrive->strDriveId)) return DetermineRaidMember(pDrive);
  // The type is set before each probe, so the record keeps the type whose probe ended the search.
  // When nothing matches it is left at NVME, and only the returned status tells the failure.
  pDrive->eDriveType = SAS;
  QPX_STATUS eStatus = CheckIsDriveValidSASDrive(pDrive);
  if (EndsProbing(eStatus)) return eStatus;
  // A disk whose lock file can never be taken is no other type either.
  if (eStatus == QPX_STATUS_DRIVE_NOT_VALID && IsDriveLockRefused(pDrive)) return QPX_STATUS_IO_ERROR;
  pDrive->eDriveType = SATA;
  // False asks for no restriction to supported drives: here only the interface is being
  // determined.
  eStatus = CheckIsDriveValidClientDrive(pDrive, false);
  if (EndsProbing(eStatus)) return eStatus;
  pDrive->eDriveType = NVME;
  // The last candidate, so its status is the answer whatever it is.
  return CheckIsDriveValidNVME(pDrive);
}

QPX_STATUS IsDriveValid(PDRIVE_INFO pDrive, bool bOnlySupported) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // A drive on the serial transport with a known model passes without being probed; with an
  // unsupported model it goes on to the checks below.
  if (pDrive->bSendOverUART && pDrive->eModel != UNSUPPORTED_MODEL) return QPX_STATUS_SUCCESS;
  // Tested before the type, since a RAID member must not be sent to the plain SAS or SATA check
  // whatever its eDriveType says. Either the flag or the name is enough.
  if (pDrive->sAvagoRaidInfo.bIsMegaRAID || IsRaidMemberName(pDrive->strDriveId)) {
    return ValidateDriveAndGetType(pDrive);
  }
  switch (pDrive->eDriveType) {
    case SAS: return CheckIsDriveValidSASDrive(pDrive);
    case NVME: return CheckIsDriveValidNVME(pDrive);
    case SATA: return CheckIsDriveValidClientDrive(pDrive, bOnlySupported);
    default: return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
}

QPX_STATUS IsDUTListValid(const char* strDUTList, PALL_DRIVE_INFO pDriveInfo) {
  if (strDUTList == nullptr || pDriveInfo == nullptr || *strDUTList == '\0') return QPX_STATUS_INVALID_PARAMETER;
  // strsep writes zeros over the commas, so it works on a copy of the caller's list.
  char* strCopy = strdup(strDUTList);
  if (strCopy == nullptr) {
    printf("Error: Unable to allocate mememory");
    return QPX_STATUS_INSUFFICIENT_MEMORY;
  }
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  // strsep advances this pointer and leaves it null at the end; strCopy keeps the address that
  // free needs.
  char* strRest = strCopy;
  for (char* strName = strsep(&strRest, ","); strName != nullptr; strName = strsep(&strRest, ",")) {
    bool bFound = false;
    for (int i = 0; i < pDriveInfo->nDriveCount && i < MAX_DRIVES && !bFound; ++i) {
      // An empty name, as in "a,,b" or after a trailing comma, never matches, not even a row whose
      // device name is empty.
      bFound = *strName != '\0' && strcmp(pDriveInfo->aDriveInfo[i].strDriveId, strName) == 0;
    }
    if (!bFound) {
      printf("\nError: %s is not a valid DUTs list!\n", strName);
      eStatus = QPX_STATUS_INVALID_PARAMETER;
      break;
    }
  }
  free(strCopy);
  return eStatus;
}

namespace {

// The target of a host link, or false when strHostPath is no readable link.
bool ReadHostLink(const std::string& strHostPath, std::string* pTarget) {
  char strTarget[1024];
  // readlink returns a count and writes no terminator, so the string is built from that length.
  const ssize_t nLength = readlink(PlatformHostPath(strHostPath.c_str()).c_str(), strTarget, sizeof strTarget - 1);
  if (nLength < 0) return false;
  pTarget->assign(strTarget, static_cast<size_t>(nLength));
  return true;
}

}  // namespace

QPX_STATUS CheckIsDriveUSB(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Only a SATA drive attached directly goes on; for the others bUSBSATADevice keeps its value and
  // the call succeeds.
  if (pDrive->eDriveType != SATA || pDrive->SataDriveInfo.eRAIDController != NONE ||
      pDrive->sAvagoRaidInfo.bIsMegaRAID) {
    return QPX_STATUS_SUCCESS;
  }
  char strLetters[16];
  if (!LinuxDiskLetters(pDrive->nDriveIndex, strLetters, sizeof strLetters)) return QPX_STATUS_INVALID_PARAMETER;
  // Index 0 gives "/sys/block/sda" and index 26 gives "/sys/block/sdaa".
  const std::string strBlockDevice = std::string("/sys/block/sd") + strLetters;
  std::string strTarget;
  // The "device" link is tried only when the first one cannot be read.
  if (!ReadHostLink(strBlockDevice, &strTarget) && !ReadHostLink(strBlockDevice + "/device", &strTarget)) {
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // Assigned in both cases, so a flag left from an earlier call is cleared when the path has no
  // "usb" in it.
  pDrive->SataDriveInfo.bUSBSATADevice = strTarget.find("usb") != std::string::npos;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetActualDriveCount(int nType, int* pnDriveCount) {
  if (pnDriveCount == nullptr || nType < 0 || nType >= kTypeFilters) return QPX_STATUS_INVALID_PARAMETER;
  // The host listings counted for each type, in this order.
  typedef QPX_STATUS (*COUNT_FN)(int* pnCount, DRIVE_TYPE eType);
  // The lambda only adapts the NVMe count, which takes no type, to the common signature.
  const struct {
    DRIVE_TYPE eType;
    COUNT_FN pfnCount;
  } kCounts[] = {
      {NVME, [](int* pnCount, DRIVE_TYPE) { return GetActualDriveCountNVME(pnCount); }},
      {SATA, GetClientDriveCount},
      {SAS, GetSASDriveCount},
  };
  // Summed locally, so the caller's count is unchanged when one of the listings fails.
  int nTotal = 0;
  for (const auto& count : kCounts) {
    if (nType != 0 && nType != count.eType) continue;
    int nCount = 0;
    // The caller's filter is passed on as it is: with 0 the SATA and SAS counts receive 0, not
    // their own type.
    const QPX_STATUS eStatus = count.pfnCount(&nCount, static_cast<DRIVE_TYPE>(nType));
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
    nTotal += nCount;
  }
  *pnDriveCount = nTotal;
  return QPX_STATUS_SUCCESS;
}
