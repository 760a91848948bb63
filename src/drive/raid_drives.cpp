/*
 * Finds drives behind RAID controllers, proves each one by reading its identity, and fills
 * DRIVE_INFO records from the result. Enumeration and counting share ScanMembers, which walks
 * controllers and their device lists, validates each candidate into one reused probe record and
 * hands accepted ones to a callback. ValidateDriveAndGetType takes the same steps for a single
 * drive that the record already names. Identity data read during validation is copied into the
 * final record, and array placement is added last from the controller's logical drive list. The
 * exported functions except IsValidStorelibDrive call InitStorelib before using the library.
 */
#include "drive/raid_drives.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "base/log.h"
#include "cmdset/ata_commands.h"
#include "cmdset/nvme_commands.h"
#include "drive/drive_table_rows.h"
#include "drive/model_detection_nvme.h"
#include "drive/model_detection_sata_sas.h"
#include "transport/raid_library.h"
#include "transport/raid_passthrough.h"

namespace {

constexpr const char kModule[] = "Storelib";
constexpr int kIdentifyTimeoutS = 5;
// Records hold the device id in one byte. Without this limit id 256 would be cast to 0 and name a
// different drive.
constexpr unsigned int kMaxDeviceId = 255;
constexpr unsigned char kNoLogicalDrive = 255;

// The lists that GetPhysicalDeviceList hands back are released with free(), not delete, so the
// smart pointer needs its own deleter.
struct PD_LIST_FREE {
  void operator()(MR_PD_LIST* pList) const { free(pList); }
};
typedef std::unique_ptr<MR_PD_LIST, PD_LIST_FREE> PD_LIST_PTR;

bool IsKnownInterface(uint8_t ucInterface) {
  return ucInterface == MR_PD_INTERFACE_SAS || ucInterface == MR_PD_INTERFACE_SATA ||
         ucInterface == MR_PD_INTERFACE_NVME;
}

// An interface outside the three known ones keeps the type the record already has, so the caller's
// value is not overwritten by a guess.
DRIVE_TYPE TypeOfInterface(uint8_t ucInterface, DRIVE_TYPE eCurrent) {
  switch (ucInterface) {
    case MR_PD_INTERFACE_SAS: return SAS;
    case MR_PD_INTERFACE_SATA: return SATA;
    case MR_PD_INTERFACE_NVME: return NVME;
    default: return eCurrent;
  }
}

// A filter of 0 accepts every type; otherwise the types must be equal.
bool Wants(DRIVE_TYPE eWanted, DRIVE_TYPE eType) { return eWanted == 0 || eWanted == eType; }

// The identify calls are handed only the record to find the drive by, so this must run before
// them.
void SetRaidPlacement(PDRIVE_INFO pDrive, uint8_t ucCtrlId, uint8_t ucDeviceId) {
  pDrive->sAvagoRaidInfo.bIsMegaRAID = true;
  pDrive->sAvagoRaidInfo.ucRaidCtrlID = ucCtrlId;
  pDrive->sAvagoRaidInfo.ucRaidDeviceId = ucDeviceId;
}

// Controller 0 with device 12 becomes "mraid0:12".
void SetRaidName(PDRIVE_INFO pDrive, unsigned int uiCtrlId, unsigned int uiDeviceId) {
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "mraid%u:%u", uiCtrlId, uiDeviceId);
}

// The drive type from the interface, and the controller's location with the
// drive's slot in the interface part.
void SetTypeAndLocation(PDRIVE_INFO pDrive, const MR_PD_INFO& info, const MR_DRV_PCI_INFORMATION& pci) {
  // The type must be settled first, because it selects which part of the record receives the
  // location below.
  pDrive->eDriveType = TypeOfInterface(info.interfaceType, pDrive->eDriveType);
  if (pDrive->eDriveType == NVME) {
    pDrive->NVMEDriveInfo.eDriverType = STORELIB_DRIVER;
    pDrive->NVMEDriveInfo.sPCIInfo.nBus = static_cast<int>(pci.busNumber);
    pDrive->NVMEDriveInfo.sPCIInfo.nDevice = pci.deviceNumber;
    pDrive->NVMEDriveInfo.sPCIInfo.nFunction = pci.functionNumber;
    pDrive->NVMEDriveInfo.sPCIInfo.nPCISlot = info.slotNumber;
    return;
  }
  const SATA_SAS_CONTROLLER_INFO location = {static_cast<int>(pci.busNumber), pci.deviceNumber, pci.functionNumber,
                                             info.slotNumber};
  if (pDrive->eDriveType == SATA) {
    pDrive->SataDriveInfo.eRAIDController = AVAGO;
    pDrive->SataDriveInfo.sControllerInfo = location;
  } else if (pDrive->eDriveType == SAS) {
    pDrive->SASDriveInfo.eRAIDController = AVAGO;
    pDrive->SASDriveInfo.sControllerInfo = location;
  }
}

