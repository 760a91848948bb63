// Records of the RAID controller management library: the command packet that
// every request uses, the controller and physical-drive records the program
// reads, and the pass-through records. Only the fields the program fills or
// reads are named; the rest of each record is reserved space of the library.
// Also the SATA register FIS layouts the ATA pass-through carries.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// ---- Command packet ----------------------------------------------------------

// The reference of a physical drive (pdRef) or of a logical drive (ldRef).
typedef union _SL_REFERENCE_T {
  // The two views overlap, so a reference can be read only by someone who knows which kind of
  // drive it names. Bytes 0-1 are deviceId in pdRef but seqNum in ldRef, and targetId lies on the
  // first byte of pdRef.seqNum. On a little-endian machine a pdRef with deviceId 9 and seqNum 4
  // reads back through ldRef as seqNum 9, targetId 4.
  struct {
    uint16_t deviceId;       // 0
    uint16_t seqNum;         // 2
    uint8_t ucReserved4[4];  // 4
  } pdRef;
  struct {
    uint16_t seqNum;         // 0
    uint8_t targetId;        // 2
    uint8_t ucReserved3[5];  // 3
  } ldRef;
} SL_REFERENCE_T;
// Each view pads itself to the full size: 2 + 2 + 4 for pdRef and 2 + 1 + 5 for ldRef. A new field
// in either view has to be cut out of its reserved bytes.
static_assert(sizeof(SL_REFERENCE_T) == 8, "reference is 8 bytes");

// One request: cleared before every use. pData is pointer-sized, so the
// packet is 36 bytes in a 32-bit build and 40 in a 64-bit one.
typedef struct _SL_LIB_CMD_PARAM_T {
  uint8_t cmdType;                // 0
  uint8_t cmd;                    // 1
  uint8_t AppsSupportEXTConfig;   // 2
  uint8_t ucReserved3;            // 3
  uint32_t ctrlId;                // 4
  SL_REFERENCE_T ref;             // 8
  uint8_t ucCommandParam[8];      // 16
  uint8_t ucReserved24[4];        // 24
  uint32_t dataSize;              // 28
  // The pointer comes last, so the fields before it keep the same offsets in 32-bit and 64-bit
  // builds and only the end of the packet moves.
  void* pData;                    // 32
} SL_LIB_CMD_PARAM_T, *PSL_LIB_CMD_PARAM_T;
// The offset checks catch what the size check cannot: growing one field and shrinking another
// keeps the total but moves whatever lies between them.
static_assert(offsetof(SL_LIB_CMD_PARAM_T, ctrlId) == 4, "ctrlId at 4");
static_assert(offsetof(SL_LIB_CMD_PARAM_T, ref) == 8, "reference at 8");
static_assert(offsetof(SL_LIB_CMD_PARAM_T, dataSize) == 28, "dataSize at 28");
static_assert(offsetof(SL_LIB_CMD_PARAM_T, pData) == 32, "pData at 32");
static_assert(sizeof(SL_LIB_CMD_PARAM_T) == (sizeof(void*) == 4 ? 36 : 40), "36 bytes, 40 in a 64-bit build");

// Command types and commands (cmdType, cmd).
#define SL_CMD_TYPE_SYSTEM 0
#define SL_CMD_TYPE_CONTROLLER 1
#define SL_CMD_TYPE_PD 2
#define SL_CMD_TYPE_LD 3
#define SL_CMD_TYPE_CONFIG 4
#define SL_CMD_TYPE_PASSTHRU 6
// Command numbers are reused across command types, so cmd means nothing without cmdType. Number 0
// is SL_INIT_LIB, SL_GET_CTRL_INFO, SL_GET_PD_INFO or SL_SCSI_PASSTHRU, and 11 is SL_GET_PCI_INFO
// for a controller but SL_GET_PD_IN_LD for a logical drive.
#define SL_INIT_LIB 0            // system
#define SL_GET_CTRL_LIST 3       // system
#define SL_EXIT_LIB 9            // system
#define SL_GET_CTRL_INFO 0       // controller
#define SL_GET_PD_LIST 4         // controller
#define SL_GET_PCI_INFO 11       // controller
#define SL_LD_DISTRIBUTION 12    // controller
#define SL_GET_LD_LIST 13        // controller
#define SL_GET_DRIVER_VER 19     // controller
#define SL_GET_PD_INFO 0         // physical drive
#define SL_GET_LD_OF_PD 16       // physical drive
#define SL_GET_PD_IN_LD 11       // logical drive
#define SL_GET_ARRAY_INFO 8      // configuration
#define SL_SCSI_PASSTHRU 0       // pass-through
#define SL_STP_PASSTHRU 2        // pass-through
#define SL_NVME_ENCAP_PASSTHRU 4 // pass-through

