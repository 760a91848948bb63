// The exchange of the maker's NVMe vendor-specific protocol: a request
// written with opcode C1h, then responses read with opcode C2h until the
// drive is done. The response's vendor status says whether the answer is
// there, still being made, larger than the read, sent in segments, or
// refused; refusals map to the statuses 162-176, 201 and 202.
//
// Every delivered answer is a new buffer (freed by the caller with free)
// followed by one zero byte that its size does not count, so text answers
// can be read as C strings.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "record/drive_info.h"
#include "vu/nvme_vs_layouts.h"

// Statuses of the protocol above the QPX_STATUS enumeration.
#define VS_RESULT_COMMAND_FAILED 162        // unknown or failed vendor status
#define VS_RESULT_AUTH_REQUIRED 163
#define VS_RESULT_INVALID_HEADER_VERSION 167
#define VS_RESULT_INVALID_DATA_VERSION 168
#define VS_RESULT_INVALID_CLASS 169
#define VS_RESULT_INVALID_CODE 170
#define VS_RESULT_INVALID_FIELD 171
#define VS_RESULT_INVALID_PAYLOAD_LENGTH 172
#define VS_RESULT_NO_MID 173
#define VS_RESULT_MID_PRESENT 174
#define VS_RESULT_NO_MID_SLOT 175
#define VS_RESULT_MAX_AUTH_ATTEMPTS 176
#define VS_RESULT_INVALID_SECURITY_STATE 201
#define VS_RESULT_PROCESSING_ERROR 202      // the drive failed the request, or never finished

// Sends one request (header and payload contiguous). Returns the transport's
// status, or the mapped NVMe status when the drive rejects the command; 6
// for a missing drive or request, 8 when the transfer buffer cannot be had.
int SubmitVSCommandNVME(PDRIVE_INFO pDrive, const NVME_VS_CMD_REQ* pRequest);

// Reads one response of nPayloadSize payload bytes (nPayloadSize + 12 in
// all) into pResponse, which holds that many bytes. Statuses as above.
int GetVSCommandResponseNVME(PDRIVE_INFO pDrive, unsigned char* pResponse, uint32_t nPayloadSize);

// The whole exchange. Commands without an answer pass null for the three
// outputs; pucRespDataFormat is optional. Returns 0 or a status; on a
// failure nothing is delivered.
int ProcessVSCommandNVME(PDRIVE_INFO pDrive, const NVME_VS_CMD_REQ* pCommand, unsigned char** pOutputBuffer,
                         int* pnOutputBufferSize, uint8_t* pucRespDataFormat);

// The exchange of a request whose payload starts with a version-3 payload
// header (pVsInputHdr points at it inside the request): each segment is
// fetched by a new submission carrying the bytes collected so far as its
// data offset.
int ProcessTirnelType3HdrVSCommandNVME(PDRIVE_INFO pDrive, NVME_VS_CMD_REQ* pCommand,
                                       PVS_INPUT_PAYLOAD_HDR_VER_03 pVsInputHdr, unsigned char** pOutputBuffer,
                                       int* pnOutputBufferSize);

// Collects a response only (no submission), for a drive on a serial line.
// *pStatus receives the last vendor status on every path (0 for a missing
// drive).
int ProcessVSResponseOverUart(PDRIVE_INFO pDrive, uint16_t* pStatus, unsigned char** pOutputBuffer,
                              int* pnOutputBufferSize);

// Maps a vendor status that is not success, in-process, read-too-small or
// segmented to its status number, logging the status's text under strModule.
int MapVSResponseStatus(const char* strModule, uint16_t usStatus);

// An NVMe drive record whose model is in one of the ranges.
bool IsNvmeModelIn(const DRIVE_INFO* pDrive, std::initializer_list<MODEL_SPAN> ranges);
bool IsTirnelDrive(const DRIVE_INFO* pDrive);