// The identity read of a member into pProbe (a record named and placed for
// it): IDENTIFY DEVICE for SATA, Identify Controller for NVMe; a SAS member
// is never valid. The probe keeps the data it read for the caller.
QPX_STATUS ClassifyMember(uint8_t ucCtrlId, uint8_t ucDeviceId, const MR_PD_INFO& info, DRIVE_TYPE eType,
                          PDRIVE_INFO pProbe, bool* pbIsValid, DRIVE_MODEL* pModel) {
  // ScanMembers reuses one probe for all members, so without this clear the identify data or model
  // of the previous drive could show through.
  memset(pProbe, 0, sizeof(DRIVE_INFO));
  SetRaidPlacement(pProbe, ucCtrlId, ucDeviceId);
  switch (info.interfaceType) {
    // A SAS member is not reached: the host's SCSI path knows it by no
    // device name, so it is skipped before anything is sent to it.
    case MR_PD_INTERFACE_SAS: return QPX_STATUS_SUCCESS;
    case MR_PD_INTERFACE_SATA: {
      // A drive filtered out by type returns success with the valid flag still false, and no
      // command is sent to it.
      if (!Wants(eType, SATA)) return QPX_STATUS_SUCCESS;
      // Named as the member, so that the fill of its record is answered
      // from the identify data read here while the enumeration lasts.
      pProbe->eDriveType = SATA;
      SetRaidName(pProbe, ucCtrlId, ucDeviceId);
      ATA_TASKFILE taskFile;
      // The buffer is an array of 16-bit words because GetDriveModel takes words; it is viewed as
      // bytes only for the transfer.
      unsigned short ausIdentify[ATA_IDENTIFY_DATA_SIZE / 2] = {};
      const int nStatus =
          SendIdentifyDevice(pProbe, &taskFile, reinterpret_cast<unsigned char*>(ausIdentify), kIdentifyTimeoutS);
      if (nStatus != QPX_STATUS_SUCCESS) {
        LogMessage(kModule, LOGLEVEL_ERROR,
                   "Failed to get identify data from mraid ctrl = %u device id = %u. Status = %d", ucCtrlId,
                   ucDeviceId, nStatus);
        // The valid flag was cleared by ValidateMember, so a failed read reports the drive as not
        // valid along with the command's status.
        return static_cast<QPX_STATUS>(nStatus);
      }
      // The copy below uses the size of the local buffer, so the build must stop if the record's
      // field ever differs from it.
      static_assert(sizeof ausIdentify == sizeof pProbe->SataDriveInfo.usIdentifyData, "256 identify words");
      memcpy(pProbe->SataDriveInfo.usIdentifyData, ausIdentify, sizeof ausIdentify);
      *pModel = GetDriveModel(ausIdentify);
      *pbIsValid = *pModel != UNSUPPORTED_MODEL;
      return QPX_STATUS_SUCCESS;
    }
    case MR_PD_INTERFACE_NVME: {
      if (!Wants(eType, NVME)) return QPX_STATUS_SUCCESS;
      pProbe->eDriveType = NVME;
      pProbe->NVMEDriveInfo.eDriverType = STORELIB_DRIVER;
      SetRaidName(pProbe, ucCtrlId, ucDeviceId);
      NVME_IDD_CNTL_DATA* pIdentify = &pProbe->NVMEDriveInfo.sControllerIdentify;
      // The controller data is read straight into the probe, which is where CopyProbeIdentity
      // later takes it from.
      const int nStatus = NVMEIdentifyController(pProbe, reinterpret_cast<unsigned char*>(pIdentify));
      if (nStatus != QPX_STATUS_SUCCESS) {
        LogMessage(kModule, LOGLEVEL_ERROR, "Failed to retrieve Identify data!");
        return static_cast<QPX_STATUS>(nStatus);
      }
      const char* pModelNumber = pIdentify->controller_capabilities.strModelNumber;
      // The NVMe model number is a fixed-width field without a terminator, so it is copied by size
      // and not as a string. Clearing first leaves zeros in whatever part of the record's field
      // lies beyond it.
      memset(pProbe->strModelNumber, 0, sizeof pProbe->strModelNumber);
      memcpy(pProbe->strModelNumber, pModelNumber, sizeof pIdentify->controller_capabilities.strModelNumber);
      // Must follow the copy of the model number and precede the read of eModel, which is taken
      // from the probe below.
      GetNVMEDriveModelMPN(pProbe);
      *pbIsValid = true;
      *pModel = pProbe->eModel;
      return QPX_STATUS_SUCCESS;
    }
    default: return QPX_STATUS_SUCCESS;
  }
}

