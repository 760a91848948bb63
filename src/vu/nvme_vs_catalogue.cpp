// The vendor-specific catalogue without a caller in the program's commands:
// each operation builds its payload and runs through the operation table.
#include "vu/nvme_vs_catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "config/qpx_config.h"
#include "vu/nvme_vendor_opcode.h"
#include "vu/nvme_vs_exchange.h"
#include "vu/nvme_vs_operation.h"

namespace {

typedef unsigned char** OUT_BUFFER;

// The default empty payload serves operations that take no request data. The outputs are not
// checked here but passed on as they are.
int Getter(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, OUT_BUFFER ppBuffer, int* pnBufferSize,
           const VSPayload& payload = VSPayload()) {
  return RunVSOperation(eId, pDrive, payload, ppBuffer, pnBufferSize);
}

// Passes null for both outputs, so the caller gets a status and no buffer to free. The default
// form leaves the request as the operation table describes it.
int Action(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, const VSPayload& payload = VSPayload(),
           const VS_REQUEST_FORM& form = VS_REQUEST_FORM()) {
  return RunVSOperation(eId, pDrive, payload, nullptr, nullptr, form);
}

// The caller's data as the payload (at least nMinimum bytes).
int WriteData(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, const unsigned char* pData, int nSize, int nMinimum) {
  // A null pointer passes only with size 0, and size 0 passes only where nMinimum is 0: the
  // FCONFIG and manufacture data writes accept an empty payload, the MCONFIG write needs at least
  // one byte. Negative sizes must be stopped before the cast to size_t below, which would turn -1
  // into a huge length.
  if (nSize < nMinimum || nSize < 0 || (nSize > 0 && !pData)) return QPX_STATUS_INVALID_PARAMETER;
  return Action(eId, pDrive, VSPayload().Bytes(pData, static_cast<size_t>(nSize)));
}

// Common head of the requests that address a chip with 16-bit values. Callers append their own
// fields, so the order here fixes the offset of whatever follows.
VSPayload ChipAddress(uint16_t usCH, uint16_t usCE, uint16_t usLUN) {
  VSPayload p;
  p.U16(usCH).U16(usCE).U16(usLUN);
  return p;
}

// Runs a getter and appends its answer to a file.
int AnswerToFile(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, const VSPayload& payload, const char* strFile,
                 const char* strFailure) {
  if (!strFile) return QPX_STATUS_INVALID_PARAMETER;
  // The ID is used directly as the index, so the enumerators and the table entries must stay in
  // the same order.
  const char* strName = gaVSOperations[eId].strName;
  unsigned char* pAnswer = nullptr;
  int nSize = 0;
  const int nStatus = Getter(eId, pDrive, &pAnswer, &nSize, payload);
  // Takes ownership before the status is looked at, so each return below releases the buffer, even
  // if a failed exchange left one.
  std::unique_ptr<unsigned char, decltype(&free)> answer(pAnswer, free);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(strName, LOGLEVEL_ERROR, "%s", strFailure);
    return nStatus;
  }
  // Opened only after the exchange succeeded, so a failed command neither creates nor changes the
  // file.
  FILE* pFile = OpenOutputFile(strFile, true);
  if (!pFile) {
    LogMessage(strName, LOGLEVEL_ERROR, "Failed to open file!\n");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // An answer without data leaves the size at 0: nothing is written, the counts below still match
  // and the result is success.
  const size_t nWritten = nSize > 0 ? fwrite(pAnswer, 1, static_cast<size_t>(nSize), pFile) : 0;
  // Closing flushes what stdio still buffers, so a full disk may show up only here. It runs
  // whatever fwrite returned, so the handle is not leaked after a short write.
  const bool bClosed = fclose(pFile) == 0;
  if (nWritten != static_cast<size_t>(nSize) || !bClosed) {
    LogMessage(strName, LOGLEVEL_ERROR, "Failed to write to the file!\n");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

// ---- Trim requests ------------------------------------------------------------

constexpr size_t kTrimsPerRequest = 15;

// u16 CH, CE, LUN, the count, then 15 entries of (low byte, high byte) as
// two u16 values; unused entries 0.
int TrimRequest(VS_OPERATION_ID eId, PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE, uint16_t usLUN,
                const uint16_t* pAddresses, size_t nCount, OUT_BUFFER ppBuffer, int* pnBufferSize) {
  VSPayload p = ChipAddress(usCH, usCE, usLUN);
  p.U16(static_cast<uint16_t>(nCount));
  // Runs over all 15 slots, not just nCount, so the payload keeps one length: 8 bytes of head and
  // 15 times 4 bytes, 68 in all.
  for (size_t i = 0; i < kTrimsPerRequest; ++i) {
    const uint16_t usAddress = i < nCount ? pAddresses[i] : 0;
    // Address 0x1234 goes out as the two values 0x0034 and 0x0012.
    p.U16(usAddress & 0xFF).U16(usAddress >> 8);
  }
  return Getter(eId, pDrive, ppBuffer, pnBufferSize, p);
}

// N comes from the table's type, so the windows follow the table when it grows or shrinks. With a
// table of 40 entries, window 0 covers entries 0 to 14, window 1 covers 15 to 29, window 2 the
// last 10 from entry 30, and window 3 is refused because 45 is not below 40.
template <size_t N>
int TrimWindow(VS_OPERATION_ID eId, const uint16_t (&aTable)[N], PDRIVE_INFO pDrive, uint16_t usCH, uint16_t usCE,
               uint16_t usLUN, OUT_BUFFER ppBuffer, int* pnBufferSize, int nItr) {
  // The sign is tested before the cast, which would make a negative iteration huge. The bound also
  // leaves at least one entry from nStart on, so the unsigned N - nStart below cannot wrap.
  if (nItr < 0 || static_cast<size_t>(nItr) * kTrimsPerRequest >= N) return QPX_STATUS_INVALID_PARAMETER;
  const size_t nStart = static_cast<size_t>(nItr) * kTrimsPerRequest;
  const size_t nCount = N - nStart < kTrimsPerRequest ? N - nStart : kTrimsPerRequest;
  return TrimRequest(eId, pDrive, usCH, usCE, usLUN, aTable + nStart, nCount, ppBuffer, pnBufferSize);
}

// ---- Low-level format of the partner vendor's drives ---------------------------

constexpr uint8_t kPartnerFormatOpcode = 0xC4;
constexpr int kPartnerFormatTimeoutS = 1200;

int LowLevelFormatPartner(PDRIVE_INFO pDrive, uint64_t ullOptions) {
  // The CDW10 value 0x21 holds for the second and third branch; the first one replaces it.
  NVME_ADMIN_COMMAND cmd = MakeNVMEVendorCommand(kPartnerFormatOpcode, 0x21);
  if (IsNvmeModelIn(pDrive, {{P8M60MAX, P8M60PRO}})) {
    cmd.uiCDW10 = 0x27;
    cmd.uiCDW11 = 0x203;
  } else if (IsNvmeModelIn(pDrive, {{P4J30ECO, P4J30PRO}})) {
    // Only this branch passes the caller's options on, as their low 32 bits; the other two send
    // fixed values.
    cmd.uiCDW13 = static_cast<uint32_t>(ullOptions);
  } else {
    // Takes every model the two tests above did not match, so it relies on LowLevelFormatNVME
    // having let only the intended models through.
    cmd.uiCDW12 = 1;  // P8P70 and P8S90 models
  }
  return SendNVMEVendorCommand("LowLevelFormatSOLVARIN", pDrive, &cmd, nullptr, 0, kPartnerFormatTimeoutS,
                               "Low Level Format VU Command failed on drive %s\n",
                               "Low level format VU command indicates failure with status code %X\n");
}

// ---- SPI NOR ------------------------------------------------------------------

constexpr int kNorPageSize = 256;
// 128 pages of 256 bytes make 32,768 bytes of flash data per request, without the answer's header.
constexpr int kNorPagesPerChunk = 128;
// Keeps the collected size at 2,097,152 bytes or less, well within the int that reports it.
constexpr int kNorMaxPages = 8192;  // 2 MiB
// Unit by which a byte address is split into a sector number and an offset in the request.
constexpr int kNorSectorSize = 65536;
// Stands before the data in each chunk's answer and is cut off, so that the chunks join without
// gaps.
constexpr int kNorAnswerHeaderSize = 40;

}  // namespace

int GetTotalNandProgramCountNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_TOTAL_NAND_PROGRAM_COUNT, d, pp, pn);
}
int GetTotalNandEraseCountNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_TOTAL_NAND_ERASE_COUNT, d, pp, pn);
}
int GetTotalNandBadBlockCountNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_TOTAL_NAND_BAD_BLOCK_COUNT, d, pp, pn);
}

