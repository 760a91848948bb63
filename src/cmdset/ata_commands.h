// ATA commands with which the tool reads what a SATA drive knows about
// itself: IDENTIFY DEVICE and the SMART feature set (read data and
// thresholds, read and write SMART logs, enable and disable, execute
// off-line immediate). Each fills an ATA_TASKFILE and sends it with
// SendATACommand; an ATA error is refined by its error register (11-14, else
// 10). The general-purpose logs are in ata_logs.h.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

#define ATA_SECTOR_SIZE 512

#define ATA_SMART 0xB0
#define ATA_READ_LOG_EXT 0x2F
#define ATA_WRITE_LOG_EXT 0x3F

// SMART subcommands (features register).
#define ATA_SMART_READ_DATA 0xD0
#define ATA_SMART_READ_THRESHOLDS 0xD1
#define ATA_SMART_EXECUTE_OFFLINE_IMMEDIATE 0xD4
#define ATA_SMART_READ_LOG 0xD5
#define ATA_SMART_WRITE_LOG 0xD6
#define ATA_SMART_ENABLE 0xD8
#define ATA_SMART_DISABLE 0xD9
// Signature of every SMART command in LBA mid and LBA high, and its device
// register.
#define ATA_SMART_LBA_MID 0x4F
#define ATA_SMART_LBA_HIGH 0xC2
#define ATA_SMART_DEVICE 0xA0
#define ATA_SMART_TIMEOUT_S 15

// IDENTIFY DEVICE word 85 bit 0: the SMART feature set is enabled.
#define ATA_IDENTIFY_WORD_SMART_ENABLED 85

// Places a 48-bit LBA: current LBA low, mid, high = bits 7:0, 15:8, 23:16;
// previous LBA low, mid, high = bits 31:24, 39:32, 47:40.
void SetLBAInTaskFile(PATA_TASKFILE CurrentTaskFile, PATA_TASKFILE PreviousTaskFile,
                      unsigned long long ullLBA);
// The reverse, from the output registers, into the SATA part's
// ullNativeMaxAddress.
void GetLBAFromTaskFile(ATA_TASKFILE CurrentTaskFile, ATA_TASKFILE PreviousTaskFile,
                        PDRIVE_INFO pDrive);

// IDENTIFY DEVICE into 256 words. The data must sum to zero (3 otherwise),
// except on "/dev/sg" devices and behind a RAID-library controller. An
// aborted command (12) whose data passes the checksum and is not empty is
// accepted.
int GetIdentifyDeviceData(PDRIVE_INFO pDrive, unsigned short* pIDD);

// SMART READ LOG of ucPageCount (1-255) pages of log ucPageNo.
int GetSMARTLogPage(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned char ucPageCount,
                    unsigned char* pLogPage);
// SMART READ DATA and SMART READ THRESHOLDS, 512 bytes each, checksummed as
// identify data is. 18 without sending while SMART is disabled.
int AtaSMARTReadData(PDRIVE_INFO pDrive, unsigned char* pBuffer);
int AtaSMARTReadThresholds(PDRIVE_INFO pDrive, unsigned char* pBuffer);
// SMART ENABLE / DISABLE OPERATIONS; keeps the record's bSMARTEnabled. A
// failed command whose wanted state IDENTIFY DEVICE already shows counts as
// done.
int ManageSmartValue(PDRIVE_INFO pDrive, bool bNewState);
// SMART EXECUTE OFF-LINE IMMEDIATE with the subcommand in LBA low and the
// caller's expected duration as the time-out (seconds).
int AtaSMARTExecuteOfflineImmediate(PDRIVE_INFO pDrive, unsigned char ucSectorNumber,
                                    unsigned short usTotalTimeRequired);
// SMART WRITE LOG of one 512-byte page to log ucPageNo. 18 while SMART is
// disabled.
int AtaWriteSMARTLogPage(PDRIVE_INFO pDrive, unsigned char ucPageNo, unsigned char* pBuffer);

// Word nWord (0-255) of the IDENTIFY DEVICE data stored in the SATA part.
unsigned short StoredIdentifyWord(const DRIVE_INFO* pDrive, int nWord);

// The world wide name of the stored identify words 108-111 as
// "%04X%04X%04X%04X" (17 bytes with the end mark). 6 for a null argument,
// 18 for a drive that is not SATA.
int GetWWN(PDRIVE_INFO pDrive, char* strWWN);

// The refined status of a SendATACommand result: 10 becomes the status of
// the returned error register.
int RefineATAStatus(int nStatus, const ATA_TASKFILE& taskFile);