// Does the checks that need no command, then leaves the identity read to ClassifyMember. The
// outputs are preset, so a drive rejected here or a failed read gives false and UNSUPPORTED_MODEL.
// pModel may be null; pbIsValid and pPDInfo may not, and in that case nothing is written.
QPX_STATUS ValidateMember(uint8_t ucCtrlId, uint8_t ucDeviceId, const MR_PD_INFO* pPDInfo, DRIVE_TYPE eType,
                          PDRIVE_INFO pProbe, bool* pbIsValid, DRIVE_MODEL* pModel) {
  if (pbIsValid == nullptr || pPDInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *pbIsValid = false;
  DRIVE_MODEL eModel = UNSUPPORTED_MODEL;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  // SCSI device type 0 is a direct-access disk. An enclosure, type 0x0D, fails this test and is
  // reported as not valid with a success status.
  if (pPDInfo->scsiDevType == 0 && IsKnownInterface(pPDInfo->interfaceType)) {
    eStatus = ClassifyMember(ucCtrlId, ucDeviceId, *pPDInfo, eType, pProbe, pbIsValid, &eModel);
  }
  if (pModel != nullptr) *pModel = eModel;
  return eStatus;
}

// What validation read into the record: the SATA identify data, or the NVMe
// identify controller data with its model number.
void CopyProbeIdentity(PDRIVE_INFO pDrive, const DRIVE_INFO& probe) {
  // Branches on the type of the destination record, so SetTypeAndLocation has to run on it first.
  if (pDrive->eDriveType == SATA) {
    memcpy(pDrive->SataDriveInfo.usIdentifyData, probe.SataDriveInfo.usIdentifyData,
           sizeof pDrive->SataDriveInfo.usIdentifyData);
  } else if (pDrive->eDriveType == NVME) {
    pDrive->NVMEDriveInfo.sControllerIdentify = probe.NVMEDriveInfo.sControllerIdentify;
    memcpy(pDrive->strModelNumber, probe.strModelNumber, sizeof pDrive->strModelNumber);
  }
}

// The logical drives of a controller: for each device id, the target id of
// the first logical drive that lists it (the whole id is compared: the low
// byte of an id above 255 would name another drive). 19 when the list of
// logical drives cannot be read; a logical drive whose members cannot be
// read is skipped.
typedef std::map<uint16_t, uint8_t> ARRAY_MEMBERSHIP;

QPX_STATUS ReadArrayMembership(uint8_t ucCtrlId, ARRAY_MEMBERSHIP* pMembership) {
  pMembership->clear();
  // Allocated on the heap and value-initialized, so the count starts at zero.
  std::unique_ptr<MR_LD_LIST> pLDList(new MR_LD_LIST());
  if (GetLogicalDeviceList(ucCtrlId, pLDList.get()) != QPX_STATUS_SUCCESS) return QPX_STATUS_SYSTEM_ERROR;
  SL_PD_IN_LD_T members;
  for (uint32_t l = 0; l < pLDList->ldCount; ++l) {
    const uint8_t ucTargetId = pLDList->ldList[l].targetId;
    if (GetPhysicalDevicesInLD(ucCtrlId, ucTargetId, &members) != QPX_STATUS_SUCCESS) {
      LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to get PD in LD #%u, skipping this LD\n", ucTargetId);
      continue;
    }
    // emplace keeps an existing entry. If device 5 is listed by target 0 and then by target 1, it
    // stays mapped to 0.
    for (uint32_t p = 0; p < members.count; ++p) pMembership->emplace(members.deviceId[p], ucTargetId);
  }
  return QPX_STATUS_SUCCESS;
}

// The array placement of the drives of one controller: its logical drives
// and their OS devices are read once, for the first drive that needs them.
class ARRAY_PLACEMENT {
 public:
  // Sets bIsInArray and strLDOSDev; failures are only logged.
  void Place(PDRIVE_INFO pDrive) {
    // The cache is keyed by controller number alone, so drives should arrive grouped by
    // controller, as ScanMembers delivers them. Alternating between two controllers would still
    // give correct results but would reread the lists on every change.
    const uint8_t ucCtrlId = pDrive->sAvagoRaidInfo.ucRaidCtrlID;
    if (m_nCtrlId != ucCtrlId) {
      m_nCtrlId = ucCtrlId;
      // The status is kept with the map, so a failed read is not repeated for each further drive
      // of this controller.
      m_eMembership = ReadArrayMembership(ucCtrlId, &m_membership);
      // The OS device data belongs to the previous controller and must be dropped, or its devices
      // would be given to drives of the new one.
      m_pDistribution.reset();
      m_eDistribution = QPX_STATUS_SUCCESS;
    }
    if (m_eMembership != QPX_STATUS_SUCCESS) {
      LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to determine if drive mraid%u:%u is in an array.", ucCtrlId,
                 pDrive->sAvagoRaidInfo.ucRaidDeviceId);
      return;
    }
    // The one-byte id widens to the 16-bit key. A listed member 261 therefore does not match drive
    // 5, although their low bytes are equal.
    const auto it = m_membership.find(pDrive->sAvagoRaidInfo.ucRaidDeviceId);
    if (it == m_membership.end()) return;
    // Set before the OS device lookup, so a drive whose logical drive has no readable OS device
    // still counts as being in an array.
    pDrive->sAvagoRaidInfo.bIsInArray = true;
    // The pointer becomes non-null even when the read fails, which limits it to one attempt per
    // controller. Controllers without a matching drive never trigger this read.
    if (!m_pDistribution) {
      m_pDistribution.reset(new SL_DRIVE_DISTRIBUTION_T());
      m_eDistribution = GetLDDistribution(ucCtrlId, m_pDistribution.get());
    }
    if (m_eDistribution != QPX_STATUS_SUCCESS) {
      LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to get OS device for LD %u\n", it->second);
      return;
    }
    CopyLDOSDevice(*m_pDistribution, it->second, pDrive);
  }

 private:
  // An int rather than a byte, so that -1 cannot equal a controller number from 0 to 255 and the
  // first call always loads.
  int m_nCtrlId = -1;
  QPX_STATUS m_eMembership = QPX_STATUS_SUCCESS;
  ARRAY_MEMBERSHIP m_membership;
  // Null until a drive of the current controller is found in a logical drive.
  std::unique_ptr<SL_DRIVE_DISTRIBUTION_T> m_pDistribution;
  QPX_STATUS m_eDistribution = QPX_STATUS_SUCCESS;
};

