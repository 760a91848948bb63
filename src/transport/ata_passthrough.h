// ATA commands to SATA drives. An ATA command is an 8-byte register set; on
// this host it travels as a SCSI ATA PASS-THROUGH(16) command (SAT) over the
// SCSI transport, and the drive's answer registers come back in the sense
// data. Commands for a drive behind a MegaRAID controller go to the RAID
// controller library instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"
#include "transport/device_handle.h"

// The ATA registers of one command: the caller fills the input view, the
// transport leaves the drive's answer in the output view of the same record.
// A second record carries the 15:8 bytes of a 48-bit command (features,
// count, LBA low, mid, high in its first five bytes) and receives those of
// the answer (count, LBA low, mid, high in the output view).
#pragma pack(push, 1)
typedef union _ATA_TASKFILE {
  struct {
    uint8_t ucFeatures;      // 0
    uint8_t ucSectorCount;   // 1
    uint8_t ucSectorNumber;  // 2 LBA 7:0
    uint8_t ucCylinderLow;   // 3 LBA 15:8
    uint8_t ucCylinderHigh;  // 4 LBA 23:16
    uint8_t ucDevice_Head;   // 5
    uint8_t ucCommand;       // 6
    uint8_t ucReserved;      // 7
  } input;
  struct {
    uint8_t ucError;         // 0
    uint8_t ucSectorCount;   // 1
    uint8_t ucSectorNumber;  // 2
    uint8_t ucCylinderLow;   // 3
    uint8_t ucCylinderHigh;  // 4
    uint8_t ucDevice_Head;   // 5
    uint8_t ucStatus;        // 6
    uint8_t ucReserved;      // 7
  } output;
} ATA_TASKFILE, *PATA_TASKFILE;
#pragma pack(pop)
static_assert(sizeof(ATA_TASKFILE) == 8, "ATA_TASKFILE is 8 bytes");
static_assert(offsetof(ATA_TASKFILE, input.ucCommand) == 6, "command register at 6");
static_assert(offsetof(ATA_TASKFILE, output.ucStatus) == 6, "status register at 6");

// The same numbers as SCSI_DATA_TRANSFER.
typedef enum _ATA_DATA_TRANSFER {
  ATA_NO_DATA = 0,
  ATA_DATA_IN = 1,
  ATA_DATA_OUT = 2,
} ATA_DATA_TRANSFER;

// ATA PASS-THROUGH(16) command block (SAT). Bit fields are numbered from the
// least significant bit of their byte.
#pragma pack(push, 1)
typedef struct _ATA_PASSTHROUGH16 {
  uint8_t Opcode;              // 0  85h
  uint8_t Extend : 1;          // 1  bit 0: 48-bit command
  uint8_t Protocol : 4;        //    bits 4:1
  uint8_t Multiple_Count : 3;  //    bits 7:5
  uint8_t T_Length : 2;        // 2  bits 1:0: where the transfer length is
  uint8_t Byt_Blok : 1;        //    bit 2: length in blocks
  uint8_t T_Dir : 1;           //    bit 3: from the device
  uint8_t Reserved : 1;        //    bit 4
  uint8_t Ck_Cond : 1;         //    bit 5: return the registers in the sense data
  uint8_t Offline : 2;         //    bits 7:6
  uint8_t Features15_8;        // 3
  uint8_t Features7_0;         // 4
  uint8_t SectorCount15_8;     // 5
  uint8_t SectorCount7_0;      // 6
  uint8_t LbaLow15_8;          // 7  LBA 31:24
  uint8_t LbaLow7_0;           // 8  LBA 7:0
  uint8_t LbaMid15_8;          // 9  LBA 39:32
  uint8_t LbaMid7_0;           // 10 LBA 15:8
  uint8_t LbaHigh15_8;         // 11 LBA 47:40
  uint8_t LbaHigh7_0;          // 12 LBA 23:16
  uint8_t Device;              // 13
  uint8_t Command;             // 14
  uint8_t Control;             // 15
} ATA_PASSTHROUGH16, *PATA_PASSTHROUGH16;
#pragma pack(pop)
static_assert(sizeof(ATA_PASSTHROUGH16) == 16, "ATA PASS-THROUGH(16) is 16 bytes");
static_assert(offsetof(ATA_PASSTHROUGH16, Features15_8) == 3, "features 15:8 at byte 3");
static_assert(offsetof(ATA_PASSTHROUGH16, Command) == 14, "command at byte 14");

#define ATA_PASSTHROUGH16_OPCODE 0x85
// Protocol field values used.
#define ATA_PROTOCOL_NON_DATA 3
#define ATA_PROTOCOL_PIO_DATA_IN 4
#define ATA_PROTOCOL_PIO_DATA_OUT 5
// T_Length value: the transfer length is in the sector count field.
#define ATA_T_LENGTH_IN_SECTOR_COUNT 2

