// The firmware type of a drive: the short code (two or three characters) in
// its firmware revision, or on older SATA drives in a vendor-specific
// identify word, that tells which customer variant of the firmware it runs.
// The customer detection and the firmware-package matching compare it. Beside
// it, the firmware build identifier read from the drive's firmware version
// answer.
#pragma once

#include <cstddef>

#include "base/status.h"
#include "record/drive_info.h"

// Room for a firmware type: three characters and the terminator.
#define FIRMWARE_TYPE_SIZE 4
// Room for a firmware build identifier and its terminator; longer texts from
// the drive are cut to fit.
#define FIRMWARE_BUILD_ID_SIZE 64

// Identify word of the older SATA models that holds the firmware type as an
// ATA string (high byte first).
#define ATA_IDENTIFY_WORD_FIRMWARE_TYPE 133

// The firmware type of the drive into strType (FIRMWARE_TYPE_SIZE bytes,
// always terminated when written). Several paths leave the buffer untouched,
// so the caller clears it first. 6 for a null argument; the older SATA
// models read IDENTIFY DEVICE and a failure of that read is returned;
// otherwise 0.
QPX_STATUS GetFirmwareType(PDRIVE_INFO pDrive, char* strType);

// The firmware build identifier of the drive into strText
// (FIRMWARE_BUILD_ID_SIZE bytes); "NA" when the drive has none. SATA drives
// answer with their firmware version block (read between the vendor-unique
// unlock and lock, by model), NVMe drives with a version document. 6 for a
// null argument or a version document that is not JSON; 1 when the block
// cannot be allocated; else the status of the vendor-unique reads.
QPX_STATUS GetFirmwareSHAvalue(PDRIVE_INFO pDrive, char* strText);

// The build identifier in a SATA drive's firmware version block, by the
// drive's model: the 16 bytes at offset 48, the first 8 bytes, or the number
// of a "$Rev: <hex>" text. strText (FIRMWARE_BUILD_ID_SIZE bytes) is left as
// it is when the block holds no identifier.
void GetFirmwareBuildIdFromBlock(const DRIVE_INFO* pDrive, const unsigned char* pBlock, size_t nBlockSize,
                                 char* strText);

// The member "FWCID" of the object "VersionInfo" of an NVMe drive's version
// document into strText (FIRMWARE_BUILD_ID_SIZE bytes), or "NA" when either
// is absent. 6 when the text is not JSON.
QPX_STATUS GetFirmwareBuildIdFromVersionJSON(const char* strJson, char* strText);