// One valid member found by the scan.
typedef struct _RAID_MEMBER {
  uint8_t ucCtrlId;
  uint8_t ucDeviceId;
  const MR_PD_INFO* pInfo;
  const MR_DRV_PCI_INFORMATION* pPci;
  const DRIVE_INFO* pProbe;   // the data validation read
  DRIVE_MODEL eModel;
} SCANNED_MEMBER;

// Calls visit for each of the maker's drives of type eType behind every
// controller, in list order, until it answers false. Members that cannot be
// read or addressed are skipped.
void ScanMembers(DRIVE_TYPE eType, const std::function<bool(const SCANNED_MEMBER&)>& visit) {
  std::unique_ptr<DRIVE_INFO> pProbe(new DRIVE_INFO());
  std::unique_ptr<MR_CTRL_INFO> pCtrlInfo(new MR_CTRL_INFO());
  const int nControllers = StorelibControllerCount();
  for (int c = 0; c < nControllers; ++c) {
    // The loop index is a position in the library's controller list; the number used to address
    // the controller is looked up from it.
    const uint8_t ucCtrlId = StorelibControllerNumber(c);
    MR_PD_LIST* pRawList = nullptr;
    // Only the status of GetCtrlInfo matters here: a controller that does not answer it is passed
    // over, and the data is not used further.
    if (GetCtrlInfo(ucCtrlId, pCtrlInfo.get()) != QPX_STATUS_SUCCESS ||
        GetPhysicalDeviceList(ucCtrlId, &pRawList) != QPX_STATUS_SUCCESS) {
      continue;
    }
    const PD_LIST_PTR pList(pRawList);
    if (pList->count == 0) continue;
    MR_DRV_PCI_INFORMATION pci;
    if (GetPCIInfo(ucCtrlId, &pci) != QPX_STATUS_SUCCESS) {
      LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get PCI info for ctrl %u, continuing on.", ucCtrlId);
      // A missing PCI address does not hide the drives. They are still visited, with bus, device
      // and function all 0.
      memset(&pci, 0, sizeof pci);
    }
    for (uint32_t d = 0; d < pList->count; ++d) {
      const MR_PD_ADDRESS& entry = pList->addr[d];
      // The list already carries the device type, so non-disks are dropped without a query for
      // their details.
      if (entry.scsiDevType != 0) continue;
      if (entry.deviceId > kMaxDeviceId) {
        LogMessage(kModule, LOGLEVEL_WARNING, "Skipping device %u of controller %u: device ids above %u cannot be named",
                   entry.deviceId, ucCtrlId, kMaxDeviceId);
        continue;
      }
      const uint8_t ucDeviceId = static_cast<uint8_t>(entry.deviceId);
      MR_PD_INFO info;
      if (GetPhysicalDeviceInfo(ucCtrlId, ucDeviceId, &info) != QPX_STATUS_SUCCESS) continue;
      if (!IsKnownInterface(info.interfaceType)) continue;
      bool bIsValid = false;
      DRIVE_MODEL eModel = UNSUPPORTED_MODEL;
      // Validation failure and a drive that is not valid are treated alike: the scan moves on to
      // the next device.
      if (ValidateMember(ucCtrlId, ucDeviceId, &info, eType, pProbe.get(), &bIsValid, &eModel) !=
              QPX_STATUS_SUCCESS ||
          !bIsValid) {
        continue;
      }
      const SCANNED_MEMBER member = {ucCtrlId, ucDeviceId, &info, &pci, pProbe.get(), eModel};
      // Returning here leaves both loops, so no further controller is queried once the callback
      // has had enough.
      if (!visit(member)) return;
    }
  }
}

}  // namespace