// Sense data of the answer, descriptor format (response code 72h) with the
// ATA Status Return descriptor (code 09h) at byte 8.
#define ATA_SENSE_BUFFER_SIZE 32
#pragma pack(push, 1)
typedef struct _SENSE_DATA {
  uint8_t ResponseCode : 7;       // 0  72h descriptor, 70h fixed format
  uint8_t Reserved0 : 1;
  uint8_t SenseKey;               // 1
  uint8_t AdditionalSenseCode;    // 2
  uint8_t AdditionalSenseCodeQualifier;  // 3
  uint8_t Reserved4[3];           // 4
  uint8_t AdditionalLength;       // 7  0Eh for one ATA Status Return descriptor
  uint8_t DescriptorCode;         // 8  09h
  uint8_t DescriptorLength;       // 9  0Ch
  uint8_t Extend : 1;             // 10 bit 0
  uint8_t Reserved10 : 7;
  uint8_t Error;                  // 11
  uint8_t SectorCount15_8;        // 12
  uint8_t SectorCount7_0;         // 13
  uint8_t LbaLow15_8;             // 14
  uint8_t LbaLow7_0;              // 15
  uint8_t LbaMid15_8;             // 16
  uint8_t LbaMid7_0;              // 17
  uint8_t LbaHigh15_8;            // 18
  uint8_t LbaHigh7_0;             // 19
  uint8_t Device;                 // 20
  uint8_t Status;                 // 21
  uint8_t Reserved22[10];         // 22
} SENSE_DATA, *PSENSE_DATA;
#pragma pack(pop)
static_assert(sizeof(SENSE_DATA) == ATA_SENSE_BUFFER_SIZE, "sense buffer is 32 bytes");
static_assert(offsetof(SENSE_DATA, AdditionalLength) == 7, "additional length at byte 7");
static_assert(offsetof(SENSE_DATA, Error) == 11, "descriptor error at byte 11");
static_assert(offsetof(SENSE_DATA, Status) == 21, "descriptor status at byte 21");

#define SENSE_RESPONSE_FIXED 0x70
#define SENSE_RESPONSE_DESCRIPTOR 0x72
#define SENSE_ATA_RETURN_ADDITIONAL_LENGTH 0x0E
#define SENSE_ATA_RETURN_DESCRIPTOR_CODE 0x09
#define SENSE_ATA_RETURN_DESCRIPTOR_LENGTH 0x0C
// Fixed format (70h): where SAT puts the ATA registers.
#define SENSE_FIXED_ERROR 3
#define SENSE_FIXED_STATUS 4
#define SENSE_FIXED_DEVICE 5
#define SENSE_FIXED_SECTOR_COUNT 6
#define SENSE_FIXED_LBA_7_0 9
#define SENSE_FIXED_LBA_15_8 10
#define SENSE_FIXED_LBA_23_16 11

// ATA status and error register bits.
#define ATA_STATUS_ERR 0x01
#define ATA_STATUS_READY_SEEK_COMPLETE 0x50
#define ATA_ERROR_UNCORRECTABLE 0x40
#define ATA_ERROR_ABORT 0x04
#define ATA_ERROR_ID_NOT_FOUND 0x10
#define ATA_ERROR_INTERFACE_CRC 0x80

#define ATA_IDENTIFY_DEVICE 0xEC
#define ATA_IDENTIFY_DATA_SIZE 512
#define ATA_IDENTIFY_TIMEOUT_S 20

// Sends one ATA command. pDriveHandle is an open handle or null; pBuffer and
// pnBufferSize (bytes) are both given for a data direction and both null for
// none; the time-out is in seconds. Returns 0 without sending anything for a
// drive that is not SATA. Otherwise 0, 6 (bad arguments), the SCSI
// transport's status (2, 6, 7, 16, 33), 7 for a malformed ATA Status Return
// descriptor, or the drive's error as CheckATAReturnStatus maps it.
int SendATACommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, ATA_DATA_TRANSFER DataTransfer,
                   PATA_TASKFILE pTaskFile, PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer,
                   int* pnBufferSize, int nTimeOut);

// The SATA implementation behind SendATACommand (also for RAID members).
int SendATACommandClientDrive(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle,
                              ATA_DATA_TRANSFER DataTransfer, PATA_TASKFILE pTaskFile,
                              PATA_TASKFILE pPreviousTaskFile, unsigned char* pBuffer,
                              int* pnBufferSize, int nTimeOut);

// Fills bytes 0 and 3-14 of the command block from the registers, and sets
// Extend when a previous record is given.
void ConvertTaskFileToCdb(const ATA_TASKFILE* pTaskFile, const ATA_TASKFILE* pPreviousTaskFile,
                          PATA_PASSTHROUGH16 pCdb);

// Decodes the answer registers from the sense data (fixed or descriptor
// format) into the output views.
void SenseInfoToTaskFile(const SENSE_DATA* pSenseData, PATA_TASKFILE pTaskFile,
                         PATA_TASKFILE pPreviousTaskFile);

// The status of an ATA error register: uncorrectable 11, abort 12, ID not
// found 13, interface CRC 14 (tested in this order), else 10.
int CheckATAReturnStatus(uint8_t ucError);

// IDENTIFY DEVICE into the caller's 512-byte buffer (cleared first), without
// a handle, 20 s; an ATA error is refined by its error register.
int GetIdentifyDeviceDataClientDrive(PDRIVE_INFO pDrive, unsigned char* pIDD);

// IDENTIFY DEVICE of a SATA drive with the caller's time-out into a
// 512-byte buffer (not cleared), without a handle: SendATACommandClientDrive's
// status, the registers in *pTaskFile. Within a read memo scope a drive that
// answered once is answered from memory (0, registers zero).
int SendIdentifyDevice(PDRIVE_INFO pDrive, PATA_TASKFILE pTaskFile, unsigned char* pIDD, int nTimeOut);
