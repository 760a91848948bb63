// The public drive API: the QPX* operations through which the commands reach
// a drive to read or change it. Each checks its arguments, the drive type and
// the drive's validity, prepares what the operation needs, runs it and
// returns its status.
#pragma once

#include "base/status.h"
#include "record/drive_api_types.h"
#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

// SMART or general-purpose log nLogPageNo of a SATA drive: pages 00h, 01h,
// 02h, 03h, 06h, 07h, 24h, 25h, 30h, B0h and DFh (03h, 07h, 24h and 25h
// through READ LOG EXT, the others through SMART READ LOG), with SMART
// enabled for the call when it was disabled. When *pnBufferSize (bytes) is
// smaller than the log, answers 1 with the log's size in *pnBufferSize and
// reads nothing; otherwise pBuffer receives the whole log. 6 for a null
// drive or size, or a page outside the list; 18 for a drive that is not
// SATA (and pages 01h-03h of an RK130); 8 for a null buffer; 20 when the
// directory lists no pages for the log; else the status of the validity
// check, the directory read or the log read.
QPX_STATUS QPXGetSATASMARTLog(PDRIVE_INFO pDrive, int nLogPageNo, int* pnBufferSize, unsigned char* pBuffer);

// One raw ATA command to a SATA drive, without a handle. 6 for a null drive
// or taskfile, a direction other than 0-2, a data direction without a buffer
// and a size of at least 1, or no-data with a buffer or size; 18 for a drive
// that is not SATA; else the status of SendATACommand.
QPX_STATUS QPXSendATACommand(PDRIVE_INFO pDrive, ATA_DATA_TRANSFER eDataTransfer, PATA_TASKFILE pCurrentTaskFile,
                             PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer, int* pnBufferSize,
                             int nTimeOut);

// Format NVM (CDW10 = uiLBAIndex | uiMetaDataSettings << 4 | uiProtectionInfo
// << 5 | uiProtectionInfoLoc << 8 | uiSecEraseSetting << 9) sent with the
// caller's namespace id once for each namespace record that takes part: the
// one of that id, or every record for FFFFFFFFh; a record takes part only
// when the values are in range (SES <= 2, PIL <= 1, PI <= 3, MSET <= 1, the
// LBA index below the record's format count). A failure ends the loop,
// except for FFFFFFFFh on a drive with several records, where every failure
// is logged and the first is returned. 6 for a null drive, a drive without
// namespace records, or when no command was sent; 18 for a drive that is not
// NVMe or of another maker.
QPX_STATUS QPXFormatNVM(PDRIVE_INFO pDrive, unsigned int uiNamespaceID, unsigned int uiSecEraseSetting,
                        unsigned int uiProtectionInfoLoc, unsigned int uiProtectionInfo,
                        unsigned int uiMetaDataSettings, unsigned int uiLBAIndex);

// PSID revert of a self-encrypting drive: strPSID must be 32 letters and
// digits (6 otherwise); lower-case letters are made upper case in the
// caller's string. 6 for a drive of another maker; the mount check's status
// for a drive (any NVMe namespace) holding a mounted datastore; 18 when the
// drive offers no TCG; else the status of PSIDRevert: 39 for a wrong PSID,
// 58 once the PSID authority is locked out, 38 for a refused revert.
QPX_STATUS QPXPSIDRevert(PDRIVE_INFO pDrive, char* strPSID);

// Progress of the self-test running on the drive (SAS: REQUEST SENSE and the
// self-test log, NVMe: log 06h, SATA: SMART READ DATA).
QPX_STATUS QPXGetSelfTestProgress(PDRIVE_INFO pDrive, PSELF_TEST_PROGRESS pSelftestProgress);
