// Vendor-specific commands of the maker's NVMe drives, each a request and a
// response of the vendor-specific protocol.
#pragma once

#include "record/drive_info.h"

// The drive's version information: *ppBuffer receives a new buffer (freed by
// the caller with free) holding the answer as text ending with a zero byte,
// *pnBufferSize its length.
int GetFirmwareVersionNVME(PDRIVE_INFO pDrive, unsigned char** ppBuffer, int* pnBufferSize);
