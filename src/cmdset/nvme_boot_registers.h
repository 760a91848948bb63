// Decoders of the NVMe boot-partition controller registers (BPINFO, BPRSEL,
// BPMBL), and the boot-partition register writes and image read that this
// host does not offer.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

typedef enum _READ_STATUS {
  NVME_BP_READ_STATUS_NOT_REQESTED = 0,
  NVME_BP_READ_STATUS_IN_PROGRESS = 1,
  NVME_BP_READ_STATUS_COMPLETED_SUCCESS = 2,
  NVME_BP_READ_STATUS_ERROR = 3,
  NVME_BP_READ_STATUS_INVALID = 4,
} READ_STATUS;

// BPINFO: the active partition (bit 31) and the size (bits 14-0); a zero
// register leaves both unchanged.
int GetBPInfoDetails(unsigned int nbpInfo, unsigned int& nbpSize, unsigned char& ucbpID);
// BPINFO bits 25-24.
int GetBPReadStatus(unsigned int nbpInfo, READ_STATUS& eStatus);
// BPRSEL: partition (bit 31), offset (bits 29-10), size (bits 9-0); 87 for a
// zero register.
int GetBPRSelDetails(unsigned int nbprsel, unsigned int& nbpOffset, unsigned int& nbpSize, unsigned char& ucbpID);
// BPMBL copied out; 89 for a zero register.
int GetBPMBLDetails(unsigned long long ullbpmbl, unsigned long long& ullBMBBA);

// Not offered here: the setters succeed without doing anything, the read
// answers 18.
int SetBPRSelDetails(PDRIVE_INFO pDrive, unsigned int nbpOffset, unsigned int nbpSize, unsigned char ucbpID);
int SetBPMBLDetails(PDRIVE_INFO pDrive, unsigned long long ullBMBBA);
int NVMEBootImageRead(PDRIVE_INFO pDrive, unsigned char ucSlotID, int nImageSize, unsigned char* pBuffer);
