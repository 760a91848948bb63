// The SATA firmware event log (ATA log A0h): its raw read with the size
// answer of the two-call protocol, the log written to a file, and the texts
// and subtypes of its event ids.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"

// Log A0h whole: 6 for a null drive or size; 20 when the directory lists no
// pages or the read fails; 1 with *pnBufferSize set to the log's size when
// the buffer is smaller (a null buffer is refused with 6 only after that).
QPX_STATUS GetRawFirmwareLog(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer);
// GetRawFirmwareLog, logging any result but 0; nRaw is not used.
QPX_STATUS GetFirmwareLogClientDrive(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer, int nRaw);
// The log written to strFileName in one block; 18 for a drive that is not
// SATA, 16 allocation, 20 read, 8 file errors.
QPX_STATUS GetErrorEventLog(PDRIVE_INFO pDrive, const char* strFileName);
// The event's text into strDescription (nLength bytes, zeroed first, always
// terminated); 6 for a null or empty buffer or an id no row holds.
QPX_STATUS GetFirmwareLogDescriptionClientDrive(uint32_t usEntryID, char* strDescription, int nLength);
QPX_STATUS GetFirmwareRLCEventLogDescriptionMeridane(uint32_t usEntryID, char* strDescription, int nLength);
void GetClientFirmwareError(uint16_t usEntryID, int* pnLogSubType);

// One vendor-unique parameter written and saved, the command set unlocked
// around it; the first failure, else 0.
QPX_STATUS WriteSingleParameter(PDRIVE_INFO pDrive, uint8_t ucParamId, uint32_t uiValue);
// The vendor-unique ship preparation, unlocked around it except on the
// models that take it without the guard.
QPX_STATUS ShipDrivePrep(PDRIVE_INFO pDrive);
