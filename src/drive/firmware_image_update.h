// Firmware image updates from an image file: NVMe firmware slots and boot
// partitions (download and commit), and SATA drives (DOWNLOAD MICROCODE with
// the waits of the drive families).
#pragma once

#include <cstddef>

#include "base/status.h"
#include "record/drive_info.h"

// Downloads the image into slot nFWSlot and, with bFWActivate, commits it
// (action 1, or ucCA when it is not -1). With bIsTrim a P1U70IT first gets
// the dataset-management deallocation of "lbaRanges.cfg", whose result does
// not stop the update. 15 for a missing, empty or not 4-byte aligned image,
// 16 and 19 for memory and file failures; 59 after an activation that took,
// 0 without one; else the failing command's status. nOverride and IsReset
// are not used.
QPX_STATUS UpdateImageNVME(PDRIVE_INFO pDrive, const char* strImageFilePath, int nFWSlot, int nOverride,
                           bool bFWActivate, int ucCA, bool IsReset, bool bIsTrim);

// Downloads a boot-partition image, replaces partition ucBPSlot with it and,
// with bBPActivate, activates it. 83 for an empty or not 4-byte aligned image.
QPX_STATUS UpdateBPImageNVME(PDRIVE_INFO pDrive, const char* strImageFilePath, unsigned char ucBPSlot,
                             bool bBPActivate);

// The 512-byte multiple a SATA image of nImageSize bytes is sent as: the
// size itself, or 256 bytes more for a size that is a multiple of 256 only;
// 0 for a size that is neither (or 0).
unsigned int SataImageTransferSize(unsigned int nImageSize);

// The refusal of an image on a drive in IDE mode (bIdeMode): 42 for an H820
// (not behind a USB bridge) whose image is of the older format (the 32-bit little-endian word FEEDFACEh at transfer size -
// 516, looked at only when the transfer holds that many bytes); else 0.
QPX_STATUS CheckOlderH820Image(const DRIVE_INFO* pDrive, const unsigned char* pImage, size_t nTransferSize,
                                bool bIdeMode);

// Updates a SATA drive: the image (padded as SataImageTransferSize says),
// DOWNLOAD MICROCODE with nOverride, the family's waits, then the identify
// data and identity re-read into the record. The vendor-unique lock follows
// on every path once the mode was determined (5 s wait on the models that
// take no lock). 15 for a missing, empty or misaligned image or a failed
// open, 16 memory, 7 a failed read, 42 the IDE-mode refusals; else the
// download's or the re-read's status.
QPX_STATUS UpdateImageClientDrive(PDRIVE_INFO pDrive, const char* strImageFilePath, int nOverride);