// Data directions of the pass-through records.
#define SL_DIR_NONE 0
#define SL_DIR_WRITE 1
#define SL_DIR_READ 2
// The directions combine as bits: SL_DIR_WRITE | SL_DIR_READ is 1 | 2 = 3.
#define SL_DIR_BOTH 3

// ---- Controller records ------------------------------------------------------

#define SL_MAX_CONTROLLERS 64
// The size is 4 + 64 * 4 = 260. count is 16 bits wide and can hold more than 64, so a walk over
// ctrlId has to be bounded by SL_MAX_CONTROLLERS as well as by count.
typedef struct _SL_CTRL_LIST_T {
  uint16_t count;                         // 0
  uint8_t flags;                          // 2
  uint8_t ucReserved3;                    // 3
  // An id of 0102h masked with FFh gives controller 2. Ids that differ only in their upper bytes
  // give the same number.
  uint32_t ctrlId[SL_MAX_CONTROLLERS];    // 4: the low byte is the controller number
} SL_CTRL_LIST_T;
static_assert(sizeof(SL_CTRL_LIST_T) == 260, "controller list is 260 bytes");

#define MR_CTRL_PRODUCT_NAME_LENGTH 80
#define MR_CTRL_SERIAL_NO_LENGTH 32
#define MR_CTRL_PACKAGE_VERSION_LENGTH 96
// The reserved arrays place the named fields: 540h + 80 = 590h, + 32 = 5B0h, + 90h = 640h, + 96 =
// 6A0h.
typedef struct _MR_CTRL_INFO {
  uint8_t ucReserved0[0x540];                            // 0
  // Text that fills all 80 bytes leaves no room for a terminating zero, so bound reads by the
  // array length. The same goes for the other fixed-length text fields of these records.
  char productName[MR_CTRL_PRODUCT_NAME_LENGTH];         // 540h
  char serialNo[MR_CTRL_SERIAL_NO_LENGTH];               // 590h
  uint8_t ucReserved5B0[0x90];                           // 5B0h
  char packageVersion[MR_CTRL_PACKAGE_VERSION_LENGTH];   // 640h
  // The length is written as a subtraction so that the record ends at 2384: 2384 - 1696 = 688
  // bytes.
  uint8_t ucReserved6A0[2384 - 0x6A0];                   // 6A0h
} MR_CTRL_INFO;
static_assert(sizeof(MR_CTRL_INFO) == 2384, "controller info is 2384 bytes");
static_assert(offsetof(MR_CTRL_INFO, productName) == 0x540, "productName at 540h");
static_assert(offsetof(MR_CTRL_INFO, serialNo) == 0x590, "serialNo at 590h");
static_assert(offsetof(MR_CTRL_INFO, packageVersion) == 0x640, "packageVersion at 640h");

typedef struct _MR_DRV_PCI_INFORMATION {
  uint32_t busNumber;           // 0
  uint8_t deviceNumber;         // 4
  uint8_t functionNumber;       // 5
  uint8_t ucReserved6[106];     // 6
} MR_DRV_PCI_INFORMATION;
static_assert(sizeof(MR_DRV_PCI_INFORMATION) == 112, "PCI information is 112 bytes");

#define MR_DRIVER_NAME_LENGTH 20
#define MR_DRIVER_VERSION_LENGTH 32
// 40 + 20 + 32 + 20 = 112, the same size as MR_DRV_PCI_INFORMATION. A mix-up of the two records
// therefore does not show in the data size.
typedef struct _MR_DRV_DRIVER_VERSION {
  uint8_t ucReserved0[40];                          // 0
  char driverName[MR_DRIVER_NAME_LENGTH];           // 40
  char driverVersion[MR_DRIVER_VERSION_LENGTH];     // 60
  uint8_t ucReserved92[20];                         // 92
} MR_DRV_DRIVER_VERSION;
static_assert(sizeof(MR_DRV_DRIVER_VERSION) == 112, "driver version is 112 bytes");
static_assert(offsetof(MR_DRV_DRIVER_VERSION, driverVersion) == 60, "driverVersion at 60");

