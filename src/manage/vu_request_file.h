// The text file that describes a vendor-unique request: "key=value" lines,
// and parameter blocks that a "[param" line opens, followed by
// "param_size=<1|2|4|8>" and "param_data=0x<hex>".
//
//   output_file, param_count          every drive
//   cmd_class, cmd_code, payload_size, data_input_file        NVMe
//   action_code, function_code, feature_code, data_input_file,
//   output_sector_count                                       SATA
//
// Lines without "=" and keys the drive's interface does not take are
// skipped. A line holds at most 127 characters, the two lines after a
// "[param" line at most 1023.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "record/ata_sct_layouts.h"
#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

constexpr size_t VU_REQUEST_LINE_MAX = 127;
constexpr size_t VU_REQUEST_PARAM_LINE_MAX = 1023;
// The most parameter blocks a file may declare: the bytes of an SCT packet.
constexpr int VU_REQUEST_MAX_PARAMS = static_cast<int>(sizeof(SCT_COMMAND_PACKET::ucParameters));

typedef struct _VU_REQUEST_FILE {
  std::string strOutputFile;
  int nParamCount = -1;  // -1 until param_count is read
  // NVMe: the command and its parameter blocks, or the input file's data.
  uint16_t usCmdClass = 0;
  uint16_t usCmdCode = 0;
  uint32_t uiPayloadSize = 0;
  std::vector<std::vector<unsigned char>> params;
  // SATA: the packet with the parameters from byte 8, and the data phase.
  SCT_COMMAND_PACKET sSCTCmd = {};
  ATA_DATA_TRANSFER eDirection = ATA_NO_DATA;
  int nParamBlocks = 0;        // blocks read, either interface
  size_t nSctParamBytes = 0;  // parameter bytes of sSCTCmd filled
  bool bHasInputFile = false;  // data is the input file's (else the read buffer)
  std::vector<unsigned char> data;
} VU_REQUEST_FILE;

// Reads strPath for a drive of type eType into *pRequest. 0; 6 with
// *pstrError empty when the file cannot be opened; 6 with the error's text
// in *pstrError for anything the file holds wrong.
QPX_STATUS ParseVURequestFile(const char* strPath, DRIVE_TYPE eType, VU_REQUEST_FILE* pRequest,
                              std::string* pstrError);
