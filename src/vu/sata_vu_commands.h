// Vendor-unique taskfile commands of the maker's SATA drives (reads on
// opcode FAh, each selected by a sub-command in the features register).
#pragma once

#include "record/drive_info.h"

// Reads the drive's firmware version block into pBuffer (nBufferSize bytes;
// the accepted sizes depend on the model).
int VUGetFirmwareVersion(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
