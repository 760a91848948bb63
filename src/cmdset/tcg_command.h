// One TCG exchange: the command record with its two buffers, the ComPacket
// headers, and IF-SEND / IF-RECV through the interface's security protocol
// commands (SCSI SECURITY PROTOCOL OUT / IN, NVMe Security Send / Receive,
// ATA TRUSTED SEND / RECEIVE).
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"
#include "record/tcg_layouts.h"
#include "transport/device_handle.h"

// IF-RECV polls of SendCommand before it gives up with 38, 1 s apart.
#define TCG_MAX_RESPONSE_POLLS 30
#define TCG_POLL_INTERVAL_MS 1000

// Security protocol in / out of uiLength bytes on the drive's interface,
// with the caller's handle (or none; NVMe takes none). 18 for a drive type
// without one.
QPX_STATUS TcgSecurityReceive(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned char ucProtocol,
                              uint16_t usComId, unsigned char* pBuffer, uint32_t uiLength);
QPX_STATUS TcgSecuritySend(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned char ucProtocol, uint16_t usComId,
                           unsigned char* pBuffer, uint32_t uiLength);

// Walks the Level 0 Discovery features of a discovery answer of nLength
// bytes: pfnVisit gets each descriptor's code, its bytes and their count
// (4 + its length byte). The walk ends at the end of the parameter data or
// of the answer, whichever comes first; a descriptor that runs past it gives
// 38 (logged) after the descriptors before it were visited.
typedef void (*TCG_FEATURE_VISIT)(uint16_t usCode, const unsigned char* pFeature, int nFeatureLength,
                                  void* pContext);
QPX_STATUS WalkDiscovery0Features(const unsigned char* pData, int nLength, TCG_FEATURE_VISIT pfnVisit,
                                  void* pContext);

// Level 0 Discovery (512 bytes): the base ComID of the Opal 2, Enterprise or
// Pyrite 2 descriptor (the last one listed; 0 when none).
QPX_STATUS GetBaseCOMID(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, uint16_t* pusBaseCOMID);

// The command must own no buffers (else 6); the base ComID, then two
// 512-byte buffers (16), write position 56.
QPX_STATUS InitializeCommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PTCGCOMMAND pCommand);
// Frees both buffers; the command buffer (it may hold a PSID) is cleared first.
void FreeCommandBuffers(PTCGCOMMAND pCommand);
// Both buffers zeroed, response position 0, write position 56.
void ResetCommand(PTCGCOMMAND pCommand);
// ResetCommand, then the call token, invoking UID and method UID.
QPX_STATUS SetupCommand(PTCGCOMMAND pCommand, const UID sInvokingUID, const UID sMethodUID);
// With bIsEOD the end of data and an empty status list; then the three
// headers, the token bytes padded to a multiple of 4.
QPX_STATUS CompleteCommand(PTCGCOMMAND pCommand, const TCGSESSION* pSession, bool bIsEOD);
// IF-SEND of the command buffer, then IF-RECV every second until the TPer
// has delivered (outstanding data 0, or a minimum transfer given), at most
// TCG_MAX_RESPONSE_POLLS times (then 38).
QPX_STATUS SendCommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, PTCGCOMMAND pCommand, unsigned char ucProtocol,
                       uint16_t usComId);

// Frees the buffers of a command at the end of a scope.
struct TCG_COMMAND_SCOPE {
  TCGCOMMAND sCommand{};
  ~TCG_COMMAND_SCOPE() { FreeCommandBuffers(&sCommand); }
};
