/*
 * Turns a row of the command table and a caller's payload into one vendor request. RunVSOperation
 * picks the row by operation id, checks the arguments, asks the row's model rule about the drive,
 * lays the 12-byte header and the payload into one buffer and hands it to ProcessVSCommandNVME,
 * whose status it returns. The table is indexed by position, so its rows must stay in the order of
 * VS_OPERATION_ID. The model rules read the drive record without a null check of their own and
 * rely on the runner having made it first.
 */
#include "vu/nvme_vs_operation.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "vu/nvme_vs_exchange.h"
#include "vu/nvme_vs_layouts.h"

namespace {

// A record of P4L60PRO or P4L60MAX that is not marked NVMe.
bool IsOtherRecordOfP4L60(const DRIVE_INFO* pDrive) {
  // The read and workload rules OR this in, so these two models pass even when the record's type
  // is not NVMe. An NVMe record of the same models gets false here and has to be matched by a
  // rule's model list.
  return pDrive->eDriveType != NVME && (pDrive->eModel == P4L60PRO || pDrive->eModel == P4L60MAX);
}

// ---- Model rules ----------------------------------------------------------

bool MirovelleWriteModels(const DRIVE_INFO* d) {
  // Shared by the FConfig write, local-log write and UART-disable rows, so a model added here
  // gains all three commands. In these lists a braced pair is one span of models and a bare name
  // stands for a single model.
  return IsNvmeModelIn(d, {P1X80, Y8, {P1Z40, P1X80S}, P1Z40V, P2Q60, Y9});
}
bool ManufactureWriteModels(const DRIVE_INFO* d) {
  // Lists P1Z60, Y2S and P1W50BGA beyond the Mirovelle write rule, and accepts Tirnel drives as a
  // group through IsTirnelDrive.
  return IsNvmeModelIn(d, {P1X80, Y8, {P1Z40, P1X80S}, P1Z40V, P1Z60, Y2S, {P2Q60, Y9}, P1W50BGA}) ||
         IsTirnelDrive(d);
}
bool MirovelleReadModels(const DRIVE_INFO* d) {
  // Wider than the write rule: P1Z60 and Y2S may be read with the Mirovelle class but are not in
  // the list for writing it. UartBufferModels builds on this rule, so a change here reaches the
  // UART buffer row too.
  return IsNvmeModelIn(d, {P1X80, Y8, {P1Z40, P1X80S}, {P1Z40V, P1Z60}, Y2S, P2Q60, Y9}) || IsOtherRecordOfP4L60(d);
}
bool WorkloadLogModels(const DRIVE_INFO* d) {
  // Unlike the read rule, this one joins Y2S and P2Q60 into a span, so a model the enum places
  // between them is matched here as well.
  return IsNvmeModelIn(d, {P1X80, Y8, {P1Z40, P1X80S}, {P1Z40V, P1Z60}, {Y2S, P2Q60}, Y9}) ||
         IsOtherRecordOfP4L60(d);
}
bool UartBufferModels(const DRIVE_INFO* d) { return MirovelleReadModels(d) || IsNvmeModelIn(d, {{Y3W2, P1X90}}); }
// Used by both MConfig rows, which keeps the read and the write open to the same models.
bool MConfigModels(const DRIVE_INFO* d) { return IsNvmeModelIn(d, {P1Z60, Y2S, P2Q60, Y9}); }
// An exclusion list, the reverse of the other rules: a drive the list does not match is accepted,
// so a new model gets the panic-dump clear unless it falls into one of these entries.
bool PanicDumpModels(const DRIVE_INFO* d) {
  return !IsNvmeModelIn(d, {{P8M60MAX, P8P70PRO}, {P4J30ECO, P4J30PRO}, P1W50, P1W50BGA});
}

}  // namespace

