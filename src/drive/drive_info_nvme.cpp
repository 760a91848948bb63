/*
 * Fills the NVMe part of a drive record from identify data, features and log pages.
 * GetDriveInfoNVME chooses FillOnHost or FillOverSerial by the driver type. Both read the
 * controller identify data first, because the identity, slot, capacity and temperature-limit steps
 * take their values from the copy kept in the record. The host path then adds namespaces, memory
 * buffer, self-test, health, write cache and security state. A required step that fails ends the
 * fill and leaves in the record what the earlier steps stored.
 */
#include "drive/drive_info_nvme.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/byte_fields.h"
#include "base/log.h"
#include "cmdset/tcg_discovery.h"
#include "base/text_utils.h"
#include "cmdset/nvme_commands.h"
#include "record/nvme_layouts.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/scsi_commands.h"
#include "drive/drive_status.h"
#include "drive/host_facts.h"
#include "drive/model_detection_nvme.h"
#include "drive/nvme_namespace_records.h"
#include "drive/nvme_pci_info.h"

namespace {

constexpr unsigned char kLogSelfTest = 0x06;
constexpr int kSelfTestLogSize = 568;          // read length; byte 0 is the current operation
constexpr unsigned char kLogHealth = 0x02;
constexpr uint32_t kFeatureInterruptCoalescing = 0x08;
constexpr size_t kHmbAttributesSize = 4096;    // host memory buffer attributes of Get Features 0Dh
constexpr unsigned char kTemperaturePage = 0x2F;
constexpr unsigned short kTemperaturePageLength = 16;
constexpr size_t kTemperatureByte = 10;

// Models whose device self-test log tells whether a self-test is running.
const MODEL_SPAN kModelsReportingSelfTest[] = {P1X80, Y8, P1Z40, P1X80S, P1Z40V, P1Z60, Y2S, PRYLE, P2Q60, Y9};

// Texts of a record whose controller identify data could not be read.
const char kSerialNotFound[] = "Serial No is not found";
const char kModelNotFound[] = "Model No is not found";
const char kFirmwareNotFound[] = "FW not found";

// nCount bytes of identify text into a record field: blanks trimmed at both
// ends, cleaned, cut to fit the field with its terminator.
void StoreIdentityText(char* strField, size_t nFieldSize, const char* pSource, size_t nCount) {
  char strText[64] = {};
  // Identify text has no terminator of its own. The cut to 63 characters leaves the last zero of
  // strText in place for the string functions below.
  if (nCount > sizeof(strText) - 1) nCount = sizeof(strText) - 1;
  memcpy(strText, pSource, nCount);
  TrimStartingAndTrailingWhiteSpaces(strText);
  RemoveNonAlphaNumericCharacters(strText);
  // Measured after trimming and cleaning, since both can shorten the text.
  size_t nLength = strlen(strText);
  if (nLength > nFieldSize - 1) nLength = nFieldSize - 1;
  // Clearing the whole field removes the tail of a longer text from an earlier fill and supplies
  // the terminator.
  memset(strField, 0, nFieldSize);
  memcpy(strField, strText, nLength);
}

void FillIdentity(PDRIVE_INFO pDrive) {
  // Works on the copy in the record, so ReadControllerIdentify must have succeeded before.
  const NVME_IDD_CONTROLLER_CAP& cap = pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities;
  StoreIdentityText(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), cap.strSerialNumber,
                    sizeof(cap.strSerialNumber));
  StoreIdentityText(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), cap.strModelNumber,
                    sizeof(cap.strModelNumber));
  StoreIdentityText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), cap.strFirmwareRev,
                    sizeof(cap.strFirmwareRev));
  // The OUI's three bytes in the order it is written (identify bytes 75, 74,
  // 73), so that "%02X%02X%02X" of them gives its text.
  uint8_t* pOui = pDrive->NVMEDriveInfo.strIEEEOUI;
  pOui[0] = cap.ucIEEEOUI[2];
  pOui[1] = cap.ucIEEEOUI[1];
  pOui[2] = cap.ucIEEEOUI[0];
}