int VUWriteFConfigData(PDRIVE_INFO d, const unsigned char* pData, int nSize) {
  return WriteData(VS_OP_WRITE_FCONFIG, d, pData, nSize, 0);
}

int VUWriteLocalLog(PDRIVE_INFO d, const NVME_MIRO_VS_WRITE_LOCAL_LOG* pLogRequest) {
  if (!pLogRequest) return QPX_STATUS_INVALID_PARAMETER;
  const int nStatus = Action(VS_OP_WRITE_LOCAL_LOG, d, VSPayload().Bytes(pLogRequest, sizeof *pLogRequest));
  // A model without this operation is no command failure, as nothing was sent. It and a missing
  // drive return their status without this log line.
  if (nStatus != QPX_STATUS_SUCCESS && nStatus != QPX_STATUS_COMMAND_NOT_SUPPORTED && d)
    LogMessage(__func__, LOGLEVEL_ERROR, "Write Local log VS command failed!\n");
  return nStatus;
}

int VUWriteManufactureDataNVME(PDRIVE_INFO d, const unsigned char* pData, int nSize) {
  return WriteData(VS_OP_WRITE_MANUFACTURE_DATA, d, pData, nSize, 0);
}

int GetNandBlockEraseCountNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, uint16_t usBlockCount,
                               OUT_BUFFER pp, int* pn) {
  // Besides the chip address only the block count varies; the words 0 and 1 around it are fixed,
  // which gives 12 bytes. The read count getter below builds the same layout for its own
  // operation.
  return Getter(VS_OP_NAND_BLOCK_ERASE_COUNT, d, pp, pn, ChipAddress(usCH, usCE, usLUN).U16(0).U16(usBlockCount).U16(1));
}
int GetNandBlockReadCountNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, uint16_t usBlockCount,
                              OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_NAND_BLOCK_READ_COUNT, d, pp, pn, ChipAddress(usCH, usCE, usLUN).U16(0).U16(usBlockCount).U16(1));
}

int GetDriveConfigDataNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  VSPayload p;
  // The listed models get an empty payload, the others 12 zero bytes. The null test comes first so
  // that a missing drive reaches RunVSOperation for its status instead of the model lookup.
  if (d && !IsNvmeModelIn(d, {P1U70IT, {Y3W2, P1X90}, P3H10, P3H30})) p.Zeros(12);
  return Getter(VS_OP_DRIVE_CONFIG_DATA, d, pp, pn, p);
}

int LowLevelFormatNVME(PDRIVE_INFO d, uint64_t ullOptions) {
  if (!d) return QPX_STATUS_INVALID_PARAMETER;
  // These models leave by a raw admin command that bypasses the operation table; the rest go
  // through the table with all 64 bits of the options as payload.
  if (IsNvmeModelIn(d, {{P8M60MAX, P8P70PRO}, {P4J30ECO, P4J30PRO}, {P8S90PRO, P8S90MAX}, P8S90ECO}))
    return LowLevelFormatPartner(d, ullOptions);
  VS_REQUEST_FORM form;
  // Changes the request form for these drives alone; the others keep the default data format.
  if (IsTirnelDrive(d)) form.ucDataFormat = 1;
  return Action(VS_OP_LOW_LEVEL_FORMAT, d, VSPayload().U64(ullOptions), form);
}

