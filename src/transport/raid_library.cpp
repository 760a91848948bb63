/*
 * Loads the RAID controller library at run time and sends every request through its single entry
 * point, ProcessLibCommand. InitStorelib loads and initializes the library and reads the
 * controller list once; ExitStorelib undoes this, at process exit at the latest. The Get functions
 * that take a controller number expect an initialized library, while those that take a drive
 * record initialize it themselves. Replies land in cleared records, and list counts are cut to the
 * capacity of their arrays before callers loop over them.
 */
#include "transport/raid_library.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/log.h"
#include "config/qpx_config.h"
#include "platform/platform.h"

namespace {

constexpr const char kModule[] = "Storelib";
constexpr const char kEntryPoint[] = "ProcessLibCommand";

typedef int (*PROCESS_LIB_COMMAND_FN)(SL_LIB_CMD_PARAM_T* pCommand);

// Process-wide state of the library; the program calls it from one thread.
void* ghLibrary = nullptr;
// Null whenever no library is loaded; ProcessStorelibCommand then answers -1 instead of calling.
PROCESS_LIB_COMMAND_FN gpfnProcessLibCommand = nullptr;
// True from a successful SL_INIT_LIB until SL_EXIT_LIB has been sent; it decides whether the exit
// command is due.
bool gbLibInitialized = false;
bool gbExitRegistered = false;
// Filled by InitStorelib and read through the two controller accessors, which ignore it while the
// library is not initialized. Its count is kept as reported and bounded on reading.
SL_CTRL_LIST_T gsCtrlList;

void AtProcessExit() { ExitStorelib(); }

// Registers the exit handler once, however often the library is initialized and shut down. atexit
// returns 0 on success, so a failed registration is tried again at the next initialization.
void RegisterExit() {
  if (gbExitRegistered) return;
  gbExitRegistered = atexit(AtProcessExit) == 0;
}

// Cuts a reported count to the entries its array holds: 70 reported for 64 entries gives 64, and 5
// stays 5.
uint32_t Bounded(uint32_t uiCount, uint32_t uiEntries) { return uiCount < uiEntries ? uiCount : uiEntries; }

// Copies a text field of a library record into a record of ours: at most
// nSourceSize bytes, ending inside the target.
void CopyField(char* strTarget, size_t nTargetSize, const char* strSource, size_t nSourceSize) {
  // Without room for even the terminator nothing is written; nTargetSize - 1 would otherwise wrap
  // around to a huge length.
  if (nTargetSize == 0) return;
  // The source field may be full and have no terminator, so the search stops at its size. With a
  // target of 8 bytes, a text of 12 is cut to 7 and the terminator.
  size_t n = strnlen(strSource, nSourceSize);
  if (n > nTargetSize - 1) n = nTargetSize - 1;
  memcpy(strTarget, strSource, n);
  strTarget[n] = '\0';
}

void DropOneTrailingSpace(char* strText) {
  const size_t n = strlen(strText);
  // The length test keeps an empty text from being indexed at -1, and the cast is needed because
  // isspace is undefined for negative char values. Only one character goes: a text ending in two
  // spaces keeps the first.
  if (n > 0 && isspace(static_cast<unsigned char>(strText[n - 1]))) strText[n - 1] = '\0';
}

// A query into a cleared record; a library failure gives 19.
int Query(uint8_t ucCmdType, uint8_t ucCmd, uint8_t ucCtrlId, const SL_REFERENCE_T* pRef, void* pData,
          uint32_t uiSize) {
  // Clearing first means that whatever the library leaves unwritten reads as zero. The library's
  // own result is passed on, and the callers turn a nonzero one into a status.
  memset(pData, 0, uiSize);
  return ProcessStorelibCommand(ucCmdType, ucCmd, ucCtrlId, pRef, pData, uiSize);
}

// Builds the reference that names a physical drive by its device id, with all its other bytes
// zero.
SL_REFERENCE_T PhysicalDrive(uint8_t ucDeviceId) {
  SL_REFERENCE_T ref;
  memset(&ref, 0, sizeof ref);
  ref.pdRef.deviceId = ucDeviceId;
  return ref;
}

}  // namespace