// The replacement texts take the same route as text from a drive, so they too are cut to their
// fields.
void MarkIdentityNotFound(PDRIVE_INFO pDrive) {
  StoreIdentityText(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), kSerialNotFound,
                    sizeof(kSerialNotFound) - 1);
  StoreIdentityText(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), kModelNotFound,
                    sizeof(kModelNotFound) - 1);
  StoreIdentityText(pDrive->strFirmwareRev, sizeof(pDrive->strFirmwareRev), kFirmwareNotFound,
                    sizeof(kFirmwareNotFound) - 1);
}

// Identify controller into the record; only data the drive returned with a
// good completion is kept.
QPX_STATUS ReadControllerIdentify(PDRIVE_INFO pDrive) {
  // Read into a local buffer first: a failed command leaves the identify data already in the
  // record as it was.
  unsigned char aucIdentify[NVME_IDENTIFY_DATA_SIZE] = {};
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEIdentifyController(pDrive, aucIdentify));
  if (eStatus == QPX_STATUS_SUCCESS) {
    memcpy(&pDrive->NVMEDriveInfo.sControllerIdentify, aucIdentify, sizeof(aucIdentify));
  }
  return eStatus;
}

// A controller without zoned namespaces refuses their identify (44): that
// is expected and logged below ERROR.
LOGLEVEL ZonedRefusalLevel(QPX_STATUS eStatus) {
  return eStatus == QPX_STATUS_NVME_ERROR_INVALID_FIELD ? LOGLEVEL_INFO : LOGLEVEL_ERROR;
}

QPX_STATUS ReadZonedController(PDRIVE_INFO pDrive) {
  unsigned char aucIdentify[NVME_IDENTIFY_DATA_SIZE] = {};
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(
      NVMEIdentifyZoned(pDrive, aucIdentify, 0, NVME_CNS_CSI_CONTROLLER));
  // Assigned on both outcomes, so a refusal also clears a flag left from an earlier fill. The
  // callers only log the failure and go on.
  pDrive->NVMEDriveInfo.bIsZNSSupported = eStatus == QPX_STATUS_SUCCESS;
  if (eStatus == QPX_STATUS_SUCCESS) {
    memcpy(&pDrive->NVMEDriveInfo.sZNSCntrlIdentify, aucIdentify, sizeof(aucIdentify));
  }
  return eStatus;
}

void FillSlotAndPowerStateCounts(PDRIVE_INFO pDrive) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const NVME_IDD_ADM_CMD_SET_ATTR& admin = nvme.sControllerIdentify.admin_command_capabilities;
  // The slot count is a bit field inside the FRMW byte. NVMe keeps it in bits 3:1, so a byte of
  // 16h gives 3 slots.
  nvme.ucNumFirmwareSlots = static_cast<uint8_t>((admin.ucFRMW & NVME_FRMW_SLOT_COUNT_MASK) >> NVME_FRMW_SLOT_COUNT_SHIFT);
  // Kept as reported. NVMe counts this field from zero, so 4 stands for five power states.
  nvme.ucNPSS = admin.ucNPSS;
}

// Capacity not allocated to namespaces, the total NVM capacity as the
// largest free fragment (both only with namespace management), and whether
// the drive has a security subsystem.
void FillCapacityFacts(PDRIVE_INFO pDrive) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  const NVME_IDD_ADM_CMD_SET_ATTR& admin = nvme.sControllerIdentify.admin_command_capabilities;
  // Zeroed first, so a drive without namespace management shows 0 and not values from an earlier
  // fill.
  nvme.ullUnAllocatedSpace = 0;
  nvme.ullLargestMediaFragment = 0;
  if (admin.usOACS & NVME_OACS_NS_MANAGEMENT) {
    // NVMe reports these capacities as 16-byte little-endian numbers. Only the low eight bytes are
    // taken, and the plain copy relies on a little-endian host.
    memcpy(&nvme.ullUnAllocatedSpace, admin.ucUNVMCAP, sizeof(nvme.ullUnAllocatedSpace));
    memcpy(&nvme.ullLargestMediaFragment, admin.ucTNVMCAP, sizeof(nvme.ullLargestMediaFragment));
  }
  // DISABLED is a first value only: FillOnHost uses it as the sign that security discovery is
  // worth running. On the serial path it stays as set here.
  pDrive->eTCGStatus = (admin.usOACS & NVME_OACS_SECURITY) ? TCG_STATUS_DISABLED : TCG_STATUS_NOT_SUPPORTED;
}