// ---- Physical drives ---------------------------------------------------------

#define MR_MAX_PD_ENTRIES 256
typedef struct _MR_PD_ADDRESS {
  uint16_t deviceId;            // 0
  uint8_t ucReserved2[4];       // 2
  uint8_t scsiDevType;          // 6: 0 a disk
  uint8_t ucReserved7[17];      // 7
} MR_PD_ADDRESS;
static_assert(sizeof(MR_PD_ADDRESS) == 24, "PD list entry is 24 bytes");

// The size is 8 + 256 * 24 = 6152. count is 32 bits wide, so it does not itself keep an index
// below MR_MAX_PD_ENTRIES.
typedef struct _MR_PD_LIST {
  uint32_t size;                          // 0
  uint32_t count;                         // 4
  MR_PD_ADDRESS addr[MR_MAX_PD_ENTRIES];  // 8
} MR_PD_LIST;
static_assert(sizeof(MR_PD_LIST) == 6152, "PD list is 6152 bytes");
static_assert(offsetof(MR_PD_LIST, addr) == 8, "PD entries at 8");

// interfaceType values.
#define MR_PD_INTERFACE_SAS 2
#define MR_PD_INTERFACE_SATA 3
#define MR_PD_INTERFACE_NVME 5
// security bit: full-disk encryption enabled.
#define MR_PD_SECURITY_FDE_ENABLED 0x02

// To name another byte, split the reserved array around it and keep the sum. Naming byte 300 would
// turn ucReserved260[108] into 40 + 1 + 67 bytes, and security would stay at 368.
typedef struct _MR_PD_INFO {
  uint8_t ucReserved0[165];     // 0
  uint8_t scsiDevType;          // 165
  uint8_t ucReserved166[93];    // 166
  uint8_t slotNumber;           // 259
  uint8_t ucReserved260[108];   // 260
  // Test this with a mask, since other bits may be set too: 06h & MR_PD_SECURITY_FDE_ENABLED is
  // 02h, while 06h == 02h is false.
  uint8_t security;             // 368: bit 1 FDE enabled
  uint8_t ucReserved369[32];    // 369
  uint8_t interfaceType;        // 401
  uint8_t ucReserved402[110];   // 402
} MR_PD_INFO;
static_assert(sizeof(MR_PD_INFO) == 512, "PD info is 512 bytes");
static_assert(offsetof(MR_PD_INFO, scsiDevType) == 165, "scsiDevType at 165");
static_assert(offsetof(MR_PD_INFO, slotNumber) == 259, "slotNumber at 259");
static_assert(offsetof(MR_PD_INFO, security) == 368, "security at 368");
static_assert(offsetof(MR_PD_INFO, interfaceType) == 401, "interfaceType at 401");

// ---- Logical drives and arrays -----------------------------------------------

#define MR_MAX_LD_ENTRIES 256
typedef struct _MR_LD_LIST_ENTRY {
  uint8_t targetId;             // 0
  uint8_t ucReserved1[15];      // 1
} MR_LD_LIST_ENTRY;
// The size is 8 + 256 * 16 = 4104. A one-byte targetId has 256 possible values, so the array has
// room for each of them once.
typedef struct _MR_LD_LIST {
  uint32_t ldCount;                           // 0
  uint8_t ucReserved4[4];                     // 4
  MR_LD_LIST_ENTRY ldList[MR_MAX_LD_ENTRIES]; // 8
} MR_LD_LIST;
static_assert(sizeof(MR_LD_LIST) == 4104, "LD list is 4104 bytes");
static_assert(offsetof(MR_LD_LIST, ldList) == 8, "LD entries at 8");

#define SL_MAX_PD_IN_LD 256
// Physical drives are listed by 16-bit deviceId, the width used in pdRef and MR_PD_ADDRESS: 4 +
// 256 * 2 = 516.
typedef struct _SL_PD_IN_LD_T {
  uint32_t count;                       // 0
  uint16_t deviceId[SL_MAX_PD_IN_LD];   // 4
} SL_PD_IN_LD_T;
static_assert(sizeof(SL_PD_IN_LD_T) == 516, "PDs of an LD are 516 bytes");

