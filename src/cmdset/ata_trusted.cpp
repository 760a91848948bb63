/*
 * Builds the task file for the two ATA trusted commands and passes it to SendATACommand. The
 * public functions differ only in opcode and data direction, so the register layout lives once in
 * SendTrusted, whose status they return unchanged.
 */
#include "cmdset/ata_trusted.h"

#include <cstring>

#include "base/status.h"
#include "cmdset/ata_commands.h"

namespace {

int SendTrusted(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char ucCommand, ATA_DATA_TRANSFER eDirection,
                unsigned char ucProtocol, unsigned short usComId, unsigned char* pBuffer,
                unsigned short usBufferLength) {
  if (!pDrive || !pBuffer || usBufferLength == 0) return QPX_STATUS_INVALID_PARAMETER;
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucFeatures = ucProtocol;
  // The count is in sectors: 2048 bytes give 4. The largest 16-bit length gives 127, so the cast
  // loses no bits.
  tf.input.ucSectorCount = static_cast<uint8_t>(usBufferLength / ATA_SECTOR_SIZE);
  // The ComID is split over two registers: 07FEh puts FEh here and 07h in the high one.
  tf.input.ucCylinderLow = static_cast<uint8_t>(usComId);
  tf.input.ucCylinderHigh = static_cast<uint8_t>(usComId >> 8);
  tf.input.ucCommand = ucCommand;
  // The length is passed by address, so a local copy is needed; a value written back to it is not
  // handed to the caller.
  int nLength = usBufferLength;
  return SendATACommand(pDrive, static_cast<PDRIVEHANDLE>(pDriveHandle), eDirection, &tf, nullptr, pBuffer, &nLength,
                        ATA_TRUSTED_TIMEOUT_S);
}

}  // namespace

int AtaTrustedRecieve(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char ucProtocol, unsigned short usComId,
                      unsigned char* pBuffer, unsigned short usBufferLength) {
  return SendTrusted(pDrive, pDriveHandle, ATA_TRUSTED_RECEIVE, ATA_DATA_IN, ucProtocol, usComId, pBuffer,
                     usBufferLength);
}

int AtaTrustedSend(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned char ucProtocol, unsigned short usComId,
                   unsigned char* pBuffer, unsigned short usBufferLength) {
  return SendTrusted(pDrive, pDriveHandle, ATA_TRUSTED_SEND, ATA_DATA_OUT, ucProtocol, usComId, pBuffer,
                     usBufferLength);
}
