// The larger operations on a SAS drive built from the SCSI command set:
// FORMAT UNIT with its optional resize, the native maximum address from the
// part number, and the microcode download of a firmware image.
#pragma once

#include "record/scsi_layouts.h"
#include "record/drive_info.h"

// Largest image DownloadMicrocodeSAS sends: WRITE BUFFER offsets are 24 bits.
#define SAS_MICROCODE_MAX_IMAGE_SIZE 0x1000000
#define SAS_MICROCODE_CHUNK_SIZE 32768

// Sets the SAS record's ullNativeMaxAddress from the capacity of the part
// number (IDEMA blocks of 512 bytes). A capacity of 0 leaves it unchanged.
int GetNativeMaxAddressSAS(PDRIVE_INFO pDrive);

// FORMAT UNIT by the request: protection type 0-3 (and interval exponent
// 0-15 for types 2 and 3), defect-list flags, and first, when bResize, the
// new number of blocks and block size through the mode data. Refused with 54
// while TCG is activated or locked, and with 6 for an invalid request,
// before anything is sent.
int FormatUnit(PDRIVE_INFO pDrive, PFORMAT_UNIT_REQUEST pRequest);

// Sends the image file in WRITE BUFFER chunks of 32 KiB (download with
// offsets, save and activate), then re-reads the drive's identity. 6 for a
// missing file, 15 for an empty one or one larger than
// SAS_MICROCODE_MAX_IMAGE_SIZE, 16 and 7 for memory and read failures.
int DownloadMicrocodeSAS(PDRIVE_INFO pDrive, const char* strFirmwareFile);