#define SL_MAX_LD_OF_PD 256
// This is the reverse lookup of SL_PD_IN_LD_T. Its ids are single bytes, so the array stride
// differs: 4 + 256 * 1 = 260.
typedef struct _SL_LD_OF_PD_T {
  uint32_t count;                       // 0
  uint8_t targetId[SL_MAX_LD_OF_PD];    // 4
} SL_LD_OF_PD_T;
static_assert(sizeof(SL_LD_OF_PD_T) == 260, "LDs of a PD are 260 bytes");

#define SL_MAX_MAPPED_DEVICES 300
#define SL_OS_DEVICE_NAME_LENGTH 16
typedef struct _SL_DRIVE_DISTRIBUTION_ENTRY {
  uint8_t targetId;                              // 0
  uint8_t ucReserved1[15];                       // 1
  char osDeviceName[SL_OS_DEVICE_NAME_LENGTH];   // 16
  uint8_t ucReserved32[4];                       // 32
} SL_DRIVE_DISTRIBUTION_ENTRY;
static_assert(sizeof(SL_DRIVE_DISTRIBUTION_ENTRY) == 36, "distribution entry is 36 bytes");
typedef struct _SL_DRIVE_DISTRIBUTION_T {
  // The count is signed, unlike those of the other lists. A loop with a signed index makes no pass
  // on a negative count, but converted to unsigned, -1 becomes 4294967295.
  int32_t mappedDevicesCount;                                    // 0
  SL_DRIVE_DISTRIBUTION_ENTRY mappedDevices[SL_MAX_MAPPED_DEVICES];  // 4
} SL_DRIVE_DISTRIBUTION_T;
static_assert(sizeof(SL_DRIVE_DISTRIBUTION_T) == 10804, "distribution is 10804 bytes");

#define SL_MAX_ARRAY_LD 256
typedef struct _SL_ARRAY_LD_INFO {
  uint8_t ucReserved0;          // 0
  uint8_t PRL;                  // 1: primary RAID level
  uint8_t ucReserved2[22];      // 2
} SL_ARRAY_LD_INFO;
typedef struct _SL_ARRAY_INFO_T {
  uint8_t ucReserved0[832];                 // 0
  // Each entry is 1 + 1 + 22 = 24 bytes, so the PRL of entry 2 is at 832 + 2 * 24 + 1 = 881.
  SL_ARRAY_LD_INFO ldInfo[SL_MAX_ARRAY_LD]; // 832
} SL_ARRAY_INFO_T;
static_assert(sizeof(SL_ARRAY_INFO_T) == 6976, "array info is 6976 bytes");
static_assert(offsetof(SL_ARRAY_INFO_T, ldInfo) == 832, "ldInfo at 832");

// The controller details the debug data shows.
typedef struct _MR_CTRL_DETAILS {
  // The text fields have the lengths used in MR_CTRL_INFO but stand in another order, with the
  // package version first, so they must be copied one by one and not as a block.
  char packageVersion[MR_CTRL_PACKAGE_VERSION_LENGTH];  // 0
  char productName[MR_CTRL_PRODUCT_NAME_LENGTH];        // 96
  char serialNo[MR_CTRL_SERIAL_NO_LENGTH];              // 176
  int nRaidLevel;                                       // 208
} MR_CTRL_DETAILS;
static_assert(sizeof(MR_CTRL_DETAILS) == 212, "controller details are 212 bytes");

// ---- SATA register FIS (SATA 3.x, 10.5.5 and 10.5.6) ------------------------

#define FIS_TYPE_REGISTER_H2D 0x27
#define FIS_TYPE_REGISTER_D2H 0x34
// Without this bit the device takes the FIS as an update of the control register, and ucCommand is
// not run.
#define FIS_H2D_COMMAND_BIT 0x80   // byte 1 bit 7: the FIS carries a command
#define SATA_FIS_LENGTH 20

