// The SCSI command set (SPC, SBC): one small function per command, each
// building its command block and sending it to a SAS drive (or to the USB
// bridge of the DASK2) through SendSCSICommand. Multi-byte fields of the
// command blocks are big-endian. A transport failure is returned unchanged
// and logged with the command's name.
#pragma once

#include <cstdint>

#include "record/drive_info.h"
#include "transport/device_handle.h"

// Opcodes.
#define SCSI_REQUEST_SENSE 0x03
#define SCSI_FORMAT_UNIT 0x04
#define SCSI_INQUIRY 0x12
#define SCSI_START_STOP_UNIT 0x1B
#define SCSI_SEND_DIAGNOSTIC 0x1D
#define SCSI_READ_CAPACITY10 0x25
#define SCSI_READ10 0x28
#define SCSI_WRITE10 0x2A
#define SCSI_WRITE_BUFFER 0x3B
#define SCSI_SANITIZE 0x48
#define SCSI_LOG_SENSE 0x4D
#define SCSI_MODE_SELECT10 0x55
#define SCSI_MODE_SENSE10 0x5A
#define SCSI_SERVICE_ACTION_IN16 0x9E
#define SCSI_SECURITY_PROTOCOL_IN 0xA2
#define SCSI_SECURITY_PROTOCOL_OUT 0xB5
#define SCSI_READ_CAPACITY16_SERVICE_ACTION 0x10
// Vendor commands of the DASK2's USB bridge.
#define SCSI_DASK2_DETAILS 0xE6
#define SCSI_DASK2_VENDOR 0x06

#define SCSI_REQUEST_SENSE_LENGTH 252
#define SCSI_FORMAT_TIMEOUT_S 720

// SEND DIAGNOSTIC self-test codes.
#define SCSI_SELF_TEST_BACKGROUND_SHORT 1
#define SCSI_SELF_TEST_BACKGROUND_EXTENDED 2
#define SCSI_SELF_TEST_ABORT_BACKGROUND 4
// START STOP UNIT power condition of the standby command.
#define SCSI_POWER_CONDITION_STANDBY 3

// INQUIRY: the standard data (page 0) or one VPD page (EVPD set).
int GetInquiryData(PDRIVE_INFO pDrive, unsigned char ucPageCode, unsigned char* pBuffer,
                   unsigned short usBufferLength);
// READ CAPACITY(16) and READ CAPACITY(10) parameter data.
int ReadCapacity16(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned int uiBufferLength);
int ReadCapacity10(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned int uiBufferLength);
// SANITIZE with BLOCK ERASE, waited for (720 s).
int SanitizeBlockEraseSAS(PDRIVE_INFO pDrive);
// MODE SENSE(10) and MODE SELECT(10).
int ModeSense10(PDRIVE_INFO pDrive, bool bLongLBA, bool bDisableBlkDesc, unsigned char ucPageControl,
                unsigned char ucPageCode, unsigned char ucSubPageCode, unsigned short usBufferSize,
                unsigned char* pData);
int ModeSelect10(PDRIVE_INFO pDrive, bool bPageFormat, bool bSavePages, unsigned short usBufferSize,
                 unsigned char* pData);
// FORMAT UNIT with a long parameter list header of 12 bytes (720 s).
int SendFormatUnit(PDRIVE_INFO pDrive, unsigned char ucCdbByte1, unsigned char* pHeader);
// WRITE BUFFER, mode 07h (download microcode with offsets, save and
// activate), one chunk at byte offset uiOffset.
int WriteBufferMicrocode(PDRIVE_INFO pDrive, unsigned int uiOffset, unsigned char* pChunk,
                         unsigned int uiChunkLength);
// START STOP UNIT (IMMED 0).
int StartStopUnit(PDRIVE_INFO pDrive, unsigned char ucPowerCond, unsigned char ucPowerCondMod,
                  bool bNoFlush, bool bStart);
// LOG SENSE of the cumulative values of a page.
int LogSense(PDRIVE_INFO pDrive, unsigned char ucPageCode, unsigned char ucSubPageCode,
             unsigned char* pBuffer, unsigned short usBufferSize);
// SECURITY PROTOCOL IN / OUT on the caller's open handle (or none). A size
// that is a multiple of 512 goes as a count of 512-byte units (INC_512).
int SecurityProtocolIn(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                       unsigned char ucSecurityProtocol, unsigned short usProtocolSpec,
                       unsigned char* pBuffer, unsigned int uiBufferSize);
int SecurityProtocolOut(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                        unsigned char ucSecurityProtocol, unsigned short usProtocolSpec,
                        unsigned char* pBuffer, unsigned int uiBufferSize);
// SEND DIAGNOSTIC with a self-test code (SCSI_SELF_TEST_*).
int SendDiagnostics(PDRIVE_INFO pDrive, unsigned char ucSelfTestCode);
// REQUEST SENSE of SCSI_REQUEST_SENSE_LENGTH bytes into pBuffer.
int RequestSense(PDRIVE_INFO pDrive, unsigned char* pBuffer);
// READ(10) and WRITE(10) with FUA on the caller's open handle (or none).
int Read10(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned int uiLBA,
           unsigned short usTransferLength, unsigned char* pBuffer, unsigned int uiBufferLength);
int Write10(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, unsigned int uiLBA,
            unsigned short usTransferLength, unsigned char* pBuffer, unsigned int uiBufferLength);
// Vendor commands of the DASK2's USB bridge: drive details (firmware
// revision and model text), the bridge's info block, and the SMART record.
int GetDask2Details(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned short usBufferLength);
int GetReadInfoBlockDask2(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned short usBufferLength);
int GetSMARTDask2(PDRIVE_INFO pDrive, unsigned char* pBuffer, unsigned short usBufferLength);