// Class and code per operation. A row whose payload or class varies with the
// drive or the arguments states the common form; the operation's function
// builds the rest.
const VS_OPERATION gaVSOperations[VS_OP_COUNT] = {
    {VS_OP_FIRMWARE_VERSION, "GetFirmwareVersionNVME", MANUFACTURING_VS, 0x18, nullptr, nullptr, true},
    {VS_OP_EVENT_LOG_MARKER, "SetEventLogMarkerNVME", COMMON_VS, 0x05, nullptr, nullptr, false},
    {VS_OP_CLEAR_PANIC_DUMP, "ClearPanicDumpNVME", SKARUL_SPECIFIC_VS, 0x1E, PanicDumpModels, nullptr, false},
    {VS_OP_CAUSE_PANIC_DUMP, "VUCausePanicDump", COMMON_VS, 0x21, nullptr, nullptr, false},
    {VS_OP_SAVE_DUMP_FA, "VUSaveDumpFA", GALDO_SPECIFIC_VS, 0x0D, nullptr, nullptr, false},
    {VS_OP_TOTAL_NAND_PROGRAM_COUNT, "GetTotalNandProgramCountNVME", NAND_VS, 0x0E, nullptr, nullptr, true},
    {VS_OP_TOTAL_NAND_ERASE_COUNT, "GetTotalNandEraseCountNVME", NAND_VS, 0x0D, nullptr, nullptr, true},
    {VS_OP_TOTAL_NAND_BAD_BLOCK_COUNT, "GetTotalNandBadBlockCountNVME", NAND_VS, 0x0B, nullptr, nullptr, true},
    {VS_OP_WRITE_FCONFIG, "VUWriteFConfigData", MIROVELLE_SPECIFIC_VS, 0x58, MirovelleWriteModels,
     "VUWriteFConfigData not supported for the drive %s", false},
    {VS_OP_WRITE_LOCAL_LOG, "VUWriteLocalLog", MIROVELLE_SPECIFIC_VS, 0x4C, MirovelleWriteModels,
     "VUWriteLocalLog not supported for the drive %s", false},
    {VS_OP_WRITE_MANUFACTURE_DATA, "VUWriteManufactureDataNVME", MANUFACTURING_VS, 0x01, ManufactureWriteModels,
     "VUWriteManufactureDataNVME not supported for the drive %s", false},
    {VS_OP_NAND_BLOCK_ERASE_COUNT, "GetNandBlockEraseCountNVME", NAND_VS, 0x10, nullptr, nullptr, true},
    {VS_OP_NAND_BLOCK_READ_COUNT, "GetNandBlockReadCountNVME", NAND_VS, 0x01, nullptr, nullptr, true},
    {VS_OP_DRIVE_CONFIG_DATA, "GetDriveConfigDataNVME", COMMON_VS, 0x06, nullptr, nullptr, true},
    {VS_OP_LOW_LEVEL_FORMAT, "LowLevelFormatNVME", COMMON_VS, 0x01, nullptr, nullptr, false},
    {VS_OP_CLEAR_EVENT_LOG, "ClearEventLogNVME", COMMON_VS, 0x04, nullptr, nullptr, false},
    {VS_OP_CLEAR_EVENT_LOG_NAND, "ClearEventLogNANDNVME", 0x8008, 0x50, nullptr, nullptr, false},
    {VS_OP_CLEAR_EVENT_LOG_BUFFER, "ClearEventLogBufferNVME", 0x8008, 0x4E, nullptr, nullptr, false},
    {VS_OP_UNEL_TO_FILE, "GetUNELNVME", NAND_VS, 0x3B, nullptr, nullptr, true},
    {VS_OP_VT_SWEEP_TO_FILE, "GetVTSweepNVME", NAND_VS, 0x2A, nullptr, nullptr, true},
    {VS_OP_DEFECT_LIST, "GetDefectListNVME", NAND_VS, 0x0C, nullptr, nullptr, true},
    {VS_OP_NAND_PARAMETER_PAGE, "GetNANDParameterPageNVME", NAND_VS, 0x1A, nullptr, nullptr, true},
    {VS_OP_NAND_ERROR_RECOVERY_STATISTICS, "GetNANDErrorRecoveryStatisticsNVME", NAND_VS, 0x0F, nullptr, nullptr,
     true},
    {VS_OP_RAW_DRIVE_CONFIG_DATA, "GetRawDriveConfigDataNVME", MIROVELLE_SPECIFIC_VS, 0x43, MirovelleReadModels,
     nullptr, true},
    {VS_OP_GET_MID, "VUGetMIDNVME", MANUFACTURING_VS, 0x06, nullptr, nullptr, true},
    {VS_OP_READ_MANUFACTURING_DATA, "VUReadManufacturingDataNVME", MANUFACTURING_VS, 0x02, nullptr, nullptr, true},
    {VS_OP_BFM_INFO, "VUGetBFMInfoNVME", 0x800B, 0x01, nullptr, nullptr, true},
    {VS_OP_BFS_INFO, "VUGetBFSInfoNVME", 0x800B, 0x06, nullptr, nullptr, true},
    {VS_OP_CONFIGURE_DEBUG_LOG, "VUConfigureDebugLog", 0x8007, 0x7C, nullptr, nullptr, true},
    {VS_OP_MANAGE_HW_EVENT_LOG, "VUManageHwEventLog", 0x8007, 0x77, nullptr, nullptr, true},
    {VS_OP_READ_FOM_DATA, "VUReadFoMDataNVME", MANUFACTURING_VS, 0x14, nullptr, nullptr, true},
    {VS_OP_READ_VU_DATA, "ReadNvmeVUData", 0, 0, nullptr, nullptr, true},
    {VS_OP_WRITE_MCONFIG, "VUWriteMConfigData", 0x8008, 0x2B, MConfigModels,
     "VUWriteMConfigData not supported for the drive %s", false},
    {VS_OP_READ_MCONFIG, "VUReadMConfigDataNVME", 0x8008, 0x2C, MConfigModels,
     "VUReadMConfigDataNVME not supported for the drive %s", true},
    {VS_OP_READ_FCONFIG, "VUReadFConfigDataNVME", MIROVELLE_SPECIFIC_VS, 0x59, MirovelleReadModels, nullptr, true},
    {VS_OP_TRIGGER_WORKLOAD_LOG, "TriggerMirovelleWorkloadLogRecord", MIROVELLE_SPECIFIC_VS, 0x75,
     WorkloadLogModels, "Command not supported for the drive", false},
    {VS_OP_VRLC_TRIMS, "VUGetUlmarvRLCNandTrimsNVME", NAND_VS, 0x19, nullptr, nullptr, true},
    {VS_OP_TEMPCO_TRIMS, "VUGetUlmarNandTempcoTrimsNVME", NAND_VS, 0x19, nullptr, nullptr, true},
    {VS_OP_CRLC_TRIMS, "VUGetTirnelCRLCNANDTrimsNVME", NAND_VS, 0x19, nullptr, nullptr, true},
    {VS_OP_NAND_TRIMS, "VUGetTirnelNANDTrimsNVME", NAND_VS, 0x19, nullptr, nullptr, true},
    {VS_OP_AVAILABLE_NAND_TRIMS, "GetAvailableTirnelNANDTrims", NAND_VS, 0x19, nullptr, nullptr, true},
    {VS_OP_VT_SWEEP, "VUGetVTSweepNVME", NAND_VS, 0x2A, nullptr, nullptr, true},
    {VS_OP_NAND_UNIFIED_EVENT_LOG, "VUGetNANDUnifiedEventLog", COMMON_VS, 0x18, nullptr, nullptr, true},
    {VS_OP_BACKGROUND_SCAN_BEC, "VUGetBackgroundScanBEC", NAND_VS, 0, nullptr, nullptr, true},
    {VS_OP_VS_PARSER, "VUGetVSParser", BRUSK_SPECIFIC_VS, 0x14, nullptr, nullptr, true},
    {VS_OP_UART_BUFFER, "VUGetUARTBuffer", MIROVELLE_SPECIFIC_VS, 0x79, UartBufferModels, nullptr, true},
    {VS_OP_VKL_INFO, "VUGetVKLInfo", NAND_VS, 0x3E, nullptr, nullptr, true},
    {VS_OP_VKL_DPT_INFO, "VUGetVKLDPTInfo", NAND_VS, 0x3E, nullptr, nullptr, true},
    {VS_OP_UNIFIED_EVENT_LOG, "VUGetUnifiedEventLog", NAND_VS, 0x3B, nullptr, nullptr, true},
    {VS_OP_UNIFIED_EVENT_LOG_THRESHOLD, "VUGetUnifiedEventLogThreshold", NAND_VS, 0x3C, nullptr, nullptr, true},
    {VS_OP_DISABLE_UART, "VUDisableUART", VALIDATION_VS, 0x0A, MirovelleWriteModels, nullptr, false},
    {VS_OP_READ_SPI_NOR, "VUReadSPINOR", COMMON_VS, 0x1E, nullptr, nullptr, true},
    {VS_OP_ERASE_NOR_SECTOR, "VUEraseNORSectorNVME", COMMON_VS, 0x13, nullptr, nullptr, false},
};

