/*
 * Turns a request file into one vendor command for the selected drive and saves what the drive
 * returns. RequestVUCmds has the file parsed for the drive's interface, then passes the filled
 * VU_REQUEST_FILE to SendNvme or SendSata, which map its fields onto the structure their transport
 * call takes. Their status already takes in the writing of the output file, so RequestVUCmds
 * prints one verdict for the whole run.
 */
#include "manage/vu_request_command.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "manage/manage_common.h"
#include "manage/vu_request_file.h"
#include "record/drive_info.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/sata_vu_sct.h"
#include "vu/vs_cmd_request.h"

namespace {

// The SATA models whose firmware takes a caller's SCT request.
bool TakesSctRequest(DRIVE_MODEL m) {
  for (DRIVE_MODEL one : {JV470, S3R60, S3R80, S6N31, S6N32, RK710, S3W50, JV880})
    if (m == one) return true;
  // These ranges rest on the order of the DRIVE_MODEL enumerators: a model inserted between two
  // ends is accepted without a change here.
  return (m >= S6K20ECO && m <= S6K20MAX) || (m >= S6N30ECO && m <= S6N30MAX) ||
         (m >= S6T50MAX && m <= S6T50BOOT) || (m >= S6V80MAX && m <= S6V80BOOT);
}

QPX_STATUS WriteOutput(const std::string& strFile, const unsigned char* pData, int nSize) {
  const QPX_STATUS eStatus = WriteBinaryFile(strFile.c_str(), pData, nSize, false);
  if (eStatus != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to write file %s\n", strFile.c_str());
  return eStatus;
}

QPX_STATUS SendNvme(PDRIVE_INFO pDrive, VU_REQUEST_FILE& r) {
  // Holds pointers into r.params, which must therefore stay unchanged until the command has
  // returned.
  std::vector<NVME_VS_PARAM> params;
  for (const std::vector<unsigned char>& p : r.params)
    params.push_back({static_cast<int>(p.size()), p.data()});
  NVME_VS_CMD_INPUT in = {};
  in.sCmd.usCmdClass = r.usCmdClass;
  in.sCmd.usCmdCode = r.usCmdCode;
  // Remembered so that the pointer can be compared after the call: a different one is memory to
  // free, the same one still belongs to r.data.
  unsigned char* pInput = r.bHasInputFile ? r.data.data() : nullptr;
  // An input file's size is the payload, whatever payload_size said.
  in.sCmd.uiPayloadSize = r.bHasInputFile ? static_cast<uint32_t>(r.data.size()) : r.uiPayloadSize;
  in.sCmd.pDataBuffer = pInput;
  in.nParameterCount = static_cast<int>(params.size());
  in.pParams = params.data();
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(NVMERequestVUCmd(pDrive, &in));
  // On success the buffer pointer is the answer, which is ours to free.
  std::unique_ptr<unsigned char, decltype(&free)> answer(
      in.sCmd.pDataBuffer != pInput ? in.sCmd.pDataBuffer : nullptr, &free);
  // A successful command with no answer bytes writes no file and still counts as success.
  if (eStatus == QPX_STATUS_SUCCESS && answer && in.sCmd.nOutputBufferSize > 0 && !r.strOutputFile.empty())
    eStatus = WriteOutput(r.strOutputFile, answer.get(), in.sCmd.nOutputBufferSize);
  return eStatus;
}

QPX_STATUS SendSata(PDRIVE_INFO pDrive, VU_REQUEST_FILE& r) {
  std::unique_ptr<VS_CMD_REQ_TEMP> pRequest(new VS_CMD_REQ_TEMP());
  pRequest->SATA_VS.sSCTCmd = r.sSCTCmd;
  pRequest->SATA_VS.eDirection = r.eDirection;
  pRequest->SATA_VS.nBufferSize = static_cast<int>(r.data.size());
  // One buffer serves both directions: an input file's bytes to send, or zeroed room the parser
  // made for the answer. An output_sector_count of 2 gives 2 * 512 = 1024 bytes here.
  pRequest->SATA_VS.pDataBuffer = r.data.empty() ? nullptr : r.data.data();
  QPX_STATUS eStatus = static_cast<QPX_STATUS>(SATASCTRequestVUCmd(pDrive, *pRequest));
  // After a data-out command the buffer still holds the input file, so there is nothing to save.
  if (eStatus == QPX_STATUS_SUCCESS && r.eDirection == ATA_DATA_IN && !r.strOutputFile.empty())
    eStatus = WriteOutput(r.strOutputFile, r.data.data(), static_cast<int>(r.data.size()));
  return eStatus;
}

}  // namespace

QPX_STATUS RequestVUCmds(const char* strConfigFile) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  VU_REQUEST_FILE request;
  std::string strError;
  const QPX_STATUS eParsed = ParseVURequestFile(strConfigFile, pDrive->eDriveType, &request, &strError);
  if (eParsed != QPX_STATUS_SUCCESS) {
    if (!strError.empty()) ReportManageResult(eParsed, nullptr, strError.c_str());
    return eParsed;
  }
  QPX_STATUS eStatus;
  // The drive is judged only after parsing, so a faulty file is reported as such even on a drive
  // that takes no request.
  if (pDrive->eDriveType == NVME) {
    eStatus = SendNvme(pDrive, request);
  } else if (pDrive->eDriveType == SATA && TakesSctRequest(pDrive->eModel)) {
    eStatus = SendSata(pDrive, request);
  } else {
    return ReportNotSupportedForDrive();
  }
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: Request VU cmd Failed with status %d\n", __func__, eStatus);
  // A file that could not be written is a failure, not a completed request.
  return ReportManageResult(eStatus, "\nVU Cmd Request Completed Successfully\n", "\nVU Cmd Request failed\n");
}