// Runs the shared validation with a temporary probe, so the identify data is discarded and only
// the verdict and model reach the caller. It does not call InitStorelib itself.
QPX_STATUS IsValidStorelibDrive(unsigned char ucCtrlId, unsigned char ucDeviceId, MR_PD_INFO* pPDInfo,
                                DRIVE_TYPE eType, bool* pbIsValid, DRIVE_MODEL* pModel) {
  std::unique_ptr<DRIVE_INFO> pProbe(new DRIVE_INFO());
  return ValidateMember(ucCtrlId, ucDeviceId, pPDInfo, eType, pProbe.get(), pbIsValid, pModel);
}

QPX_STATUS GetAllMRAIDDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType) {
  if (pDriveInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) {
    // A host without the library simply has no such drives to list, so this is logged at debug
    // level and reported as success with no rows added.
    LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to load storelib API, return status of %d.", eInit);
    return QPX_STATUS_SUCCESS;
  }
  // The callback adds its row before testing for a full table, so a table that is full on entry
  // has to be caught here.
  if (IsDriveTableFull(pDriveInfo)) return QPX_STATUS_SUCCESS;
  std::unique_ptr<DRIVE_INFO> pRow(new DRIVE_INFO());
  ARRAY_PLACEMENT placement;
  ScanMembers(eDriveType, [&](const SCANNED_MEMBER& member) {
    // One row buffer serves all members. The order below matters: the type must be set before the
    // identity copy, and the controller and device ids before the array lookup.
    memset(pRow.get(), 0, sizeof(DRIVE_INFO));
    SetRaidName(pRow.get(), member.ucCtrlId, member.ucDeviceId);
    SetRaidPlacement(pRow.get(), member.ucCtrlId, member.ucDeviceId);
    SetTypeAndLocation(pRow.get(), *member.pInfo, *member.pPci);
    pRow->eModel = member.eModel;
    CopyProbeIdentity(pRow.get(), *member.pProbe);
    placement.Place(pRow.get());
    AddDriveRow(pDriveInfo, *pRow, QPX_STATUS_SUCCESS);
    // False ends the scan as soon as the last free row is used, which spares the remaining drives
    // their identify commands.
    return !IsDriveTableFull(pDriveInfo);
  });
  return QPX_STATUS_SUCCESS;
}

