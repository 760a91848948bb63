#include "vu/nvme_legacy_vendor.h"

#include <climits>

#include "base/log.h"
#include "base/status.h"
#include "config/qpx_config.h"
#include "vu/nvme_vendor_model_sets.h"
#include "vu/nvme_vendor_opcode.h"

namespace {

// An operation's opcode and CDW10 with its two messages (transport failure,
// rejected command).
struct VU_COMMAND {
  uint8_t ucOpcode;
  uint32_t uiCDW10;
  const char* strTransportFailure;
  const char* strCompletionFailure;
};

// CDW10 values of the commands.
const uint32_t kCdw10BadBlockCountPartner = 0x4B;
const uint32_t kCdw10BadBlockCount = 0x32;
const uint32_t kCdw10BadBlockInfoOlder = 0x37;
const uint32_t kCdw10BadBlockInfoPartner = 0x4C;
const uint32_t kCdw10LockControl = 0x03;
const uint32_t kCdw10CreateNamespace = 0xC0;
const uint32_t kCdw10DeleteNamespace = 0xC4;
const uint32_t kCdw10ProductModel = 0x1F;
const uint32_t kCdw10ReadLog = 0x44;
const uint32_t kCdw10DefectData = 0x32;
const uint32_t kCdw10ConfigRead = 0x92;
const uint32_t kCdw10EraseCountTosk = 0x29;
const uint32_t kCdw10SubCommandRead = 0x400;
const uint32_t kCdw10FirmwareLog = 0x2B;
const uint32_t kCdw10OOBFirmware = 0x03;

// Time-outs the operations fix, in seconds.
const int kTimeoutShortS = 10;
const int kTimeoutLogS = 30;
const int kTimeoutRegisterS = 20;
const int kTimeoutDeleteNamespaceS = 1200;
const int kTimeoutSMIClearS = 5;

const VU_COMMAND kGetUserParameters = {NVME_VU_OPCODE_READ, 0x91, "Failed to retrieve User Parameters!\n",
                                       "VU Get User Params failed with status code %X\n"};
const VU_COMMAND kGetSystemParameters = {NVME_VU_OPCODE_READ, 0x92, "Failed to retrieve System Parameters!\n",
                                         "VU Get Sys Params failed with status code %X\n"};
const VU_COMMAND kWriteUserParameters = {NVME_VU_OPCODE_WRITE, 0xAC, "Failed to write User Parameters!\n",
                                         "VU Write User Params failed with status code %X\n"};
const VU_COMMAND kWriteSystemParameters = {NVME_VU_OPCODE_WRITE, 0xBF, "Failed to write System Parameters!\n",
                                           "VU Write Sys Params failed with status code %X\n"};
const VU_COMMAND kGetDriveConfigData = {NVME_VU_OPCODE_READ, 0x92,
                                        "Get Drive Config Data NVME VU Command Failed!\n",
                                        "VU Get Drive Config Data NVME failed with status code %X\n"};

// The counter and sensor reads with their fixed CDW12.
struct VU_FIXED_READ {
  VU_COMMAND command;
  uint32_t uiCDW12;
};
const VU_FIXED_READ kSMARTCounters = {
    {NVME_VU_OPCODE_READ, 0x60, "Failed to retrieve Smart Counters!\n",
     "VU Get Smart Counters failed with status code %X\n"},
    0xC4};
const VU_FIXED_READ kReadWriteOperationsPerSecond = {
    {NVME_VU_OPCODE_READ, 0x61, "Failed to retrieve Read Write Operations Per Second!\n",
     "VU Read Write Operations Per Second failed with status code %X\n"},
    0x08};
const VU_FIXED_READ kCPU1Counters = {
    {NVME_VU_OPCODE_READ, 0x62, "Failed to retrieve CPU1 Counters!\n",
     "VU Get CPU1 Counters failed with status code %X\n"},
    0xC0};
const VU_FIXED_READ kFlashProgramCounter = {
    {NVME_VU_OPCODE_READ, 0x90, "Failed to Read Flash Program Counter!\n",
     "VU Read Flash Program Counter failed with status code %X\n"},
    0x30};
const VU_FIXED_READ kAllTemperatureSensors = {
    {NVME_VU_OPCODE_READ, 0x46, "Failed to Read All Temperature Sensors!\n",
     "VU Read All Temperature Sensors failed with status code %X\n"},
    0x20};

// The messages of the two erase-count reads.
const char kEraseCountTransportFailure[] = "Get erase count NVME VU Command failed!\n";
const char kEraseCountCompletionFailure[] = "VU Get erase count NVME failed with status code %X\n";

// Sub-commands of the C2h-based reads (CDW12).
const VARESK_VU_CDW12 kEraseCountSubCommand = {0xFA, 0x04, 0x10, 0x00};
const VARESK_VU_CDW12 kUB2SBTableSubCommand = {0x71, 0x00, 0x00, 0x00};

// CDW15 of the firmware log: with a log id, and without.
const uint32_t kFirmwareLogCdw15WithId = 0x3FF;
const uint32_t kFirmwareLogCdw15First = 0x400;
// PRP2 of the out-of-band firmware read, as the drive expects it.
const uint64_t kOOBFirmwarePrp2 = 12;
// CDW12 of the SMI clear.
const uint32_t kSMIClearSMARTAndTelemetry = 0x0E;

uint32_t Low32(uint64_t ullValue) { return static_cast<uint32_t>(ullValue & 0xFFFFFFFFu); }
uint32_t High32(uint64_t ullValue) { return static_cast<uint32_t>(ullValue >> 32); }

uint32_t Cdw12Of(const VARESK_VU_CDW12& sSubCommand) {
  return sSubCommand.ucSubCode | sSubCommand.ucCmdClass << 8 | sSubCommand.ucCmdCode << 16 |
         static_cast<uint32_t>(sSubCommand.ucCmdSpecific) << 24;
}

int NotSupported(const char* strFunction, PDRIVE_INFO pDrive, const char* strFormat) {
  LogMessage(strFunction, LOGLEVEL_ERROR, strFormat, pDrive->strDriveId);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

// A command without data.
int SendAction(const char* strFunction, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND& cmd, int nTimeout,
               const char* strTransportFailure, const char* strCompletionFailure) {
  return SendNVMEVendorCommand(strFunction, pDrive, &cmd, nullptr, 0, nTimeout, strTransportFailure,
                               strCompletionFailure);
}

// A command that moves nBuffersize bytes of pBuffer (the direction follows
// the opcode); a missing buffer is refused before anything is sent.
int SendData(const char* strFunction, PDRIVE_INFO pDrive, NVME_ADMIN_COMMAND& cmd,
             unsigned char* pBuffer, int nBuffersize, int nTimeout, const char* strTransportFailure,
             const char* strCompletionFailure) {
  if (pBuffer == nullptr || nBuffersize <= 0) return QPX_STATUS_INVALID_PARAMETER;
  return SendNVMEVendorCommand(strFunction, pDrive, &cmd, pBuffer, nBuffersize, nTimeout,
                               strTransportFailure, strCompletionFailure);
}

int SendWithCdw12(const char* strFunction, PDRIVE_INFO pDrive, const VU_COMMAND& command,
                  uint32_t uiCDW12, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(command.ucOpcode, command.uiCDW10);
  cmd.uiCDW12 = uiCDW12;
  return SendData(strFunction, pDrive, cmd, pBuffer, nBuffersize, nTimeout,
                  command.strTransportFailure, command.strCompletionFailure);
}

int FixedRead(const char* strFunction, PDRIVE_INFO pDrive, const VU_FIXED_READ& read,
              unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  return SendWithCdw12(strFunction, pDrive, read.command, read.uiCDW12, pBuffer, nBuffersize, nTimeout);
}

// The lock control action with its code.
int SendLockControl(const char* strFunction, PDRIVE_INFO pDrive, uint32_t uiCode,
                    const char* strTransportFailure, const char* strCompletionFailure) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_ACTION, kCdw10LockControl);
  cmd.uiCDW11 = uiCode;
  return SendAction(strFunction, pDrive, cmd, kTimeoutShortS, strTransportFailure, strCompletionFailure);
}

}  // namespace

int VUBadBlockCountNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const bool bPartner = IsNVMEPartnerSetModel(pDrive->eModel);
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(
      NVME_VU_OPCODE_READ, bPartner ? kCdw10BadBlockCountPartner : kCdw10BadBlockCount);
  cmd.uiCDW12 = bPartner ? static_cast<uint32_t>(nBuffersize) : 2;
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, nTimeout,
                  "Failed to retrieve Bad Block Count!\n",
                  "NVME Bad Block Count failed with status code %X\n");
}

int VUBadBlockInfoNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  (void)nTimeout;  // the list always takes the short time-out
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd;
  if (IsNVMEOlderSetModel(pDrive->eModel)) {
    cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, kCdw10BadBlockInfoOlder);
  } else if (IsNVMEPartnerSetModel(pDrive->eModel)) {
    cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, kCdw10BadBlockInfoPartner);
    cmd.uiCDW13 = 0xFFFF;
    cmd.uiCDW14 = 0xFFFF;
  } else {
    return NotSupported(__func__, pDrive, "Bad Block data not supported for the drive %s\n");
  }
  cmd.uiCDW12 = static_cast<uint32_t>(nBuffersize);
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, kTimeoutShortS,
                  "Failed to retrieve Bad Block data!\n",
                  "NVME Bad Block Retrieval failed with status code %X\n");
}