QPX_STATUS LoadDll() {
  // Both the handle and the entry point must be present, so a repeated call does not open the
  // library again.
  if (ghLibrary != nullptr && gpfnProcessLibCommand != nullptr) return QPX_STATUS_SUCCESS;
  int nError = 0;
  ghLibrary = PlatformLibraryOpen(qpxconfig::kRaidLibraryPath, &nError);
  if (ghLibrary == nullptr) {
    LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to open storelib library file, error %u.",
               static_cast<unsigned int>(nError));
    return QPX_STATUS_SYSTEM_ERROR;
  }
  gpfnProcessLibCommand = reinterpret_cast<PROCESS_LIB_COMMAND_FN>(PlatformLibrarySymbol(ghLibrary, kEntryPoint));
  if (gpfnProcessLibCommand == nullptr) {
    LogMessage(kModule, LOGLEVEL_DEBUG, "Unable to get Entry Point function address for ProcessLibCommand.Exiting");
    // Closes the library again, since a handle without an entry point is of no use and the next
    // LoadDll would overwrite it with a new one.
    UnloadDLL();
    return QPX_STATUS_SYSTEM_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

// Clearing both pointers makes a second call harmless and stops later commands from jumping into
// unloaded code.
void UnloadDLL() {
  if (ghLibrary != nullptr) PlatformLibraryClose(ghLibrary);
  ghLibrary = nullptr;
  gpfnProcessLibCommand = nullptr;
}

// Packs one request into the library's parameter record and returns the library's result, 0
// meaning success. pData stays the caller's buffer and must hold uiDataSize bytes; both may be
// empty, as for SL_EXIT_LIB.
int ProcessStorelibCommand(uint8_t ucCmdType, uint8_t ucCmd, uint32_t uiCtrlId, const SL_REFERENCE_T* pRef,
                           void* pData, uint32_t uiDataSize) {
  // Nonzero like a library error, so callers need no separate test for a library that is not
  // loaded.
  if (gpfnProcessLibCommand == nullptr) return -1;
  SL_LIB_CMD_PARAM_T command;
  memset(&command, 0, sizeof command);
  command.cmdType = ucCmdType;
  command.cmd = ucCmd;
  command.ctrlId = uiCtrlId;
  // Without a reference the field stays zero from the memset; controller and system commands are
  // sent that way.
  if (pRef != nullptr) command.ref = *pRef;
  command.dataSize = uiDataSize;
  command.pData = pData;
  return gpfnProcessLibCommand(&command);
}

// Brings the library up in three steps: load, SL_INIT_LIB, SL_GET_CTRL_LIST. A failure at any step
// undoes the earlier ones, so the next call starts afresh; after a success, further calls return
// at once.
QPX_STATUS InitStorelib() {
  if (gbLibInitialized) return QPX_STATUS_SUCCESS;
  const QPX_STATUS eLoad = LoadDll();
  if (eLoad != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_DEBUG, "Failed to load DLL, status = %d\n", eLoad);
    return eLoad;
  }
  memset(&gsCtrlList, 0, sizeof gsCtrlList);
  int nResult = ProcessStorelibCommand(SL_CMD_TYPE_SYSTEM, SL_INIT_LIB, 0, nullptr, &gsCtrlList, sizeof gsCtrlList);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to initialize Storelib API with error %d.", nResult);
    // Initialization did not succeed, so the library is only unloaded and gets no SL_EXIT_LIB.
    UnloadDLL();
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // SL_INIT_LIB was given the same buffer, so it is cleared again before the list is read into it.
  memset(&gsCtrlList, 0, sizeof gsCtrlList);
  gbLibInitialized = true;
  nResult = ProcessStorelibCommand(SL_CMD_TYPE_SYSTEM, SL_GET_CTRL_LIST, 0, nullptr, &gsCtrlList, sizeof gsCtrlList);
  RegisterExit();
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get controller list, error = %d.", nResult);
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get controller list\n");
    // The exit command has to go out before UnloadDLL, which clears the entry point it is sent
    // through.
    ProcessStorelibCommand(SL_CMD_TYPE_SYSTEM, SL_EXIT_LIB, 0, nullptr, nullptr, 0);
    UnloadDLL();
    gbLibInitialized = false;
    return QPX_STATUS_SYSTEM_ERROR;
  }
  LogMessage(kModule, LOGLEVEL_DEBUG, "Found %d controllers!", gsCtrlList.count);
  // Only a warning: the stored count stays as it is, and StorelibControllerCount does the
  // limiting.
  if (gsCtrlList.count > SL_MAX_CONTROLLERS) {
    LogMessage(kModule, LOGLEVEL_WARNING, "Controller count %d exceeds the list's %d entries; using %d",
               gsCtrlList.count, SL_MAX_CONTROLLERS, SL_MAX_CONTROLLERS);
  }
  return QPX_STATUS_SUCCESS;
}