QPX_STATUS ReadHostMemoryBuffer(PDRIVE_INFO pDrive) {
  NVME_HMB_DATA& hmb = pDrive->NVMEDriveInfo.sHmbData;
  const NVME_IDD_ADM_CMD_SET_ATTR& admin = pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities;
  memset(&hmb, 0, sizeof(hmb));
  // A preferred size of 0 means the drive asks for no host memory. The cleared record then says
  // "not supported", and no command is sent.
  if (admin.uiHMPRE == 0) return QPX_STATUS_SUCCESS;
  // Support and size limits come from the identify data, so they stand even when the feature read
  // below fails.
  hmb.bIsHMBSupported = true;
  hmb.uiHmpre = admin.uiHMPRE;
  hmb.uiHmmin = admin.uiHMMIN;
  hmb.uiHmminds = admin.uiHmminds;
  hmb.uiHmmaxd = admin.uiHmmaxd;
  // The nothrow form turns a lack of memory into a status rather than an exception, and the
  // trailing () zeroes the buffer.
  std::unique_ptr<unsigned char[]> pAttributes(new (std::nothrow) unsigned char[kHmbAttributesSize]());
  if (!pAttributes) return QPX_STATUS_MALLOC_FAILED;
  uint32_t uiResult = 0;
  if (NVMEGetFeatures(pDrive, NVME_FEATURE_HOST_MEMORY_BUFFER, &uiResult, pAttributes.get(), 0, 0) !=
      QPX_STATUS_SUCCESS) {
    // The buffer is then taken as not enabled.
    LogMessage(__func__, LOGLEVEL_INFO, "Failed to get HMB data for %s\n", pDrive->strDriveId);
    return QPX_STATUS_SUCCESS;
  }
  // Any other value than 0 counts as enabled; only then are the attributes decoded.
  if (uiResult == 0) return QPX_STATUS_SUCCESS;
  hmb.bIsHMBEnabled = true;
  // The attributes begin with four 32-bit little-endian fields at offsets 0, 4, 8 and 12: the
  // bytes 00 04 00 00 give 400h, or 1024.
  hmb.uiHsize = static_cast<uint32_t>(LittleEndianField(pAttributes.get(), 4));
  hmb.uiHmdlla = static_cast<uint32_t>(LittleEndianField(pAttributes.get() + 4, 4));
  hmb.uiHmdlua = static_cast<uint32_t>(LittleEndianField(pAttributes.get() + 8, 4));
  hmb.uiHmdlec = static_cast<uint32_t>(LittleEndianField(pAttributes.get() + 12, 4));
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckSelfTestInProgress(PDRIVE_INFO pDrive) {
  // For a model outside the list no log is read and the fill goes on as if no test were running.
  // The model must therefore be known before this call.
  if (!IsModelInRanges(pDrive->eModel, kModelsReportingSelfTest)) {
    return QPX_STATUS_SUCCESS;
  }
  unsigned char aucLog[kSelfTestLogSize] = {};
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEGetLogPage(pDrive, kLogSelfTest, aucLog, kSelfTestLogSize, 0, 0));
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  if (aucLog[0] == 0) return QPX_STATUS_SUCCESS;
  // The busy state is set here because GetDriveInfoNVME does not translate the self-test status
  // itself. That status also ends the fill, so a drive under test gets no new health log.
  pDrive->eDriveStatus = DRIVE_STATUS_IS_BUSY;
  return QPX_STATUS_SELFTEST_IN_PROGRESS;
}

