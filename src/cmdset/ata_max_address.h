// The native and accessible maximum address of a SATA drive: the Accessible
// Max Address feature (78h) or the Host Protected Area feature (27h READ
// NATIVE MAX ADDRESS EXT, 37h SET MAX ADDRESS EXT).
#pragma once

#include "record/drive_info.h"

#define ATA_ACCESSIBLE_MAX_ADDRESS 0x78
#define ATA_READ_NATIVE_MAX_EXT 0x27
#define ATA_SET_MAX_ADDRESS_EXT 0x37
// Features of 78h.
#define ATA_AMAX_GET_NATIVE 0x00
#define ATA_AMAX_SET_ACCESSIBLE 0x01
#define ATA_MAX_ADDRESS_TIMEOUT_S 20

// Reads the native maximum LBA into the SATA part's ullNativeMaxAddress
// (pDriveHandle: an open DRIVEHANDLE or null).
int AtaGetNativeMaxAddress(PDRIVE_INFO pDrive, void* pDriveHandle, bool bUseAMAX);
// Sets the accessible maximum LBA (48 bits); the transport status.
int AtaSetAccessibleMaxAddress(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned long long ullMaxAddress,
                               bool bUseAMAX);
// From a fresh IDENTIFY DEVICE: words 100-103 (the accessible sectors) - 1.
int GetMaxAccessibleLBA(PDRIVE_INFO pDrive, long long* llMaxLBA);