// Can be called at any time and more than once. SL_EXIT_LIB is sent only after a successful
// initialization and before the unload; a later InitStorelib loads everything again.
void ExitStorelib() {
  if (gbLibInitialized) {
    ProcessStorelibCommand(SL_CMD_TYPE_SYSTEM, SL_EXIT_LIB, 0, nullptr, nullptr, 0);
    gbLibInitialized = false;
  }
  UnloadDLL();
}

bool IsStorelibInitialized() { return gbLibInitialized; }

// Gives 0 until InitStorelib has succeeded and again after ExitStorelib, so a loop over the
// controllers simply does nothing then.
int StorelibControllerCount() {
  return gbLibInitialized ? static_cast<int>(Bounded(gsCtrlList.count, SL_MAX_CONTROLLERS)) : 0;
}

// Maps a position in the list to the controller number the other queries take. An index outside
// the list gives 0, which is also a valid-looking number, so keep the index below
// StorelibControllerCount.
uint8_t StorelibControllerNumber(int nIndex) {
  if (nIndex < 0 || nIndex >= StorelibControllerCount()) return 0;
  // Only the low byte is kept, since the queries take an 8-bit controller number: 0x0102 would
  // give 2.
  return static_cast<uint8_t>(gsCtrlList.ctrlId[nIndex] & 0xFFu);
}