// The SMART / health log into the record, with the identify data's warning
// and critical composite temperatures in its reserved bytes 232-235.
QPX_STATUS ReadHealthLog(PDRIVE_INFO pDrive) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Collected in a local structure, so the record keeps its previous health data when the read
  // fails.
  NVME_SMART_DATA sHealth;
  memset(&sHealth, 0, sizeof(sHealth));
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(
      NVMEGetLogPage(pDrive, kLogHealth, reinterpret_cast<unsigned char*>(&sHealth), sizeof(sHealth), 0, 0));
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get SMART Log data for %s\n", pDrive->strDriveId);
    return eStatus;
  }
  sHealth.usWCTEMP = nvme.sControllerIdentify.admin_command_capabilities.usWCTEMP;
  sHealth.usCCTEMP = nvme.sControllerIdentify.admin_command_capabilities.usCCTEMP;
  nvme.sSmart = sHealth;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ReadWriteCache(PDRIVE_INFO pDrive) {
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  // Bit 0 tells whether a volatile write cache is present; without one the drive is not asked for
  // its setting.
  if (!(nvme.sControllerIdentify.nvm_command_capabilties.ucVWC & 0x01)) {
    nvme.eWriteCacheStatus = WC_NOT_SUPPORTED;
    return QPX_STATUS_SUCCESS;
  }
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMEGetVolatileWriteCache(pDrive));
  if (eStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get Volatile Write Cache\n");
  return eStatus;
}

