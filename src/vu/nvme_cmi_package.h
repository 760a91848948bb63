// The CMI (configuration) package of the Tirnel group's drives, moved to and
// from the drive over the vendor-specific protocol (class 8007h): a file
// sent in chunks, and a package read back into a file. Other drives: 18.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

// Largest piece of the file one request carries (64 KiB with the request
// header and the last-chunk flag).
#define VU_CMI_CHUNK_BYTES 65520

// Sends the whole file pCmiFileName, one exchange per chunk, the last one
// flagged. An empty file sends nothing (0); an unreadable file gives 6, a
// short read 19, a buffer that cannot be had 16; a refused chunk ends the
// transfer with its status.
int VUSetCMIPackageNVME(PDRIVE_INFO pDrive, const char* pCmiFileName);

// Reads the package of file id nFid into pCmiFileName (created or emptied,
// only once the drive has answered). An empty answer gives 7; a file that
// cannot be written 19.
int VUGetCMIPackageNVME(PDRIVE_INFO pDrive, int nFid, const char* pCmiFileName);