int ClearEventLogNVME(PDRIVE_INFO d) {
  // These drives are told which log to clear by a 32-bit payload together with a set reserved
  // field; the others get 12 zero bytes and the default form.
  if (d && IsTirnelDrive(d)) {
    VS_REQUEST_FORM form;
    form.usReserved = 0x0100;
    return Action(VS_OP_CLEAR_EVENT_LOG, d, VSPayload().U32(NVME_VS_TIRNEL_EVENT_LOG), form);
  }
  return Action(VS_OP_CLEAR_EVENT_LOG, d, VSPayload().Zeros(12));
}
int ClearEventLogNANDNVME(PDRIVE_INFO d) { return Action(VS_OP_CLEAR_EVENT_LOG_NAND, d, VSPayload().U32(1)); }
int ClearEventLogBufferNVME(PDRIVE_INFO d) { return Action(VS_OP_CLEAR_EVENT_LOG_BUFFER, d, VSPayload().U32(1)); }

int GetUNELNVME(PDRIVE_INFO d, const char* Outfile) {
  return AnswerToFile(VS_OP_UNEL_TO_FILE, d, VSPayload(), Outfile, "Failed to get UNEL data!\n");
}

int GetVTSweepNVME(PDRIVE_INFO d, uint8_t ucCH, uint8_t ucCE, uint8_t ucLUN, uint16_t Nandblk, uint16_t page,
                   uint16_t Stepsize, uint16_t VTstop, uint8_t BlkType, const char* Outfile) {
  VSPayload p = ChipAddress(ucCH, ucCE, ucLUN);
  // The request carries the stop value before the step, the reverse of this function's parameter
  // order, so take care when matching the two.
  p.U16(Nandblk).U16(page).U16(VTstop).U16(Stepsize);
  // Both branches add two bytes, so the request is 16 bytes long either way. In the first one
  // BlkType has no effect; in the second the closing byte is 0 for Y6 and 1 otherwise.
  if (d && IsTirnelDrive(d))
    p.U8(0xFF).U8(0xFF);
  else
    p.U8(BlkType).U8(d && IsNvmeModelIn(d, {Y6}) ? 0 : 1);
  return AnswerToFile(VS_OP_VT_SWEEP_TO_FILE, d, p, Outfile, "Failed to get VTsweep data!\n");
}

int GetDefectListNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_DEFECT_LIST, d, pp, pn, ChipAddress(usCH, usCE, usLUN).U8(0xFF).U8(0xFF));
}
int GetNANDParameterPageNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_NAND_PARAMETER_PAGE, d, pp, pn, ChipAddress(usCH, usCE, usLUN).U16(0));
}

int GetNANDErrorRecoveryStatisticsNVME(PDRIVE_INFO d, uint32_t uiSeqHandle, OUT_BUFFER pp, int* pn) {
  VSPayload p;
  // Only these models receive the handle. For others the payload stays empty and uiSeqHandle has
  // no effect.
  if (d && IsNvmeModelIn(d, {P1X80, Y8, {P1Z40, P1X80S}, P1Z40V, P1Z60, Y2S, P2Q60, Y9})) p.U32(uiSeqHandle);
  return Getter(VS_OP_NAND_ERROR_RECOVERY_STATISTICS, d, pp, pn, p);
}

int GetRawDriveConfigDataNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  // The fields add up to a fixed 12-byte payload: two 32-bit values, two bytes and one 16-bit
  // value.
  return Getter(VS_OP_RAW_DRIVE_CONFIG_DATA, d, pp, pn, VSPayload().U32(1).U32(0).U8(0).U8(4).U16(0));
}
int VUGetMIDNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) { return Getter(VS_OP_GET_MID, d, pp, pn); }
int VUReadManufacturingDataNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_READ_MANUFACTURING_DATA, d, pp, pn);
}
int VUGetBFMInfoNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, uint32_t uiProcessObj) {
  return Getter(VS_OP_BFM_INFO, d, pp, pn, VSPayload().U32(uiProcessObj));
}
int VUGetBFSInfoNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, uint32_t uiProcessObj) {
  return Getter(VS_OP_BFS_INFO, d, pp, pn, VSPayload().U32(uiProcessObj));
}
int VUConfigureDebugLog(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, uint32_t nValue) {
  return Getter(VS_OP_CONFIGURE_DEBUG_LOG, d, pp, pn, VSPayload().U32(nValue));
}