// A drive of this host, reached through the NVMe driver.
QPX_STATUS FillOnHost(PDRIVE_INFO pDrive) {
  // A failure here does not end the fill, but the outcome is remembered to judge an identify
  // failure below.
  const bool bPciFactsRead = GetDrivePCIInfo(pDrive) == QPX_STATUS_SUCCESS;
  if (!bPciFactsRead) LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get PCI Info from %s", pDrive->strDriveId);
  QPX_STATUS eStatus = ReadControllerIdentify(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get controller identify data from %s", pDrive->strDriveId);
    // PCI facts together with a system error mean the device is there but does not identify
    // itself. Only then are the replacement texts stored and the status changed; other errors are
    // returned unchanged.
    if (eStatus == QPX_STATUS_SYSTEM_ERROR && bPciFactsRead) {
      MarkIdentityNotFound(pDrive);
      eStatus = QPX_STATUS_DRIVE_NOT_VALID;
    }
    return eStatus;
  }
  const QPX_STATUS eZoned = ReadZonedController(pDrive);
  if (eZoned != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, ZonedRefusalLevel(eZoned), "Failed to get zns controller information for NVME drive %s!\n",
               pDrive->strDriveId);
  }
  FillIdentity(pDrive);
  // Needs the identify data just read. The second lookup runs only if this one leaves the model
  // unsupported, so it cannot override a model already found.
  GetNVMEDriveModel(pDrive, &pDrive->NVMEDriveInfo.sControllerIdentify);
  if (pDrive->eModel == UNSUPPORTED_MODEL) GetNVMEDriveModelMPN(pDrive);
  eStatus = GetDriverInfo(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get driver details for %s", pDrive->strDriveId);
    return eStatus;
  }
  unsigned char aucList[NVME_NAMESPACE_LIST_SIZE];
  // The list obtained here is the input of FillNamespaceRecords, so the two calls must stay in
  // this order.
  eStatus = ReadActiveNamespaces(pDrive, aucList);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  FillSlotAndPowerStateCounts(pDrive);
  eStatus = FillNamespaceRecords(pDrive, aucList);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  FillCapacityFacts(pDrive);
  if ((eStatus = ReadHostMemoryBuffer(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  // A running self-test ends the fill at this point, before the health log, the write cache and
  // the security state.
  if ((eStatus = CheckSelfTestInProgress(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = ReadHealthLog(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  if ((eStatus = ReadWriteCache(pDrive)) != QPX_STATUS_SUCCESS) return eStatus;
  // Placed after the health log and write cache reads, so that this fill's data is in the record
  // when the status is decided.
  DetermineDriveStatusNVME(pDrive);
  // These two models skip the security discovery and keep the eTCGStatus that FillCapacityFacts
  // set.
  if (pDrive->eModel == Y3 || pDrive->eModel == R7) return QPX_STATUS_SUCCESS;
  // A drive whose discovery fails is taken as locked; the fill still succeeds.
  if (pDrive->eTCGStatus == TCG_STATUS_DISABLED && GetTCGDetails(pDrive) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get discovery details from %s, unable to check locked status!\n",
               pDrive->strDriveId);
    pDrive->eTCGStatus = TCG_STATUS_LOCKED;
  }
  return QPX_STATUS_SUCCESS;
}

// A drive reached through the serial transport: identity, namespace count,
// capacities and health log only.
QPX_STATUS FillOverSerial(PDRIVE_INFO pDrive) {
  // Set before the first command goes out. IsDriveValid later accepts a record with this flag
  // without a probe, provided its model is known.
  pDrive->bSendOverUART = true;
  QPX_STATUS eStatus = ReadControllerIdentify(pDrive);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get controller info over UART for NVME drive!\n");
    return eStatus;
  }
  const QPX_STATUS eZoned = ReadZonedController(pDrive);
  if (eZoned != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, ZonedRefusalLevel(eZoned), "Failed to get zns controller info over UART for NVME drive!\n");
  }
  FillIdentity(pDrive);
  // The name is made up from the index, so index 2 becomes "/dev/nvme2" and replaces whatever
  // strDriveId held.
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "/dev/nvme%d", pDrive->nDriveIndex);
  GetNVMEDriveModelMPN(pDrive);
  GetPCIDeviceIDMPN(pDrive);
  // GetDrivePCIInfo is not called on this path, so the vendor comes from the identify data.
  pDrive->NVMEDriveInfo.sPCIInfo.nVendorId =
      pDrive->NVMEDriveInfo.sControllerIdentify.controller_capabilities.usPCIVendorId;
  unsigned char aucList[NVME_NAMESPACE_LIST_SIZE];
  // The list itself is not used further here: no namespace records are filled over the serial
  // transport.
  eStatus = ReadActiveNamespaces(pDrive, aucList);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  FillSlotAndPowerStateCounts(pDrive);
  FillCapacityFacts(pDrive);
  // The last step, so its status is the result of the whole fill.
  return ReadHealthLog(pDrive);
}

}  // namespace

QPX_STATUS GetDriveInfoNVME(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The status is decided afresh from what the drive reports now.
  pDrive->eDriveStatus = DRIVE_STATUS_IN_GOOD_HEALTH;
  // The caller must have set eDriverType beforehand, as nothing in this function determines it.
  const QPX_STATUS eStatus =
      pDrive->NVMEDriveInfo.eDriverType == NVME_OVER_UART ? FillOverSerial(pDrive) : FillOnHost(pDrive);
  // Only these two statuses are turned into a drive status. After other failures eDriveStatus is
  // whatever the steps left, possibly good health, so the returned status must be checked as well.
  if (eStatus == QPX_STATUS_DRIVE_IS_BUSY) pDrive->eDriveStatus = DRIVE_STATUS_IS_BUSY;
  if (eStatus == QPX_STATUS_DRIVE_NOT_VALID) pDrive->eDriveStatus = DRIVE_STATUS_NOT_VALID;
  return eStatus;
}

QPX_STATUS SetInterruptCoalescingNVME(PDRIVE_INFO pDrive, uint32_t uiICValue) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // The value goes out as given, with no range check, so the caller has to compose the complete
  // feature value.
  return static_cast<QPX_STATUS>(NVMESetFeatures(pDrive, kFeatureInterruptCoalescing, uiICValue, false, nullptr));
}

// Reads the temperature through a SCSI-style log page instead of the health log kept in the
// record. A result of 0 also stands for no record or a failed read.
int GetNVMeDriveTemperature(PDRIVE_INFO pDrive) {
  if (!pDrive) return 0;
  unsigned char aucPage[kTemperaturePageLength] = {};
  if (LogSense(pDrive, kTemperaturePage, 0, aucPage, kTemperaturePageLength) != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get temperature log page from %s (%s)\n", pDrive->strDriveId,
               pDrive->strSerialNumber);
    return 0;
  }
  // A single unsigned byte, so the result lies between 0 and 255.
  return aucPage[kTemperatureByte];
}
