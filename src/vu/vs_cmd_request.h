// The generic vendor request record that a caller fills for the SATA SCT
// request carrier (SATASCTRequestVUCmd) and its NVMe twin: the command of
// either interface with its data buffer, and further parameters.
#pragma once

#include <cstdint>

#include "record/ata_sct_layouts.h"
#include "transport/ata_passthrough.h"

typedef struct _VS_CMD_PARAMETER {
  int nParamSize;
  void* pData;
} VS_CMD_PARAMETER, *PVS_CMD_PARAMETER;

typedef struct _VS_CMD_REQ_TEMP {
  char strOutputFile[1024];
  struct {
    uint16_t usCmdClass;
    uint16_t usCmdCode;
    uint32_t uiPayloadSize;
    unsigned char* pDataBuffer;
    int nOutputBufferSize;
  } NVME_VS_CMD;
  struct {
    SCT_COMMAND_PACKET sSCTCmd;
    ATA_DATA_TRANSFER eDirection;
    int nBufferSize;            // bytes of pDataBuffer
    unsigned char* pDataBuffer;
  } SATA_VS;
  int nParameterCount;
  PVS_CMD_PARAMETER pParams;
} VS_CMD_REQ_TEMP, *PVS_CMD_REQ_TEMP;