int VUManageHwEventLog(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, const uint32_t* pHwEventRegValue) {
  constexpr uint32_t kRegisterCount = 15;
  if (!pHwEventRegValue) return QPX_STATUS_INVALID_PARAMETER;
  VSPayload p;
  p.U32(kRegisterCount);
  // The array comes without a length, so the caller must supply at least 15 values. With the count
  // in front the payload is 64 bytes.
  for (uint32_t i = 0; i < kRegisterCount; ++i) p.U32(pHwEventRegValue[i]);
  return Getter(VS_OP_MANAGE_HW_EVENT_LOG, d, pp, pn, p);
}

int VUReadFoMDataNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_READ_FOM_DATA, d, pp, pn, VSPayload().U32(1));
}

int ReadNvmeVUData(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, uint16_t usCmdClass, uint16_t usCmdCode, uint8_t ucCH,
                   uint8_t ucCE, uint8_t ucLun) {
  VSPayload p;
  // Requests of other classes go out with an empty payload, and the chip arguments are then
  // ignored.
  if (usCmdClass == NAND_VS) {
    const bool bChipCode = usCmdCode == 0x2B || usCmdCode == 0x2E || usCmdCode == 0x33 || usCmdCode == 0x38;
    // The chip address is four single bytes here, unlike the 16-bit form of ChipAddress: channel
    // 2, CE 1, LUN 0 gives 02 01 00 00. Y6 gets no payload for these codes.
    if (bChipCode && !(d && IsNvmeModelIn(d, {Y6}))) p.U8(ucCH).U8(ucCE).U8(ucLun).U8(0);
    if (usCmdCode == 0x36) p.Zeros(4);
  }
  VS_REQUEST_FORM form;
  // The class and code are the caller's choice, so one table entry serves them all;
  // NVMERequestVUCmd runs through the same entry.
  form.bOwnClassCode = true;
  form.usClass = usCmdClass;
  form.usCode = usCmdCode;
  return RunVSOperation(VS_OP_READ_VU_DATA, d, p, pp, pn, form);
}

int VUWriteMConfigData(PDRIVE_INFO d, const unsigned char* pData, int nSize) {
  return WriteData(VS_OP_WRITE_MCONFIG, d, pData, nSize, 1);
}
int VUReadMConfigDataNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) { return Getter(VS_OP_READ_MCONFIG, d, pp, pn); }
int VUReadFConfigDataNVME(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) { return Getter(VS_OP_READ_FCONFIG, d, pp, pn); }

int TriggerMirovelleWorkloadLogRecord(PDRIVE_INFO d) {
  constexpr uint32_t kLowFrequencySnapshot = 3;
  constexpr uint32_t kHighFrequencySnapshot = 2;
  int nStatus = Action(VS_OP_TRIGGER_WORKLOAD_LOG, d, VSPayload().U32(kLowFrequencySnapshot));
  // Returned without a log line, as the request was refused rather than failed. The second request
  // needs no such test, because it sends the same operation to the same drive.
  if (nStatus == QPX_STATUS_INVALID_PARAMETER || nStatus == QPX_STATUS_COMMAND_NOT_SUPPORTED) return nStatus;
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Trigger Low Freq Workload Log snapshot VS command failed!\n");
    return nStatus;
  }
  // Sent only after the first request succeeded. A failure here does not undo the low-frequency
  // snapshot already triggered.
  nStatus = Action(VS_OP_TRIGGER_WORKLOAD_LOG, d, VSPayload().U32(kHighFrequencySnapshot));
  if (nStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "Trigger High Freq Workload Log snapshot VS command failed!\n");
  return nStatus;
}

int VUGetUlmarvRLCNandTrimsNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp, int* pn,
                                int nItr) {
  // This wrapper and the next three differ only in the operation and its address table, whose
  // length decides how many windows nItr can select.
  return TrimWindow(VS_OP_VRLC_TRIMS, qpxconfig::kNvmeTrimAddressesVRLC, d, usCH, usCE, usLUN, pp, pn, nItr);
}
int VUGetUlmarNandTempcoTrimsNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp,
                                  int* pn, int nItr) {
  return TrimWindow(VS_OP_TEMPCO_TRIMS, qpxconfig::kNvmeTrimAddressesTempco, d, usCH, usCE, usLUN, pp, pn, nItr);
}
int VUGetTirnelCRLCNANDTrimsNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp,
                                 int* pn, int nItr) {
  return TrimWindow(VS_OP_CRLC_TRIMS, qpxconfig::kNvmeTrimAddressesCRLC, d, usCH, usCE, usLUN, pp, pn, nItr);
}
int VUGetTirnelNANDTrimsNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp, int* pn,
                             int nItr) {
  return TrimWindow(VS_OP_NAND_TRIMS, qpxconfig::kNvmeTrimAddressesNAND, d, usCH, usCE, usLUN, pp, pn, nItr);
}

int GetAvailableTirnelNANDTrims(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, OUT_BUFFER pp, int* pn,
                                int nStartOffset, int nTrimCnt) {
  const size_t nTable = sizeof qpxconfig::kNvmeTrimAddressesNAND / sizeof qpxconfig::kNvmeTrimAddressesNAND[0];
  // Both values are known not to be negative before they are cast and added. Unlike the windows
  // above, the range is never shortened at the table's end: with 40 entries, offset 30 and count
  // 10 pass, while offset 31 and count 10 reach 41 and are refused.
  if (nStartOffset < 0 || nTrimCnt < 1 || nTrimCnt > static_cast<int>(kTrimsPerRequest) ||
      static_cast<size_t>(nStartOffset) + static_cast<size_t>(nTrimCnt) > nTable) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  return TrimRequest(VS_OP_AVAILABLE_NAND_TRIMS, d, usCH, usCE, usLUN,
                     qpxconfig::kNvmeTrimAddressesNAND + nStartOffset, static_cast<size_t>(nTrimCnt), pp, pn);
}

int VUGetVTSweepNVME(PDRIVE_INFO d, uint16_t usCH, uint16_t usCE, uint16_t usLUN, uint16_t usPage, OUT_BUFFER pp,
                     int* pn) {
  uint16_t usBlock = 0, usVtStop = 0, usStep = 0;
  // For the models of both branches the sweep is fixed and the caller's usPage is overwritten. Any
  // other model gets the caller's page with block, stop and step all 0.
  if (d && IsNvmeModelIn(d, {P1U70IT, P3H30})) {
    usBlock = 200, usPage = 48, usVtStop = 800, usStep = 1;
  } else if (d && IsTirnelDrive(d)) {
    usBlock = 128, usPage = 64, usVtStop = 800, usStep = 3;
  }
  VSPayload p = ChipAddress(usCH, usCE, usLUN);
  // Same 16-byte layout as in GetVTSweepNVME, with the stop value before the step.
  p.U16(usBlock).U16(usPage).U16(usVtStop).U16(usStep).U8(0xFF).U8(0xFF);
  return Getter(VS_OP_VT_SWEEP, d, pp, pn, p);
}

int VUGetNANDUnifiedEventLog(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_NAND_UNIFIED_EVENT_LOG, d, pp, pn);
}

int VUGetBackgroundScanBEC(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, uint16_t usCmdCode) {
  VS_REQUEST_FORM form;
  // The class is fixed and only the code comes from the caller.
  form.bOwnClassCode = true;
  form.usClass = NAND_VS;
  form.usCode = usCmdCode;
  return RunVSOperation(VS_OP_BACKGROUND_SCAN_BEC, d, VSPayload(), pp, pn, form);
}

int VUGetVSParser(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) { return Getter(VS_OP_VS_PARSER, d, pp, pn); }