// Does not initialize the library: if none is loaded, the -1 from the command ends as
// QPX_STATUS_SYSTEM_ERROR.
QPX_STATUS GetCtrlInfo(uint8_t ucCtrlId, MR_CTRL_INFO* pCtrlInfo) {
  if (pCtrlInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nResult = Query(SL_CMD_TYPE_CONTROLLER, SL_GET_CTRL_INFO, ucCtrlId, nullptr, pCtrlInfo, sizeof *pCtrlInfo);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get controller info for controller %u, error = %d.", ucCtrlId,
               nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // The product name may fill its field without a terminator, so it is copied into a terminated
  // buffer before it is printed with %s.
  char strName[MR_CTRL_PRODUCT_NAME_LENGTH + 1];
  CopyField(strName, sizeof strName, pCtrlInfo->productName, sizeof pCtrlInfo->productName);
  LogMessage(kModule, LOGLEVEL_DEBUG, "Got controller info for controller %u (%s)!", ucCtrlId, strName);
  return QPX_STATUS_SUCCESS;
}

// On success the caller owns the list and must release it with free(). On failure *ppPDList is
// null and nothing is left to release.
QPX_STATUS GetPhysicalDeviceList(uint8_t ucCtrlId, MR_PD_LIST** ppPDList) {
  if (ppPDList == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *ppPDList = static_cast<MR_PD_LIST*>(calloc(1, sizeof(MR_PD_LIST)));
  if (*ppPDList == nullptr) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to allocate buffer for RAID physical devices for controller %u.",
               ucCtrlId);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const int nResult = Query(SL_CMD_TYPE_CONTROLLER, SL_GET_PD_LIST, ucCtrlId, nullptr, *ppPDList, sizeof(MR_PD_LIST));
  if (nResult != 0) {
    free(*ppPDList);
    *ppPDList = nullptr;
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get physical device list for controller %u, error = %d.",
               ucCtrlId, nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // The log shows the count as the library reported it; the line after it limits the count to the
  // entries in the record.
  LogMessage(kModule, LOGLEVEL_DEBUG, "Got physical device list for controller %u, PD count = %u!", ucCtrlId,
             (*ppPDList)->count);
  (*ppPDList)->count = Bounded((*ppPDList)->count, MR_MAX_PD_ENTRIES);
  return QPX_STATUS_SUCCESS;
}

// Reads the record of one drive, chosen by its device id on that controller. After a failure the
// caller's record no longer holds its earlier content, because Query clears it first.
QPX_STATUS GetPhysicalDeviceInfo(uint8_t ucCtrlId, uint8_t ucDeviceId, MR_PD_INFO* pPDInfo) {
  if (pPDInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const SL_REFERENCE_T ref = PhysicalDrive(ucDeviceId);
  const int nResult = Query(SL_CMD_TYPE_PD, SL_GET_PD_INFO, ucCtrlId, &ref, pPDInfo, sizeof *pPDInfo);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get physical device info for controller %u device %u, error = %d.",
               ucCtrlId, ucDeviceId, nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetPCIInfo(uint8_t ucCtrlId, MR_DRV_PCI_INFORMATION* pPCIInfo) {
  if (pPCIInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nResult = Query(SL_CMD_TYPE_CONTROLLER, SL_GET_PCI_INFO, ucCtrlId, nullptr, pPCIInfo, sizeof *pPCIInfo);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get PCI info for controller %u, error = %d.", ucCtrlId, nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetLogicalDeviceList(uint8_t ucCtrlId, MR_LD_LIST* pLDList) {
  if (pLDList == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nResult = Query(SL_CMD_TYPE_CONTROLLER, SL_GET_LD_LIST, ucCtrlId, nullptr, pLDList, sizeof *pLDList);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get logical device list for controller %u, error = %d.", ucCtrlId,
               nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  LogMessage(kModule, LOGLEVEL_DEBUG, "Got logical device list for controller %u, LD count = %u!", ucCtrlId,
             pLDList->ldCount);
  // Limited after logging, so the log keeps the reported count while callers can loop up to
  // ldCount.
  pLDList->ldCount = Bounded(pLDList->ldCount, MR_MAX_LD_ENTRIES);
  return QPX_STATUS_SUCCESS;
}

// Lists the physical drives behind one logical drive, which is addressed by its target id through
// ldRef rather than by a device id.
QPX_STATUS GetPhysicalDevicesInLD(uint8_t ucCtrlId, uint8_t ucTargetId, SL_PD_IN_LD_T* pPDInLD) {
  if (pPDInLD == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  SL_REFERENCE_T ref;
  memset(&ref, 0, sizeof ref);
  ref.ldRef.targetId = ucTargetId;
  const int nResult = Query(SL_CMD_TYPE_LD, SL_GET_PD_IN_LD, ucCtrlId, &ref, pPDInLD, sizeof *pPDInLD);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get PDs in LD info for controller %u ld %u, error = %d.", ucCtrlId,
               ucTargetId, nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // Callers index the drive array by this count, so it must not exceed the array.
  pPDInLD->count = Bounded(pPDInLD->count, SL_MAX_PD_IN_LD);
  return QPX_STATUS_SUCCESS;
}

// Reads which operating system device each logical drive of the controller appears as;
// CopyLDOSDevice then searches the result.
QPX_STATUS GetLDDistribution(uint8_t ucCtrlId, SL_DRIVE_DISTRIBUTION_T* pDistribution) {
  if (pDistribution == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const int nResult = Query(SL_CMD_TYPE_CONTROLLER, SL_LD_DISTRIBUTION, ucCtrlId, nullptr, pDistribution,
                            sizeof *pDistribution);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR,
               "Failed to get logical device distribution info for controller %u, error = %d.", ucCtrlId, nResult);
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get Logical device distribution from ctrl %u\n", ucCtrlId);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  // The count is signed: a negative one lists nothing.
  const int32_t nCount = pDistribution->mappedDevicesCount;
  // Bounded takes unsigned values and would turn -1 into the maximum, so the signed count is
  // clamped here: -1 gives 0, and a count above SL_MAX_MAPPED_DEVICES gives that limit.
  pDistribution->mappedDevicesCount = nCount < 0 ? 0 : nCount > SL_MAX_MAPPED_DEVICES ? SL_MAX_MAPPED_DEVICES : nCount;
  return QPX_STATUS_SUCCESS;
}

// Stores the device name of the first entry whose target id matches. If none matches, the drive's
// strLDOSDev keeps its old content, and the caller is not told.
void CopyLDOSDevice(const SL_DRIVE_DISTRIBUTION_T& distribution, unsigned char ucLogicalDeviceID,
                    PDRIVE_INFO pDrive) {
  // The second bound keeps the loop inside the array even for a distribution whose count has not
  // been clamped by GetLDDistribution.
  for (int32_t i = 0; i < distribution.mappedDevicesCount && i < SL_MAX_MAPPED_DEVICES; ++i) {
    const SL_DRIVE_DISTRIBUTION_ENTRY& entry = distribution.mappedDevices[i];
    if (entry.targetId != ucLogicalDeviceID) continue;
    CopyField(pDrive->sAvagoRaidInfo.strLDOSDev, sizeof pDrive->sAvagoRaidInfo.strLDOSDev, entry.osDeviceName,
              sizeof entry.osDeviceName);
    return;
  }
}

// Looks up the device name of one logical drive on the drive's controller. Success means that the
// distribution was read, not that a name was found.
QPX_STATUS GetLDOSDevice(PDRIVE_INFO pDrive, unsigned char ucLogicalDeviceID) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) return eInit;
  // The nothrow form gives null instead of an exception, so a lack of memory becomes a status. The
  // pointer frees the record on each return path, and Query clears it before use.
  std::unique_ptr<SL_DRIVE_DISTRIBUTION_T> pDistribution(new (std::nothrow) SL_DRIVE_DISTRIBUTION_T);
  if (pDistribution == nullptr) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  const QPX_STATUS eStatus = GetLDDistribution(pDrive->sAvagoRaidInfo.ucRaidCtrlID, pDistribution.get());
  if (eStatus == QPX_STATUS_SUCCESS) CopyLDOSDevice(*pDistribution, ucLogicalDeviceID, pDrive);
  return eStatus;
}

// Fills the drive's driver name and version from the controller's driver. Both texts are written
// only after the query succeeds, so a failure leaves the earlier ones in place.
QPX_STATUS GetDriverVersionStorelib(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) return eInit;
  const uint8_t ucCtrlId = pDrive->sAvagoRaidInfo.ucRaidCtrlID;
  MR_DRV_DRIVER_VERSION version;
  const int nResult =
      Query(SL_CMD_TYPE_CONTROLLER, SL_GET_DRIVER_VER, ucCtrlId, nullptr, &version, sizeof version);
  if (nResult != 0) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get driver version for controller %u, error = %d.", ucCtrlId,
               nResult);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  PDRIVER_INFO pDriver = &pDrive->sDriver;
  CopyField(pDriver->strDriverName, sizeof pDriver->strDriverName, version.driverName, sizeof version.driverName);
  CopyField(pDriver->strDriverVersion, sizeof pDriver->strDriverVersion, version.driverVersion,
            sizeof version.driverVersion);
  // Trimming comes after the copy because it needs terminated text, and a text cut to fit may
  // itself end in a space.
  DropOneTrailingSpace(pDriver->strDriverName);
  DropOneTrailingSpace(pDriver->strDriverVersion);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetTCGDetailsStorelib(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) return eInit;
  const uint8_t ucCtrlId = pDrive->sAvagoRaidInfo.ucRaidCtrlID;
  const uint8_t ucDeviceId = pDrive->sAvagoRaidInfo.ucRaidDeviceId;
  MR_PD_INFO info;
  const QPX_STATUS eStatus = GetPhysicalDeviceInfo(ucCtrlId, ucDeviceId, &info);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get physical device info from controller id %u device %u, status = %d\n",
               ucCtrlId, ucDeviceId, eStatus);
    // Any failure to read the drive's record is reported as a missing drive, whatever the
    // library's error was; the log line keeps the inner status.
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }
  // Only ever sets the locked state. When the bit is clear, eTCGStatus keeps the value it had
  // before the call.
  if (info.security & MR_PD_SECURITY_FDE_ENABLED) pDrive->eTCGStatus = TCG_STATUS_LOCKED;
  return QPX_STATUS_SUCCESS;
}

// Collects the controller's texts and, for a drive in an array, the RAID level of its logical
// drive: drive to logical drive, then logical drive to array entry. The result is cleared once the
// library is up, so later failures leave it all zero, while an initialization failure leaves it
// untouched.
QPX_STATUS GetMegaRaidControllerDetails(PDRIVE_INFO pDrive, MR_CTRL_DETAILS* pRaidCtrlInfo) {
  if (pDrive == nullptr || pRaidCtrlInfo == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const QPX_STATUS eInit = InitStorelib();
  if (eInit != QPX_STATUS_SUCCESS) return eInit;
  memset(pRaidCtrlInfo, 0, sizeof *pRaidCtrlInfo);
  const uint8_t ucCtrlId = pDrive->sAvagoRaidInfo.ucRaidCtrlID;
  const uint8_t ucDeviceId = pDrive->sAvagoRaidInfo.ucRaidDeviceId;
  // Both buffers are allocated before either is checked, and every later path runs on to the
  // common release at the end.
  MR_CTRL_INFO* pCtrlInfo = static_cast<MR_CTRL_INFO*>(calloc(1, sizeof(MR_CTRL_INFO)));
  SL_ARRAY_INFO_T* pArray = static_cast<SL_ARRAY_INFO_T*>(calloc(1, sizeof(SL_ARRAY_INFO_T)));
  QPX_STATUS eResult = QPX_STATUS_SUCCESS;
  if (pCtrlInfo == nullptr || pArray == nullptr) {
    eResult = QPX_STATUS_INSUFFICIENT_RESOURCES;
  } else if (GetCtrlInfo(ucCtrlId, pCtrlInfo) != QPX_STATUS_SUCCESS) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get RAID Conntroller info for Controller ID %u, status = %d\n",
               ucCtrlId, QPX_STATUS_SYSTEM_ERROR);
    eResult = QPX_STATUS_COMMAND_FAILED;
  } else if (pDrive->sAvagoRaidInfo.bIsInArray) {
    // Reached only for a drive in an array; for any other drive the level stays 0 and the texts
    // are still filled in.
    SL_LD_OF_PD_T ldOfPd;
    const SL_REFERENCE_T ref = PhysicalDrive(ucDeviceId);
    int nResult = Query(SL_CMD_TYPE_PD, SL_GET_LD_OF_PD, ucCtrlId, &ref, &ldOfPd, sizeof ldOfPd);
    // Only the first logical drive counts when the drive belongs to several. The target id is then
    // the index into ldInfo: an id of 2 selects ldInfo[2], and an empty list selects entry 0.
    const uint8_t ucLD = nResult == 0 && ldOfPd.count != 0 ? ldOfPd.targetId[0] : 0;
    if (nResult != 0) {
      LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get LD info for controller %u ld %u, error = %d.", ucCtrlId,
                 ucDeviceId, nResult);
      LogMessage(kModule, LOGLEVEL_ERROR,
                 "Failed to get Logical Drive for Controller ID %u, Device ID %u status = %d\n", ucCtrlId, ucDeviceId,
                 QPX_STATUS_SYSTEM_ERROR);
      eResult = QPX_STATUS_COMMAND_FAILED;
    } else if ((nResult = Query(SL_CMD_TYPE_CONFIG, SL_GET_ARRAY_INFO, ucCtrlId, nullptr, pArray,
                                sizeof *pArray)) != 0) {
      LogMessage(kModule, LOGLEVEL_ERROR, "Failed to get Array info for controller %u device %u, error = %d.",
                 ucCtrlId, ucDeviceId, nResult);
      LogMessage(kModule, LOGLEVEL_ERROR,
                 "Failed to get RAID Level for Logical Drive %u of Controller ID %u, Device ID %u status = %d\n", ucLD,
                 ucCtrlId, ucDeviceId, QPX_STATUS_SYSTEM_ERROR);
      eResult = QPX_STATUS_COMMAND_FAILED;
    } else {
      // An entry that is all zeros describes no logical drive.
      const SL_ARRAY_LD_INFO& entry = pArray->ldInfo[ucLD];
      static const SL_ARRAY_LD_INFO kEmpty = {};
      pRaidCtrlInfo->nRaidLevel = memcmp(&entry, &kEmpty, sizeof entry) != 0 ? entry.PRL : 0;
    }
  }
  // The texts are copied only when every step succeeded, so the caller never gets a controller
  // name together with a failure status.
  if (eResult == QPX_STATUS_SUCCESS) {
    CopyField(pRaidCtrlInfo->packageVersion, sizeof pRaidCtrlInfo->packageVersion, pCtrlInfo->packageVersion,
              sizeof pCtrlInfo->packageVersion);
    CopyField(pRaidCtrlInfo->productName, sizeof pRaidCtrlInfo->productName, pCtrlInfo->productName,
              sizeof pCtrlInfo->productName);
    CopyField(pRaidCtrlInfo->serialNo, sizeof pRaidCtrlInfo->serialNo, pCtrlInfo->serialNo,
              sizeof pCtrlInfo->serialNo);
  }
  // free accepts null, so this also covers the case where just one of the two allocations
  // succeeded.
  free(pCtrlInfo);
  free(pArray);
  return eResult;
}