int VUUnlockAllNVME(PDRIVE_INFO pDrive) {
  return SendLockControl(__func__, pDrive, qpxconfig::kNvmeVuUnlockAllCode,
                         "Failed to send VU Unlock All!\n", "VU Unlock All failed with status code %X\n");
}

int VULockNVME(PDRIVE_INFO pDrive) {
  return SendLockControl(__func__, pDrive, qpxconfig::kNvmeVuLockCode, "Failed to send VU Lock!\n",
                         "VU Lock failed with status code %X\n");
}

int VUCreateNamespace(PDRIVE_INFO pDrive, uint64_t ullEUI, uint64_t ullTotalLogicalBlocks,
                      uint8_t ucFLBAS, uint8_t ucDPS, uint8_t ucPublic, uint8_t ucEPIF, uint8_t ucT10) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_NAMESPACE, kCdw10CreateNamespace);
  cmd.uiCDW11 = Low32(ullEUI);
  cmd.uiCDW12 = High32(ullEUI);
  cmd.uiCDW13 = Low32(ullTotalLogicalBlocks);
  cmd.uiCDW14 = High32(ullTotalLogicalBlocks);
  cmd.uiCDW15 = ucFLBAS + ucDPS * 0x100u + ucPublic * 0x10000u + ucEPIF * 0x20000u + ucT10 * 0x40000u;
  return SendAction(__func__, pDrive, cmd, kTimeoutLogS,
                    "Create namespace VU Command failed on drive %s\n",
                    "Create namespace VU command indicates failure with status code %X\n");
}

int VUDeleteNamespace(PDRIVE_INFO pDrive, uint32_t uiNameSpaceID, uint64_t ullEUI, uint8_t ucPublic) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_NAMESPACE, kCdw10DeleteNamespace);
  cmd.uiNamespaceId = uiNameSpaceID;
  cmd.uiCDW11 = Low32(ullEUI);
  cmd.uiCDW12 = High32(ullEUI);
  cmd.uiCDW15 = ucPublic * 0x10000u;
  return SendAction(__func__, pDrive, cmd, kTimeoutDeleteNamespaceS,
                    "Delete namespace VU Command failed on drive %s\n",
                    "Delete namespace VU command indicates failure with status code %X\n");
}

int SetProductModelNumber(PDRIVE_INFO pDrive, uint32_t uiProductModel) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_ACTION, kCdw10ProductModel);
  cmd.uiCDW13 = uiProductModel;
  return SendAction(__func__, pDrive, cmd, kTimeoutShortS,
                    "Setting product model number failed on drive %s\n",
                    "Setting product model number failed with status code %X\n");
}

int VUGetUserParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                            uint32_t uiStructureSize, int nTimeout) {
  return SendWithCdw12(__func__, pDrive, kGetUserParameters, uiStructureSize, pBuffer, nBuffersize, nTimeout);
}

int VUGetSystemParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                              uint32_t uiStructureSize, int nTimeout) {
  return SendWithCdw12(__func__, pDrive, kGetSystemParameters, uiStructureSize, pBuffer, nBuffersize,
                       nTimeout);
}

int VUWriteUserParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                              uint32_t uiStructureSize, int nTimeout) {
  return SendWithCdw12(__func__, pDrive, kWriteUserParameters, uiStructureSize, pBuffer, nBuffersize,
                       nTimeout);
}

int VUWriteSystemParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                uint32_t uiStructureSize, int nTimeout) {
  return SendWithCdw12(__func__, pDrive, kWriteSystemParameters, uiStructureSize, pBuffer, nBuffersize,
                       nTimeout);
}

int VUReadLogPage(PDRIVE_INFO pDrive, uint8_t ucLogSelector, uint16_t usLogOffset,
                  uint32_t uiBufferSize, unsigned char* pBuffer) {
  if (uiBufferSize > static_cast<uint32_t>(INT_MAX)) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, kCdw10ReadLog);
  cmd.uiCDW11 = ucLogSelector * 0x10000u + usLogOffset;
  cmd.uiCDW12 = uiBufferSize;
  return SendData(__func__, pDrive, cmd, pBuffer, static_cast<int>(uiBufferSize), kTimeoutLogS,
                  "Get Log Page VU Command failed on drive %s\n",
                  "Get Log Page VU command indicates failure with status code %X\n");
}

int VUGetSMARTCountersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  return FixedRead(__func__, pDrive, kSMARTCounters, pBuffer, nBuffersize, nTimeout);
}

int VUGetReadWriteOperationsPerSecondNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                          int nTimeout) {
  return FixedRead(__func__, pDrive, kReadWriteOperationsPerSecond, pBuffer, nBuffersize, nTimeout);
}

int VUGetCPU1CountersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  return FixedRead(__func__, pDrive, kCPU1Counters, pBuffer, nBuffersize, nTimeout);
}

int VUReadFlashProgramCounterNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                  int nTimeout) {
  return FixedRead(__func__, pDrive, kFlashProgramCounter, pBuffer, nBuffersize, nTimeout);
}

int VUReadAllTemperatureSensorsNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                    int nTimeout) {
  return FixedRead(__func__, pDrive, kAllTemperatureSensors, pBuffer, nBuffersize, nTimeout);
}

int VUReadDefectDataNVME(PDRIVE_INFO pDrive, uint8_t ucReq_PLIST, uint8_t ucReq_GLIST,
                         uint8_t ucAddressDescriptorIndex, uint8_t ucHostAllocationLength,
                         unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, kCdw10DefectData);
  cmd.uiCDW12 = ucHostAllocationLength;
  cmd.uiCDW13 = ucAddressDescriptorIndex;
  cmd.uiCDW14 = ucReq_PLIST * 0x10000u + ucReq_GLIST * 0x100u + 6;  // 6: address format
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, nTimeout,
                  "Read Defect Data VU Command failed!\n",
                  "VU Read Defect Data failed with status code %X\n");
}

int VUConfigReadNVME(PDRIVE_INFO pDrive, uint32_t uiRegAddr, uint32_t* uiRegData) {
  if (pDrive == nullptr || uiRegData == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_ACTION, kCdw10ConfigRead);
  cmd.uiCDW11 = uiRegAddr;
  const int nStatus = SendAction(__func__, pDrive, cmd, kTimeoutRegisterS,
                                 "Sending Config Read VU Command Failed!\n",
                                 "VU Config Read failed with status code %X\n");
  *uiRegData = cmd.CQE[0];  // whatever the drive answered, also on a failure
  return nStatus;
}

int VUGetDriveConfigDataNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (!IsNVMEOlderSetModel(pDrive->eModel)) {
    return NotSupported(__func__, pDrive, "Get Drive Config Data not supported for the drive %s\n");
  }
  return SendWithCdw12(__func__, pDrive, kGetDriveConfigData, static_cast<uint32_t>(nBuffersize), pBuffer,
                       nBuffersize, nTimeout);
}

int VUGetEraseCountVareskNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_FUNCTION_PARTNER, kCdw10SubCommandRead);
  cmd.uiCDW12 = Cdw12Of(kEraseCountSubCommand);
  cmd.uiCDW13 = 0xFFFF0000u;
  cmd.uiCDW14 = 0xFFFFFFFFu;
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, nTimeout, kEraseCountTransportFailure,
                  kEraseCountCompletionFailure);
}

int VUGetEraseCountToskNVME(PDRIVE_INFO pDrive, uint32_t uiTotalChannels, uint32_t uiTotalLUNs,
                            uint32_t uiTotalBlocks, unsigned char* pBuffer, int nBuffersize,
                            int nTimeout) {
  (void)uiTotalChannels;  // the drive takes the geometry from its own tables
  (void)uiTotalLUNs;
  (void)uiTotalBlocks;
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, kCdw10EraseCountTosk);
  cmd.uiCDW12 = static_cast<uint32_t>(nBuffersize);
  cmd.uiCDW13 = 0xFFFFFFFFu;
  cmd.uiCDW14 = 0xFFFFu;
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, nTimeout, kEraseCountTransportFailure,
                  kEraseCountCompletionFailure);
}

int VUDumpUB2SBTable(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_FUNCTION_PARTNER, kCdw10SubCommandRead);
  cmd.uiCDW12 = Cdw12Of(kUB2SBTableSubCommand);
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, nTimeout,
                  "DumpUB2SBTable VU Command Failed!\n",
                  "DumpUB2SBTable VU Command Failed with status code %X\n");
}

int VUGetFirmwareLogNVME(PDRIVE_INFO pDrive, int nBufferSize, unsigned char* pBuffer, int nLogID,
                         int nFirstLog) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (!IsNVMEPartnerSetModel(pDrive->eModel)) {
    return NotSupported(__func__, pDrive, "Get Firmware Log not supported for the drive %s");
  }
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_READ, kCdw10FirmwareLog);
  cmd.uiCDW12 = static_cast<uint32_t>(nBufferSize);
  cmd.uiCDW13 = static_cast<uint32_t>(nLogID);
  cmd.uiCDW14 = static_cast<uint32_t>(nFirstLog);
  cmd.uiCDW15 = nLogID != 0 ? kFirmwareLogCdw15WithId : kFirmwareLogCdw15First;
  return SendData(__func__, pDrive, cmd, pBuffer, nBufferSize, kTimeoutRegisterS,
                  "Failed to retrieve Event Log from drive %s!\n",
                  "Get Firmware Log VU Command failed with status code %X\n");
}

int VUGetOOBFirmware(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout) {
  (void)nTimeout;  // the read always takes 20 s
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  if (!IsNVMEOlderSetModel(pDrive->eModel)) {
    return NotSupported(__func__, pDrive, "Get OOB FW not supported for the drive %s");
  }
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_FUNCTION_OLDER, kCdw10OOBFirmware);
  cmd.uiCDW12 = 0x21;
  cmd.ullPRP2 = kOOBFirmwarePrp2;
  return SendData(__func__, pDrive, cmd, pBuffer, nBuffersize, kTimeoutRegisterS,
                  "Failed to retrieve OOB FW from drive %s!\n",
                  "Get OOB FW VU Command failed with status code %X\n");
}

int VUClearSMARTAndTelemetrySMI(PDRIVE_INFO pDrive) {
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(NVME_VU_OPCODE_SMI, 0);
  cmd.uiCDW12 = kSMIClearSMARTAndTelemetry;
  return SendAction(__func__, pDrive, cmd, kTimeoutSMIClearS,
                    "SMI Clear SMART and Telemetry VU Command failed!\n",
                    "SMI Clear SMART and Telemetry VU Command failed with status code %X\n");
}