int VUGetUARTBuffer(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  VS_REQUEST_FORM form;
  // These models take the request under another class and code; for the rest the form stays at its
  // default and the table entry decides.
  if (d && IsNvmeModelIn(d, {{Y3W2, P1X90}})) {
    form.bOwnClassCode = true;
    form.usClass = VALIDATION_VS;
    form.usCode = 0x14;
  }
  return RunVSOperation(VS_OP_UART_BUFFER, d, VSPayload(), pp, pn, form);
}

int VUGetVKLInfo(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) { return Getter(VS_OP_VKL_INFO, d, pp, pn); }
int VUGetVKLDPTInfo(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_VKL_DPT_INFO, d, pp, pn, VSPayload().U32(1));
}

int VUGetUnifiedEventLog(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, const uint32_t* pnInputPayload) {
  VSPayload p;
  // A null pointer and a pointer to 0 differ: the first sends an empty payload, the second four
  // zero bytes.
  if (pnInputPayload) p.U32(*pnInputPayload);
  return Getter(VS_OP_UNIFIED_EVENT_LOG, d, pp, pn, p);
}
int VUGetUnifiedEventLogThreshold(PDRIVE_INFO d, OUT_BUFFER pp, int* pn) {
  return Getter(VS_OP_UNIFIED_EVENT_LOG_THRESHOLD, d, pp, pn);
}
int VUDisableUART(PDRIVE_INFO d) { return Action(VS_OP_DISABLE_UART, d); }

int VUReadSPINOR(PDRIVE_INFO d, OUT_BUFFER pp, int* pn, int nStartPage, int nPageNum) {
  // The outputs are checked here and not left to Getter, because with no pages to read Getter is
  // never called and both are still written at the end.
  if (!d || !pp || !pn || nStartPage < 0 || nPageNum > kNorMaxPages) return QPX_STATUS_INVALID_PARAMETER;
  // A negative count is treated like 0 and ends in an empty buffer with success.
  const int nPages = nPageNum > 0 ? nPageNum : 0;
  // The extra byte holds the closing zero. It also keeps the size above 0 when there are no pages,
  // so a null result can only mean that memory ran out.
  std::unique_ptr<unsigned char, decltype(&free)> result(
      static_cast<unsigned char*>(calloc(1, static_cast<size_t>(nPages) * kNorPageSize + 1)), free);
  if (!result) return QPX_STATUS_MALLOC_FAILED;
  size_t nCollected = 0;
  for (int nDone = 0; nDone < nPages;) {
    const int nChunk = nPages - nDone < kNorPagesPerChunk ? nPages - nDone : kNorPagesPerChunk;
    // Computed in 64 bits, since a large start page times 256 would overflow an int. Start page
    // 300 gives byte 76,800, sent as sector 1 and offset 11,264.
    const uint64_t ullByte = (static_cast<uint64_t>(nStartPage) + static_cast<uint64_t>(nDone)) * kNorPageSize;
    VSPayload p;
    p.U32(static_cast<uint32_t>(ullByte / kNorSectorSize))
        .U32(static_cast<uint32_t>(ullByte % kNorSectorSize))
        .U32(static_cast<uint32_t>(nChunk * kNorPageSize));
    unsigned char* pAnswer = nullptr;
    int nSize = 0;
    const int nStatus = Getter(VS_OP_READ_SPI_NOR, d, &pAnswer, &nSize, p);
    // Owned per pass, so each chunk's answer is freed before the next request. On an early return
    // the partly filled result is released as well and the caller's outputs stay as they were.
    std::unique_ptr<unsigned char, decltype(&free)> answer(pAnswer, free);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    // Must come before the subtraction below, which would go negative and become a huge size. An
    // answer without data, with size 0, ends here too.
    if (nSize < kNorAnswerHeaderSize) {
      LogMessage(__func__, LOGLEVEL_ERROR, "SPI NOR answer of %d bytes is shorter than its header\n", nSize);
      return VS_RESULT_PROCESSING_ERROR;
    }
    // What passes the pages asked for is not kept.
    size_t nData = static_cast<size_t>(nSize - kNorAnswerHeaderSize);
    // Cannot wrap, because nCollected never grows beyond the room computed here.
    const size_t nRoom = static_cast<size_t>(nPages) * kNorPageSize - nCollected;
    if (nData > nRoom) nData = nRoom;
    memcpy(result.get() + nCollected, pAnswer + kNorAnswerHeaderSize, nData);
    nCollected += nData;
    // Counts the pages asked for and not the bytes received, so the loop ends even if an answer
    // holds little data.
    nDone += nChunk;
  }
  // At most the last allocated byte, as nCollected cannot exceed the pages' size. Ownership passes
  // to the caller only now, after every chunk has succeeded.
  result.get()[nCollected] = 0;
  *pp = result.release();
  *pn = static_cast<int>(nCollected);
  return QPX_STATUS_SUCCESS;
}