// The LBA is split in two groups of three bytes with ucDevice between them, so it cannot be copied
// as one 6-byte number. LBA 123456789ABCh is stored as BCh, 9Ah, 78h in bytes 4-6 and 56h, 34h,
// 12h in bytes 8-10.
typedef struct _REGISTER_HOST_TO_DEVICE_FIS_LBA48 {
  uint8_t ucFisType;       // 0  27h
  uint8_t ucFlags;         // 1  bit 7 C (command)
  uint8_t ucCommand;       // 2
  uint8_t ucFeatures;      // 3  7:0
  uint8_t ucLbaLow;        // 4  LBA 7:0
  uint8_t ucLbaMid;        // 5  LBA 15:8
  uint8_t ucLbaHigh;       // 6  LBA 23:16
  uint8_t ucDevice;        // 7
  uint8_t ucLbaLowExp;     // 8  LBA 31:24
  uint8_t ucLbaMidExp;     // 9  LBA 39:32
  uint8_t ucLbaHighExp;    // 10 LBA 47:40
  uint8_t ucFeaturesExp;   // 11 features 15:8
  // The low byte comes first: a count of 0102h is ucCount 02h and ucCountExp 01h.
  uint8_t ucCount;         // 12 count 7:0
  uint8_t ucCountExp;      // 13 count 15:8
  uint8_t ucReserved14;    // 14
  uint8_t ucControl;       // 15
  uint8_t ucReserved16[4]; // 16
} REGISTER_HOST_TO_DEVICE_FIS_LBA48;
static_assert(sizeof(REGISTER_HOST_TO_DEVICE_FIS_LBA48) == SATA_FIS_LENGTH, "H2D FIS is 20 bytes");
static_assert(offsetof(REGISTER_HOST_TO_DEVICE_FIS_LBA48, ucCount) == 12, "count at 12");

// LBA, device and count bytes sit where the H2D FIS has them. Bytes 2 and 3 change meaning, from
// command and features to status and error.
typedef struct _REGISTER_DEVICE_TO_HOST_FIS_LBA48 {
  uint8_t ucFisType;       // 0  34h
  uint8_t ucFlags;         // 1  bit 6 I (interrupt)
  uint8_t ucStatus;        // 2
  uint8_t ucError;         // 3
  uint8_t ucLbaLow;        // 4
  uint8_t ucLbaMid;        // 5
  uint8_t ucLbaHigh;       // 6
  uint8_t ucDevice;        // 7
  uint8_t ucLbaLowExp;     // 8
  uint8_t ucLbaMidExp;     // 9
  uint8_t ucLbaHighExp;    // 10
  uint8_t ucReserved11;    // 11
  uint8_t ucCount;         // 12
  uint8_t ucCountExp;      // 13
  uint8_t ucReserved14[6]; // 14
} REGISTER_DEVICE_TO_HOST_FIS_LBA48;
static_assert(sizeof(REGISTER_DEVICE_TO_HOST_FIS_LBA48) == SATA_FIS_LENGTH, "D2H FIS is 20 bytes");
static_assert(offsetof(REGISTER_DEVICE_TO_HOST_FIS_LBA48, ucCount) == 12, "count at 12");

// ---- Pass-through records ----------------------------------------------------

// ATA over SATA tunneling: the record, then the data (data out is sent from
// offset 60; data in comes back at 40 + fisResponseLen).
#define SL_STP_FLAGS_NO_DATA 16
// Do not compute this flag from dir. 16 + SL_DIR_READ is 18, which is SL_STP_FLAGS_DATA_OUT and
// not SL_STP_FLAGS_DATA_IN.
#define SL_STP_FLAGS_DATA_IN 17
#define SL_STP_FLAGS_DATA_OUT 18
typedef struct _SL_STP_PASSTHRU_T {
  uint8_t targetId;                              // 0
  uint8_t dir;                                   // 1
  uint16_t timeout;                              // 2 seconds
  uint32_t stpFlags;                             // 4
  REGISTER_HOST_TO_DEVICE_FIS_LBA48 fis;         // 8
  uint8_t ucReserved28[4];                       // 28
  // With a 20-byte response the incoming data starts at 40 + 20 = 60, right after the record. Any
  // other length moves it: 24 would put it at 64.
  uint32_t fisResponseLen;                       // 32
  uint32_t dataLen;                              // 36
  REGISTER_DEVICE_TO_HOST_FIS_LBA48 fisResponse; // 40
} SL_STP_PASSTHRU_T;
static_assert(sizeof(SL_STP_PASSTHRU_T) == 60, "STP record is 60 bytes before the data");
static_assert(offsetof(SL_STP_PASSTHRU_T, fis) == 8, "FIS at 8");
static_assert(offsetof(SL_STP_PASSTHRU_T, fisResponseLen) == 32, "fisResponseLen at 32");
static_assert(offsetof(SL_STP_PASSTHRU_T, dataLen) == 36, "dataLen at 36");
static_assert(offsetof(SL_STP_PASSTHRU_T, fisResponse) == 40, "response FIS at 40");

