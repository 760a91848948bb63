// The maximum address and block size of a SAS drive, changed through the
// block descriptor of its mode data (MODE SENSE(10) / MODE SELECT(10)).
#pragma once

#include <cstdint>

#include "record/scsi_layouts.h"
#include "record/drive_info.h"

// Reads the 24-byte mode data (long LBA descriptor, page 0) into *pModeData
// with its mode data length and device-specific byte cleared, ready to be
// selected again.
int ReadResizeModeData(PDRIVE_INFO pDrive, PMODE_PARAM_OP pModeData);
// Selects the mode data (PF, SP) after setting the number of blocks, and the
// block length when uiBlockSize is not 0.
int WriteResizeModeData(PDRIVE_INFO pDrive, PMODE_PARAM_OP pModeData, uint64_t ullNumBlocks,
                        uint32_t uiBlockSize);

// Sets the drive's number of blocks to ullNewMaxLBA, which may not exceed
// the SAS record's ullNativeMaxAddress (6 otherwise); the block length stays.
int SetNewMaxAddressSAS(PDRIVE_INFO pDrive, unsigned long long ullNewMaxLBA);