int VUEraseNORSectorNVME(PDRIVE_INFO d, int nStartSector, int nOffset) {
  // nOffset is a number of sectors and not an address. With 0 or less nothing is sent and the
  // result is success, whatever the drive pointer is.
  for (int i = 0; i < nOffset; ++i) {
    const int nStatus = Action(VS_OP_ERASE_NOR_SECTOR, d, VSPayload().U32(static_cast<uint32_t>(nStartSector + i)));
    // Sectors erased before the failing one stay erased, and the status does not tell how many
    // there were.
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }
  return QPX_STATUS_SUCCESS;
}

int NVMERequestVUCmd(PDRIVE_INFO d, NVME_VS_CMD_INPUT* sInput) {
  if (!d || !sInput) return QPX_STATUS_INVALID_PARAMETER;
  NVME_VS_CMD& cmd = sInput->sCmd;
  // Checked before the payload is built, so an oversized request costs no allocation.
  if (cmd.uiPayloadSize > qpxconfig::kNvmeVsAnswerSizeCap) return QPX_STATUS_INVALID_PARAMETER;
  VSPayload p;
  // A given buffer wins over the parameter list, which is then ignored. It must hold at least
  // uiPayloadSize bytes.
  if (cmd.pDataBuffer) {
    p.Bytes(cmd.pDataBuffer, cmd.uiPayloadSize);
  } else {
    // Filled to the declared size first, so parameters that add up to less leave zeros at the end.
    p.Zeros(cmd.uiPayloadSize);
    size_t nAt = 0;
    for (int i = 0; i < sInput->nParameterCount && sInput->pParams; ++i) {
      const NVME_VS_PARAM& param = sInput->pParams[i];
      // Entries without data take no room; the next parameter moves up to their place.
      if (param.nParamSize <= 0 || !param.pData) continue;
      size_t nCopy = static_cast<size_t>(param.nParamSize);
      // Cuts what does not fit: with a payload of 8 bytes, parameters of 6 and 4 bytes give 6 at
      // offset 0 and 2 at offset 6, and later ones copy nothing. As nAt never passes the payload
      // size, the subtraction cannot wrap.
      if (nCopy > cmd.uiPayloadSize - nAt) nCopy = cmd.uiPayloadSize - nAt;
      if (nCopy) memcpy(p.At(nAt), param.pData, nCopy);
      nAt += nCopy;
    }
  }
  VS_REQUEST_FORM form;
  form.bOwnClassCode = true;
  form.usClass = cmd.usCmdClass;
  form.usCode = cmd.usCmdCode;
  unsigned char* pAnswer = nullptr;
  int nSize = 0;
  const int nStatus = RunVSOperation(VS_OP_READ_VU_DATA, d, p, &pAnswer, &nSize, form);
  // The answer replaces the caller's input pointer, so a caller that owns the input buffer must
  // keep its own copy of that pointer. Reusing the record unchanged would send the answer as the
  // next payload. On failure, or on success without data, both fields keep what the caller put
  // there.
  if (nStatus == QPX_STATUS_SUCCESS && pAnswer) {
    cmd.pDataBuffer = pAnswer;
    cmd.nOutputBufferSize = nSize;
  } else {
    free(pAnswer);
  }
  return nStatus;
}
