// TRUSTED RECEIVE (5Ch) and TRUSTED SEND (5Eh): the security protocol
// transport of a SATA drive (the TCG layer interprets what they carry).
#pragma once

#include "record/drive_info.h"

#define ATA_TRUSTED_RECEIVE 0x5C
#define ATA_TRUSTED_SEND 0x5E
#define ATA_TRUSTED_TIMEOUT_S 30

// ucProtocol in the features register, usBufferLength / 512 in the count
// (low 8 bits), the ComID in LBA mid (7:0) and high (15:8); the transport
// status unchanged. pDriveHandle: an open DRIVEHANDLE or null.
int AtaTrustedRecieve(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char ucProtocol, unsigned short usComId,
                      unsigned char* pBuffer, unsigned short usBufferLength);
int AtaTrustedSend(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char ucProtocol, unsigned short usComId,
                   unsigned char* pBuffer, unsigned short usBufferLength);