#define SL_SCSI_CMD_PD 1            // cmd: SCSI command to a physical drive
#define SL_SCSI_SENSE_LENGTH 32
// This is less than the 32 bytes the record holds. In fixed-format sense data the additional sense
// code and its qualifier are bytes 12 and 13, so they are within the copied part.
#define SL_SCSI_SENSE_COPIED 22     // sense bytes handed back to the caller
#define SL_STATUS_DEVICE_NOT_READY 45
typedef struct _SL_SCSI_PASSTHRU_T {
  uint16_t targetId;                          // 0
  uint8_t cmd;                                // 2
  uint8_t lun;                                // 3
  uint8_t dir;                                // 4
  uint8_t ucReserved5;                        // 5
  uint16_t timeout;                           // 6 seconds
  // Gives how much of cdb is in use, at most 16. The 10-byte SMART and UDS dump blocks leave six
  // bytes over, while READ CAPACITY(16) fills the array.
  uint8_t cdbLength;                          // 8
  uint8_t cdb[16];                            // 9
  uint8_t senseData[SL_SCSI_SENSE_LENGTH];    // 25
  // These bytes bring dataSize to a multiple of four: 25 + 32 + 3 = 60.
  uint8_t ucReserved57[3];                    // 57
  uint32_t dataSize;                          // 60
} SL_SCSI_PASSTHRU_T;
static_assert(sizeof(SL_SCSI_PASSTHRU_T) == 64, "SCSI record is 64 bytes before the data");
static_assert(offsetof(SL_SCSI_PASSTHRU_T, cdb) == 9, "CDB at 9");
static_assert(offsetof(SL_SCSI_PASSTHRU_T, dataSize) == 60, "dataSize at 60");

// Shorter than the 128-byte encapsulatedCmd field, so the last 40 bytes of that field lie beyond
// this length.
#define SL_NVME_ENCAP_CMD_LENGTH 88
#define SL_NVME_ENCAP_FLAGS 50
#define SL_NVME_ERROR_RESPONSE_LENGTH 16
// dir and timeout are at 2 and 4 here, at 1 and 2 in the STP record and at 4 and 6 in the SCSI
// record, so the three cannot be filled through a shared pointer type.
typedef struct _SL_NVME_ENCAPSULATION_T {
  uint16_t targetId;                          // 0
  uint8_t dir;                                // 2
  uint8_t ucReserved3;                        // 3
  uint16_t timeout;                           // 4 seconds
  uint8_t ucReserved6[2];                     // 6
  uint16_t encapsulatedCmdLength;             // 8
  uint8_t encapsulatedCmd[128];               // 10: the NVMe admin command
  uint16_t encapsulatedNVMeFlags;             // 138
  uint16_t errorResponseAllocationLength;     // 140
  // An NVMe completion entry is 16 bytes with its status in the last two, here record bytes
  // 156-157. Bit 0 of that word is the phase tag, so the status itself starts at bit 1.
  uint8_t errorResponseData[82];              // 142: the completion entry first
  uint32_t dataSize;                          // 224
} SL_NVME_ENCAPSULATION_T;
// The record size is also the data offset, so a change of size would shift the data: 142 + 82 + 4
// = 228.
static_assert(sizeof(SL_NVME_ENCAPSULATION_T) == 228, "NVMe record is 228 bytes before the data");
static_assert(offsetof(SL_NVME_ENCAPSULATION_T, encapsulatedCmd) == 10, "command at 10");
static_assert(offsetof(SL_NVME_ENCAPSULATION_T, encapsulatedNVMeFlags) == 138, "flags at 138");
static_assert(offsetof(SL_NVME_ENCAPSULATION_T, errorResponseData) == 142, "completion at 142");
static_assert(offsetof(SL_NVME_ENCAPSULATION_T, dataSize) == 224, "dataSize at 224");

#pragma pack(pop)