// Works on a record whose controller and device ids the caller has set. The record is only read
// until every check has passed, so a failure leaves its contents as they were.
QPX_STATUS ValidateDriveAndGetType(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) return eInit;
  const uint8_t ucCtrlId = pDrive->sAvagoRaidInfo.ucRaidCtrlID;
  const uint8_t ucDeviceId = pDrive->sAvagoRaidInfo.ucRaidDeviceId;

  bool bListed = false;
  // The number comes from the caller, so it is matched against the library's list before the
  // controller is queried with it.
  for (int c = 0; c < StorelibControllerCount() && !bListed; ++c) bListed = StorelibControllerNumber(c) == ucCtrlId;
  if (!bListed) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Controller %u is not in the controller list\n", ucCtrlId);
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }
  MR_PD_LIST* pRawList = nullptr;
  const QPX_STATUS eList = GetPhysicalDeviceList(ucCtrlId, &pRawList);
  // Takes ownership before the status is tested, so a list handed back along with an error is
  // freed too.
  const PD_LIST_PTR pList(pRawList);
  if (eList != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get physical device list from controller id %u, status = %d\n",
               ucCtrlId, eList);
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }
  MR_DRV_PCI_INFORMATION pci;
  if (GetPCIInfo(ucCtrlId, &pci) != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get PCI info for ctrl %u, continuing on.", ucCtrlId);
    memset(&pci, 0, sizeof pci);
  }
  bool bInList = false;
  // Compares the full listed id with the widened byte, so a listed id of 261 is not mistaken for
  // drive 5.
  for (uint32_t d = 0; d < pList->count && !bInList; ++d) bInList = pList->addr[d].deviceId == ucDeviceId;
  if (!bInList) return QPX_STATUS_DRIVE_NOT_FOUND;
  MR_PD_INFO info;
  const QPX_STATUS eInfo = GetPhysicalDeviceInfo(ucCtrlId, ucDeviceId, &info);
  if (eInfo != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_ERROR,
               "Failed to get physical device info from controller id %u device %u, status = %d\n", ucCtrlId,
               ucDeviceId, eInfo);
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }
  std::unique_ptr<DRIVE_INFO> pProbe(new DRIVE_INFO());
  bool bIsValid = false;
  DRIVE_MODEL eModel = UNSUPPORTED_MODEL;
  // A type filter of 0 accepts either readable interface; the drive's actual type is derived
  // afterwards from its device information.
  const QPX_STATUS eValid =
      ValidateMember(ucCtrlId, ucDeviceId, &info, static_cast<DRIVE_TYPE>(0), pProbe.get(), &bIsValid, &eModel);
  if (eValid != QPX_STATUS_SUCCESS || !bIsValid) {
    LogMessage(kModule, LOGLEVEL_ERROR, "MRAID Device %s is not valid!\n", pDrive->strDriveId);
    // A failed identity read keeps its own status, so callers can tell it from a drive that
    // answered but was not accepted.
    return eValid != QPX_STATUS_SUCCESS ? eValid : QPX_STATUS_DRIVE_NOT_VALID;
  }
  SetTypeAndLocation(pDrive, info, pci);
  pDrive->eModel = eModel;
  CopyProbeIdentity(pDrive, *pProbe);
  // A temporary is enough because only one drive is placed and no cache has to outlive the call. A
  // failed lookup is logged and does not change the success returned below.
  ARRAY_PLACEMENT().Place(pDrive);
  return QPX_STATUS_SUCCESS;
}

// *pucLD is set to 255 before the library is touched, so it reads as no logical drive on later
// failures as well. bIsInArray is only ever set here; a drive that is not found leaves it
// unchanged.
QPX_STATUS IsDriveInArray(PDRIVE_INFO pDrive, unsigned char* pucLD) {
  if (pDrive == nullptr || pucLD == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *pucLD = kNoLogicalDrive;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) return eInit;
  ARRAY_MEMBERSHIP membership;
  const QPX_STATUS eStatus = ReadArrayMembership(pDrive->sAvagoRaidInfo.ucRaidCtrlID, &membership);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  const auto it = membership.find(pDrive->sAvagoRaidInfo.ucRaidDeviceId);
  if (it != membership.end()) {
    pDrive->sAvagoRaidInfo.bIsInArray = true;
    *pucLD = it->second;
  }
  return QPX_STATUS_SUCCESS;
}

// Adds to the caller's value instead of starting from zero: 3 on entry and two drives found gives
// 5. The caller must therefore initialize it. Without the library it stays unchanged and the
// result is success.
QPX_STATUS GetActualDriveCountStorelib(DRIVE_TYPE nType, int* pnDriveCount) {
  if (pnDriveCount == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to load storelib API, return status of %d.", eInit);
    return QPX_STATUS_SUCCESS;
  }
  ScanMembers(nType, [pnDriveCount](const SCANNED_MEMBER&) {
    ++*pnDriveCount;
    // Always continues, since a count has no table limit to stop at.
    return true;
  });
  return QPX_STATUS_SUCCESS;
}