int RunVSOperation(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, const VSPayload& payload, unsigned char** ppBuffer,
                   int* pnBufferSize, const VS_REQUEST_FORM& form) {
  // eId is used directly as the index and must be a real operation, below VS_OP_COUNT; the row's
  // own eId field is not compared with it.
  const VS_OPERATION& op = gaVSOperations[eId];
  // Output pointers matter only for a row with bAnswer set. This test also has to come before the
  // model rule, which dereferences pDrive.
  if (!pDrive || (op.bAnswer && (!ppBuffer || !pnBufferSize))) return QPX_STATUS_INVALID_PARAMETER;
  if (op.pfnModelRule && !op.pfnModelRule(pDrive)) {
    // The table text serves as the format string with the drive id as its only argument, so a new
    // text may hold at most one %s.
    if (op.strUnsupported) LogMessage(op.strName, LOGLEVEL_ERROR, op.strUnsupported, pDrive->strDriveId);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  const std::vector<uint8_t>& bytes = payload.Data();
  // Header and payload share one zero-filled buffer. A 36-byte local-log payload gives 12 + 36 =
  // 48 bytes, and an empty payload gives the bare 12-byte header.
  std::vector<uint8_t> request(sizeof(NVME_VS_CMD_REQ) + bytes.size(), 0);
  NVME_VS_CMD_REQ header;
  memset(&header, 0, sizeof header);
  header.ucInputDataFormat = form.ucDataFormat;
  // The flag replaces class and code together: a form that sets the flag and only usCode sends
  // class 0, not the table's class.
  header.usCmdClass = form.bOwnClassCode ? form.usClass : op.usClass;
  header.usCmdCode = form.bOwnClassCode ? form.usCode : op.usCode;
  header.usReserved = form.usReserved;
  // Counts the payload alone, without the header: 36 in the example above, not 48. The call below
  // passes no separate length, so this field must agree with the buffer.
  header.uiPayloadSize = static_cast<uint32_t>(bytes.size());
  memcpy(request.data(), &header, sizeof header);
  // An empty vector may return a null data pointer, which must not be given to memcpy even for
  // zero bytes.
  if (!bytes.empty()) memcpy(request.data() + sizeof header, bytes.data(), bytes.size());
  // The request buffer is a local and is gone once this returns, so the pointer is good only
  // during the call. For an action the outputs are replaced by null, so whatever the caller passed
  // there stays untouched.
  return ProcessVSCommandNVME(pDrive, reinterpret_cast<const NVME_VS_CMD_REQ*>(request.data()),
                              op.bAnswer ? ppBuffer : nullptr, op.bAnswer ? pnBufferSize : nullptr, nullptr);
}
