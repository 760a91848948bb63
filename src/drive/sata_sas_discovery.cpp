#include "drive/sata_sas_discovery.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "drive/device_names.h"
#include "drive/drive_info_sas.h"
#include "drive/drive_table_rows.h"
#include "drive/host_programs.h"
#include "drive/model_detection_sata_sas.h"
#include "platform/platform.h"
#include "transport/ata_passthrough.h"
#include "transport/device_handle.h"
#include "transport/scsi_passthrough.h"

namespace {

constexpr const char kSataDevicePrefix[] = "/vmfs/devices/disks/t10.ATA";
constexpr const char kNaaDevicePrefix[] = "/vmfs/devices/disks/naa.";

// The device paths of the host's storage device list: the text after the
// first colon (up to the next) of each line that names a path of one of the
// given forms, trimmed. False when the listing cannot be run.
bool ListDevicePaths(bool bWithSataNames, std::vector<std::string>* pPaths) {
  const HOST_PROGRAM_OUTPUT devices = RunHostProgram({"esxcli", "storage", "core", "device", "list"});
  if (!devices.bRan) return false;
  if (devices.nExitStatus != 0) {
    // A listing that ran but failed lists nothing true either.
    LogMessage(__func__, LOGLEVEL_ERROR, "esxcli storage core device list failed with exit status %d",
               devices.nExitStatus);
    return false;
  }
  for (const std::string& strLine : OutputLines(devices.strOutput)) {
    const bool bNaa = strLine.find(kNaaDevicePrefix) != std::string::npos;
    const bool bSata = bWithSataNames && strLine.find(kSataDevicePrefix) != std::string::npos;
    if (!bNaa && !bSata) continue;
    const size_t nColon = strLine.find(':');
    if (nColon == std::string::npos) continue;
    const size_t nNext = strLine.find(':', nColon + 1);
    pPaths->push_back(TrimmedText(strLine.substr(nColon + 1, nNext == std::string::npos ? std::string::npos
                                                                                         : nNext - nColon - 1)));
  }
  return true;
}

// A zeroed candidate record of the given type for a listed path; false for
// a path that no record can hold.
bool PrepareCandidate(const std::string& strPath, DRIVE_TYPE eType, int nIndex, DRIVE_INFO* pCandidate) {
  memset(pCandidate, 0, sizeof *pCandidate);
  if (strPath.empty() || strPath.size() >= sizeof pCandidate->strDriveId) return false;
  memcpy(pCandidate->strDriveId, strPath.c_str(), strPath.size() + 1);
  pCandidate->eDriveType = eType;
  pCandidate->nDriveIndex = nIndex;
  return true;
}

// The name rule of both checks: "t10.ATA" names are kept as given, all
// others are lower-cased in place and must be "naa." names; either way the
// device is a plain name directly under the disk folder (no further "/", no
// ".."), so that the name can reach no other file.
QPX_STATUS CheckDiskDeviceName(PDRIVE_INFO pDrive) {
  char* strName = pDrive->strDriveId;
  if (!NameBeginsWith(strName, kSataDevicePrefix)) LowerCaseDeviceName(strName);
  const bool bKnownForm = NameBeginsWith(strName, kSataDevicePrefix) || NameBeginsWith(strName, kNaaDevicePrefix);
  const char* strDevice = bKnownForm ? strName + strlen(kDiskFolder) : nullptr;
  if (!bKnownForm || strchr(strDevice, '/') != nullptr || strstr(strDevice, "..") != nullptr) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Drive name %s is not valid!\n", strName);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (pDrive->nDriveIndex < 0 || pDrive->nDriveIndex > DRIVE_HANDLE_MAX_INDEX) return QPX_STATUS_INVALID_PARAMETER;
  if (!PlatformDeviceExists(strName)) return QPX_STATUS_DRIVE_NOT_FOUND;
  return QPX_STATUS_SUCCESS;
}

std::unique_ptr<DRIVE_INFO> NewCandidate() { return std::unique_ptr<DRIVE_INFO>(new DRIVE_INFO()); }

// The SAS probes of one discovery sequence: its SATA pass and its SAS pass
// classify the same listed devices, so each device is asked once. Failed
// probes are kept too, so that a device that did not answer is not asked
// again (and is listed as failed once).
typedef struct _SAS_PROBE {
  QPX_STATUS eStatus;
  int nIsSas;
  DRIVE_TYPE eDriveType;
  DRIVE_MODEL eModel;
  bool bListedAsFailed;
} SAS_PROBE;

bool gbKeepSasProbes = false;
std::map<std::string, SAS_PROBE> gSasProbes;

QPX_STATUS ProbeSas(DRIVE_INFO* pCandidate, int* pnIsSas) {
  const auto kept = gSasProbes.find(pCandidate->strDriveId);
  if (kept != gSasProbes.end()) {
    *pnIsSas = kept->second.nIsSas;
    if (*pnIsSas != 0) {
      pCandidate->eDriveType = kept->second.eDriveType;
      pCandidate->eModel = kept->second.eModel;
    }
    return kept->second.eStatus;
  }
  *pnIsSas = 0;
  const QPX_STATUS eProbe = IsSASDrive(pCandidate, pnIsSas);
  if (gbKeepSasProbes) {
    gSasProbes[pCandidate->strDriveId] = {eProbe, *pnIsSas, pCandidate->eDriveType, pCandidate->eModel, false};
  }
  return eProbe;
}

// True the first time a device that could not be probed is to be listed as
// failed in this discovery (always outside a discovery sequence).
bool ClaimFailedRow(const DRIVE_INFO* pCandidate) {
  const auto kept = gSasProbes.find(pCandidate->strDriveId);
  if (kept == gSasProbes.end()) return true;
  if (kept->second.bListedAsFailed) return false;
  kept->second.bListedAsFailed = true;
  return true;
}

// A probe answer that tells nothing about the device: it did not answer the
// INQUIRY (no such path, or a failure other than busy).
bool IsFailedProbe(QPX_STATUS eProbe) {
  return eProbe != QPX_STATUS_SUCCESS && eProbe != QPX_STATUS_DRIVE_IS_BUSY &&
         eProbe != QPX_STATUS_DRIVE_NOT_FOUND;
}

// A row for a listed device that could not be examined, with the status of
// the failure; listed once per discovery.
void AddFailedRow(PALL_DRIVE_INFO pDriveInfo, DRIVE_INFO* pCandidate, QPX_STATUS eStatus) {
  if (!ClaimFailedRow(pCandidate)) return;
  LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s could not be examined, status %d", pCandidate->strDriveId, eStatus);
  pCandidate->eDriveType = NameBeginsWith(pCandidate->strDriveId, kSataDevicePrefix) ? SATA : SAS;
  pCandidate->eModel = UNSUPPORTED_MODEL;
  AddDriveRow(pDriveInfo, *pCandidate, eStatus);
}

// What a listed path is to the SATA side.
typedef enum _SATA_CANDIDATE {
  SATA_CANDIDATE_NONE,      // missing, SAS, or no answer to IDENTIFY DEVICE
  SATA_CANDIDATE_BUSY,      // held by another process
  SATA_CANDIDATE_ANSWERED,  // answered IDENTIFY DEVICE; eModel set
  SATA_CANDIDATE_FAILED,    // listed, but neither probe answered (*peFailure)
} SATA_CANDIDATE;

// A device whose INQUIRY failed may still be an ATA drive that answers
// IDENTIFY DEVICE (or is busy); one that timed out is not asked again (the
// transport refuses at once).
SATA_CANDIDATE ProbeSataCandidate(DRIVE_INFO* pCandidate, unsigned short* usIdentify, QPX_STATUS* peFailure) {
  *peFailure = QPX_STATUS_SUCCESS;
  if (!PlatformDeviceExists(pCandidate->strDriveId)) return SATA_CANDIDATE_NONE;
  int nIsSas = 0;
  const QPX_STATUS eProbe = ProbeSas(pCandidate, &nIsSas);
  if (eProbe == QPX_STATUS_DRIVE_NOT_FOUND || (eProbe == QPX_STATUS_SUCCESS && nIsSas != 0)) {
    return SATA_CANDIDATE_NONE;
  }
  pCandidate->eDriveType = SATA;
  pCandidate->eModel = UNSUPPORTED_MODEL;
  const int nStatus = GetIdentifyDeviceDataClientDrive(pCandidate, reinterpret_cast<unsigned char*>(usIdentify));
  if (nStatus == QPX_STATUS_DRIVE_IS_BUSY) return SATA_CANDIDATE_BUSY;
  if (nStatus == QPX_STATUS_SUCCESS) {
    pCandidate->eModel = GetDriveModel(usIdentify);
    return SATA_CANDIDATE_ANSWERED;
  }
  if (IsFailedProbe(eProbe)) {
    *peFailure = eProbe;
    return SATA_CANDIDATE_FAILED;
  }
  if (HasDeviceTimedOut(pCandidate)) {
    *peFailure = static_cast<QPX_STATUS>(nStatus);
    return SATA_CANDIDATE_FAILED;
  }
  return SATA_CANDIDATE_NONE;
}

// One listed path of the SATA enumeration: a row for a SATA drive that
// answers IDENTIFY DEVICE (another maker's only with filter 0), a busy row
// for a drive held by another process, a failed row for a device that did
// not answer; nothing for anything else.
void AddSataCandidate(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType, DRIVE_INFO* pCandidate) {
  unsigned short usIdentify[ATA_IDENTIFY_DATA_SIZE / 2] = {};
  QPX_STATUS eFailure = QPX_STATUS_SUCCESS;
  const SATA_CANDIDATE eCandidate = ProbeSataCandidate(pCandidate, usIdentify, &eFailure);
  if (eCandidate == SATA_CANDIDATE_FAILED) {
    AddFailedRow(pDriveInfo, pCandidate, eFailure);
    return;
  }
  if (eCandidate == SATA_CANDIDATE_BUSY) {
    pCandidate->eDriveStatus = DRIVE_STATUS_IS_BUSY;
    AddDriveRow(pDriveInfo, *pCandidate, QPX_STATUS_DRIVE_IS_BUSY);
    return;
  }
  if (eCandidate != SATA_CANDIDATE_ANSWERED) return;
  if (pCandidate->eModel == UNSUPPORTED_MODEL && eDriveType != 0) return;
  memcpy(pCandidate->SataDriveInfo.usIdentifyData, usIdentify, sizeof usIdentify);
  AddDriveRow(pDriveInfo, *pCandidate, QPX_STATUS_SUCCESS);
}

// True when a listed path is a device that answers as SAS; the probe's
// status is left in *peProbe.
bool IsSasCandidate(DRIVE_INFO* pCandidate, QPX_STATUS* peProbe) {
  *peProbe = QPX_STATUS_DRIVE_NOT_FOUND;
  if (!PlatformDeviceExists(pCandidate->strDriveId)) return false;
  int nIsSas = 0;
  *peProbe = ProbeSas(pCandidate, &nIsSas);
  return *peProbe == QPX_STATUS_SUCCESS && nIsSas != 0;
}

// The "naa." devices of the host's list that pfnCounts accepts, in
// *pnDrivesFound. 7 when the listing cannot be run.
QPX_STATUS CountNaaDevices(int* pnDrivesFound, DRIVE_TYPE eType,
                           bool (*pfnCounts)(DRIVE_INFO* pCandidate, DRIVE_TYPE eType)) {
  if (pnDrivesFound == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  std::vector<std::string> paths;
  if (!ListDevicePaths(false, &paths)) {
    puts("failed to open the file ");
    return QPX_STATUS_IO_ERROR;
  }
  int nCount = 0;
  std::unique_ptr<DRIVE_INFO> pCandidate = NewCandidate();
  for (size_t i = 0; i < paths.size(); ++i) {
    if (PrepareCandidate(paths[i], SAS, static_cast<int>(i), pCandidate.get()) && pfnCounts(pCandidate.get(), eType)) {
      ++nCount;
    }
  }
  *pnDrivesFound = nCount;
  return QPX_STATUS_SUCCESS;
}

bool CountsAsSas(DRIVE_INFO* pCandidate, DRIVE_TYPE) {
  QPX_STATUS eProbe;
  return IsSasCandidate(pCandidate, &eProbe);
}

bool CountsAsSata(DRIVE_INFO* pCandidate, DRIVE_TYPE eType) {
  unsigned short usIdentify[ATA_IDENTIFY_DATA_SIZE / 2] = {};
  QPX_STATUS eFailure;
  switch (ProbeSataCandidate(pCandidate, usIdentify, &eFailure)) {
    case SATA_CANDIDATE_BUSY: return true;
    case SATA_CANDIDATE_ANSWERED: return eType == 0 || pCandidate->eModel != UNSUPPORTED_MODEL;
    default: return false;
  }
}

}  // namespace

QPX_STATUS GetAllSataDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType) {
  if (pDriveInfo == nullptr) return QPX_STATUS_SUCCESS;
  std::vector<std::string> paths;
  if (!ListDevicePaths(true, &paths)) {
    puts("failed to open the file ");
    pDriveInfo->uiDiscoveryFaults |= DISCOVERY_FAULT_DEVICE_LIST;
    return QPX_STATUS_SUCCESS;
  }
  std::unique_ptr<DRIVE_INFO> pCandidate = NewCandidate();
  for (const std::string& strPath : paths) {
    if (PrepareCandidate(strPath, SATA, DriveRowCount(pDriveInfo), pCandidate.get())) {
      AddSataCandidate(pDriveInfo, eDriveType, pCandidate.get());
    }
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetAllSASDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType) {
  (void)eDriveType;  // only SAS drives are listed here
  if (pDriveInfo == nullptr) return QPX_STATUS_SUCCESS;
  std::vector<std::string> paths;
  if (!ListDevicePaths(false, &paths)) {
    if ((pDriveInfo->uiDiscoveryFaults & DISCOVERY_FAULT_DEVICE_LIST) == 0) puts("failed to open the file ");
    pDriveInfo->uiDiscoveryFaults |= DISCOVERY_FAULT_DEVICE_LIST;
    return QPX_STATUS_SUCCESS;
  }
  std::unique_ptr<DRIVE_INFO> pCandidate = NewCandidate();
  for (const std::string& strPath : paths) {
    if (!PrepareCandidate(strPath, SAS, DriveRowCount(pDriveInfo), pCandidate.get())) continue;
    QPX_STATUS eProbe;
    if (IsSasCandidate(pCandidate.get(), &eProbe)) {
      pCandidate->eDriveType = SAS;
      AddDriveRow(pDriveInfo, *pCandidate, QPX_STATUS_SUCCESS);
    } else if (IsFailedProbe(eProbe)) {
      LogMessage(__func__, LOGLEVEL_ERROR, "IsSASDrive() failed for the Drive %s!", pCandidate->strDriveId);
      AddFailedRow(pDriveInfo, pCandidate.get(), eProbe);
    }
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckIsDriveValidClientDrive(PDRIVE_INFO pDrive, bool bOnlySupported) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eName = CheckDiskDeviceName(pDrive);
  if (eName != QPX_STATUS_SUCCESS) return eName;
  unsigned short usIdentify[ATA_IDENTIFY_DATA_SIZE / 2] = {};
  const int nStatus = GetIdentifyDeviceData(pDrive, usIdentify);
  if (nStatus == QPX_STATUS_DRIVE_IS_BUSY) return QPX_STATUS_DRIVE_IS_BUSY;
  if (nStatus != QPX_STATUS_SUCCESS) return QPX_STATUS_DRIVE_NOT_VALID;
  // A model the record already holds was decided when it was filled (and may
  // be refined beyond what the identify data tells), so it is kept.
  const DRIVE_MODEL eIdentifyModel = GetDriveModel(usIdentify);
  if (pDrive->eModel == UNSUPPORTED_MODEL) pDrive->eModel = eIdentifyModel;
  if (bOnlySupported && eIdentifyModel == UNSUPPORTED_MODEL) return QPX_STATUS_DRIVE_NOT_VALID;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckIsDriveValidSASDrive(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eName = CheckDiskDeviceName(pDrive);
  if (eName != QPX_STATUS_SUCCESS) return eName;
  int nIsSas = 0;
  const QPX_STATUS eProbe = IsSASDrive(pDrive, &nIsSas);
  if (eProbe == QPX_STATUS_DRIVE_IS_BUSY) return QPX_STATUS_DRIVE_IS_BUSY;
  if (eProbe != QPX_STATUS_SUCCESS || nIsSas == 0) return QPX_STATUS_DRIVE_NOT_VALID;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS IsBootDrive(PDRIVE_INFO pDrive, int nNamespaceId, bool* pbIsBootDrive) {
  (void)pDrive;
  (void)nNamespaceId;
  if (pbIsBootDrive != nullptr) *pbIsBootDrive = false;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetClientDriveCount(int* pnDrivesFound, DRIVE_TYPE eType) {
  return CountNaaDevices(pnDrivesFound, eType, CountsAsSata);
}

QPX_STATUS GetSASDriveCount(int* pnDrivesFound, DRIVE_TYPE eType) {
  return CountNaaDevices(pnDrivesFound, eType, CountsAsSas);
}

DISCOVERY_PROBE_SCOPE::DISCOVERY_PROBE_SCOPE() {
  gSasProbes.clear();
  gbKeepSasProbes = true;
}

DISCOVERY_PROBE_SCOPE::~DISCOVERY_PROBE_SCOPE() {
  gbKeepSasProbes = false;
  gSasProbes.clear();
}
