/*
 * Sends one data-in SCSI command with a cleared sense buffer, so old sense bytes cannot pass for
 * new ones; lengths the transport changes stay in local copies.
 */
#include "debugdata/sas_scsi_command.h"

#include <cstring>

#include "transport/scsi_passthrough.h"

int SendSasDebugCommand(PDRIVE_INFO pDrive, unsigned char* pCdb, unsigned int nCdbLength,
                        unsigned char* pData, unsigned int nDataLength, int nTimeOutS,
                        unsigned char* pSense) {
  memset(pSense, 0, SAS_DEBUG_SENSE_SIZE);
  unsigned int nSenseLength = SAS_DEBUG_SENSE_SIZE;
  return SendSCSICommand(pDrive, nullptr, SCSI_DATA_IN, pCdb, &nCdbLength, pData, &nDataLength, pSense,
                         &nSenseLength, nTimeOutS);
}
