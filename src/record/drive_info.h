// The drive record and the drive table.
//
// DRIVE_INFO describes one drive for the whole run: how to reach it, what it
// is, its health, its identity and a cache of the data the commands show. The
// table ALL_DRIVE_INFO holds up to 64 of them with the status of filling each.
// Plain packed data without behaviour, copied by value; the parts taken from
// drive data (identify data, SMART attributes, NVMe logs) keep their on-drive
// layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "base/status.h"
#include "record/ata_layouts.h"
#include "record/nvme_layouts.h"
#include "record/drive_model.h"

// ---- Enumerations carried by the records -----------------------------------

typedef enum _DRIVE_TYPE : int32_t {
    SATA = 1,
    SAS = 2,
    NVME = 3,   // 0 until the type has been determined
} DRIVE_TYPE;

typedef enum _DRIVE_STATUS : int32_t {
    DRIVE_STATUS_IN_GOOD_HEALTH = 0,
    DRIVE_STATUS_NEAR_TBW = 1,
    DRIVE_STATUS_HAS_MET_TBW = 2,
    DRIVE_STATUS_NEARING_WRITE_PROTECT = 3,
    DRIVE_STATUS_IN_WRITE_PROTECT = 4,
    DRIVE_STATUS_IS_BUSY = 5,
    DRIVE_STATUS_IN_SECURITY_LOCK = 100,
    DRIVE_STATUS_EXCEED_SMART_THRESHOLD = 101,
    DRIVE_STATUS_IN_THERMAL_SHUTDOWN = 300,
    DRIVE_STATUS_READ_ONLY_LOW_CAPACITANCE = 301,
    DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED = 302,
    DRIVE_STATUS_READ_ONLY_LOW_FREE_SPACE = 303,
    DRIVE_STATUS_TEMPERATURE_TRIP = 304,
    DRIVE_STATUS_BACKUPCAP_FAILED = 305,
    DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE = 306,
    DRIVE_STATUS_NOT_VALID = 307,
} DRIVE_STATUS;

// State and class of the drive's security subsystem (set by the TCG
// discovery).
typedef enum _TCG_STATUS : int32_t {
    TCG_STATUS_NOT_SUPPORTED = 0,
    TCG_STATUS_DISABLED = 1,
    TCG_STATUS_ACTIVATED = 2,
    TCG_STATUS_LOCKED = 3,
} TCG_STATUS;

typedef enum _TCG_SSC_TYPE : int32_t {
    TCG_SSC_NONE = 0,
    TCG_SSC_OPAL = 1,
    TCG_SSC_ENTERPRISE = 2,
    TCG_SSC_PYRITE = 3,
    TCG_SSC_PYRITE_1_0 = 4,
} TCG_SSC_TYPE;

// The RAID controller a SATA or SAS drive sits behind.
typedef enum _RAID_CONTROLLER : int32_t {
    NONE = 0,
    AVAGO = 1,
    ADAPTEC = 2,
    JX_RAID = 3,
    UNKNOWN_CONTROLLER = 4,
} RAID_CONTROLLER;

typedef enum _SATA_LINK_SPEED : int32_t {
    SATA_GEN1 = 0,
    SATA_GEN2 = 1,
    SATA_GEN3 = 2,
} SATA_LINK_SPEED;

// The driver through which an NVMe drive is reached; on this host only the
// maker's driver and the serial transport occur.
typedef enum _NVME_DRIVER_TYPE : int32_t {
    QUVERA_NVME_DRIVER = 0,
    WINDOWS10_INBOX_DRIVER = 1,
    INTEL_RST_DRIVER = 2,
    TEMB_DRIVER = 3,
    INTEL_RSTE_DRIVER = 4,
    STORELIB_DRIVER = 5,
    WINDOWS81_INBOX_DRIVER = 6,
    USB_NVME_BRIDGE_DRIVER = 7,
    INTEL_RST_RAID_DRIVER = 8,
    NVME_OVER_UART = 9,
} NVME_DRIVER_TYPE;

typedef enum _WRITE_CACHE_STATUS : int32_t {
    WC_NOT_SUPPORTED = 0,
    WC_DISABLED = 1,
    WC_ENABLED = 2,
} WRITE_CACHE_STATUS;

typedef enum _NVME_INTEL_RSTE_DRIVE_CONFIG : int32_t {
    RAID_MEMBER = 0,
    SPARE_DISK = 1,
    JOURNAL_DRIVE = 2,
    PASS_THRU_DRIVE = 3,
} NVME_INTEL_RSTE_DRIVE_CONFIG;

// An open SATA or SAS device with its lock file (defined by the transport).
struct _DRIVEHANDLE;

constexpr int MAX_DRIVES = 64;          // rows of the drive table
constexpr int MAX_NVME_NAMESPACES = 256;
constexpr int MAX_SMART_ATTRIBUTES = SATA_SMART_ENTRY_COUNT;

#pragma pack(push, 1)

// ---- Host and placement facts ----------------------------------------------

// Host and driver facts of a drive.
typedef struct _DRIVER_INFO {
    char strHostName[64];
    char strOperatingSystem[256];    // "%s %s": system name and release
    char strDriverVersion[32];
    char strDriverName[256];
    wchar_t wcsDriverName[256];      // not used on this host
    char strDevicePath[2048];
} DRIVER_INFO, *PDRIVER_INFO;

static_assert(sizeof(wchar_t) == 4, "the record assumes 4-byte wide characters");
static_assert(sizeof(DRIVER_INFO) == 3680, "driver facts are 3680 bytes");

// Placement behind a MegaRAID controller.
typedef struct _AVAGO_RAID_INFO {
    bool bIsInArray;                 // member of a logical drive
    bool bIsMegaRAID;                // reached through the RAID library ("mraid" names)
    uint8_t ucRaidCtrlID;            // controller id
    uint8_t ucRaidDeviceId;          // device id
    char strLDOSDev[16];             // host device of the logical drive
} AVAGO_RAID_INFO, *PAVAGO_RAID_INFO;

static_assert(sizeof(AVAGO_RAID_INFO) == 20, "RAID placement is 20 bytes");

// PCI location of the controller a SATA or SAS drive is attached to.
typedef struct _SATA_SAS_CONTROLLER_INFO {
    int nBus;
    int nDevice;
    int nFunction;
    int nPort;
} SATA_SAS_CONTROLLER_INFO, *PSATA_SAS_CONTROLLER_INFO;

static_assert(sizeof(SATA_SAS_CONTROLLER_INFO) == 16, "controller location is 16 bytes");

// ---- SATA part -------------------------------------------------------------

typedef struct _SATA_DRIVE_INFO {
    SATA_LINK_SPEED sSataCurrentLinkSpeed;
    SATA_LINK_SPEED sSataMaxLinkSpeed;
    RAID_CONTROLLER eRAIDController;     // AVAGO for RAID members, else NONE
    SATA_SAS_CONTROLLER_INFO sControllerInfo;
    bool bUSBSATADevice;                 // behind a USB-SATA bridge
    uint64_t ullNativeMaxAddress;        // highest native LBA
    uint32_t uiLogicalSectorSize;
    bool bSMARTEnabled;
    bool bSanitizeSupport;
    bool bSecurityFrozenEnabled;
    uint16_t usIdentifyData[256];        // IDENTIFY DEVICE data as read
    SATA_SMART_ATTRIBUTE aSmartAttributes[MAX_SMART_ATTRIBUTES];
    SATA_SMART_ATTRIBUTE_THRESHOLD aSmartThresholds[MAX_SMART_ATTRIBUTES];
} SATA_DRIVE_INFO, *PSATA_DRIVE_INFO;

static_assert(sizeof(SATA_DRIVE_INFO) == 1276, "SATA part is 1276 bytes");
static_assert(offsetof(SATA_DRIVE_INFO, usIdentifyData) == 44, "identify data at 44");
static_assert(offsetof(SATA_DRIVE_INFO, aSmartAttributes) == 556, "SMART attributes at 556");
static_assert(offsetof(SATA_DRIVE_INFO, aSmartThresholds) == 916, "SMART thresholds at 916");

// ---- NVMe part -------------------------------------------------------------

// PCI facts of an NVMe controller.
typedef struct _PCI_INFO {
    uint16_t nVendorId;
    uint16_t nDeviceId;
    uint8_t nRevisionId;
    uint8_t nSupportedLinkSpeed;     // PCI Express link speed code
    uint8_t nMaximumLinkWidth;       // lanes
    uint8_t nCurrentLinkSpeed;       // PCI Express link speed code
    uint8_t nNegotiatedLinkWidth;    // lanes
    uint16_t nPCISlot;               // port number of the link capabilities
    uint16_t nSubsystemVendorId;
    uint16_t nSubsystemDeviceId;
    uint32_t nClassCode;             // 24-bit class code
    int nBus;
    int nDevice;
    int nFunction;
    int nDomain;
    uint32_t uiBaseAddrRegisters[6];
    char strPCILocationPath[1024];
} PCI_INFO, *PPCI_INFO;

static_assert(sizeof(PCI_INFO) == 1083, "PCI facts are 1083 bytes");

// Zoned-namespace facts of one namespace.
typedef struct _NVME_ZNS_NAMESPACE {
    uint16_t zoc;                    // zone operation characteristics
    uint16_t ozcs;                   // optional zoned command support
    uint32_t mar;                    // maximum active resources
    uint32_t mor;                    // maximum open resources
    uint32_t rrl;                    // reset recommended limit
    uint32_t frl;                    // finish recommended limit
    NVME_ZNS_LBAFE lbafe;            // zone format extension in use
} NVME_ZNS_NAMESPACE, *PNVME_ZNS_NAMESPACE;

static_assert(sizeof(NVME_ZNS_NAMESPACE) == 36, "zoned namespace facts are 36 bytes");

// One namespace. The id is one byte: namespaces above 255 cannot be described.
typedef struct _NVME_NAMESPACE {
    uint8_t ucNamespaceID;
    uint16_t usLBADataSize;          // bytes per block
    uint16_t usMetaDataSize;
    uint8_t ucRsvd1[3];
    char strOSDevice[256];           // host device of the namespace, empty when none
    uint64_t ullEUI;                 // IEEE EUI-64
    uint64_t ullTotalSize;           // blocks
    uint64_t ullMaxCapacity;         // blocks
    uint64_t ullAllocatedSize;       // blocks
    NVME_NS_LBA_FORMAT lba_formats[NVME_LBA_FORMAT_COUNT];
    uint8_t ucNumLBAFormats;
    bool bIsBootDevice;
    bool bisValid;
    NVME_ZNS_NAMESPACE sZnsData;
} NVME_NAMESPACE, *PNVME_NAMESPACE;

static_assert(sizeof(NVME_NAMESPACE) == 399, "namespace record is 399 bytes");
static_assert(offsetof(NVME_NAMESPACE, strOSDevice) == 8, "OS device at 8");
static_assert(offsetof(NVME_NAMESPACE, lba_formats) == 296, "LBA formats at 296");

// Host memory buffer facts.
typedef struct _NVME_HMB_DATA {
    uint32_t uiHmpre;
    uint32_t uiHmmin;
    uint32_t uiHmminds;
    uint32_t uiHmmaxd;
    uint32_t uiHsize;
    uint32_t uiHmdlla;
    uint32_t uiHmdlua;
    uint32_t uiHmdlec;
    bool bIsHMBSupported;
    bool bIsHMBEnabled;
} NVME_HMB_DATA, *PNVME_HMB_DATA;

static_assert(sizeof(NVME_HMB_DATA) == 34, "HMB facts are 34 bytes");

// Configuration of a drive under another host's RAID driver (not used on
// this host).
typedef struct _NVME_INTEL_RSTE_CONFIG {
    NVME_INTEL_RSTE_DRIVE_CONFIG eDriveConfig;
    int nSCSIPort;
    int nRSTEDiskID;
} NVME_INTEL_RSTE_CONFIG, *PNVME_INTEL_RSTE_CONFIG;

static_assert(sizeof(NVME_INTEL_RSTE_CONFIG) == 12, "RSTe configuration is 12 bytes");

// The controller registers (BAR0 offsets 00h-4Fh; not read on this host).
typedef struct _NVME_CTRL_REGISTERS {
    uint64_t ullCAP;                 // 00h: controller capabilities
    uint32_t nVS;                    // 08h: version
    uint32_t nINTMS;                 // 0Ch: interrupt mask set
    uint32_t nINTMC;                 // 10h: interrupt mask clear
    uint32_t nCC;                    // 14h: controller configuration
    uint32_t Rsvd1;                  // 18h
    uint32_t nCSTS;                  // 1Ch: controller status
    uint32_t nNSNS;                  // 20h: NVM subsystem reset
    uint32_t nAQA;                   // 24h: admin queue attributes
    uint64_t ullASQ;                 // 28h: admin submission queue base
    uint64_t ullACQ;                 // 30h: admin completion queue base
    uint32_t nCMBLOC;                // 38h: controller memory buffer location
    uint32_t nCMBSZ;                 // 3Ch: controller memory buffer size
    uint32_t nBPINFO;                // 40h: boot partition information
    uint32_t nBPRSEL;                // 44h: boot partition read select
    uint64_t ullBPMBL;               // 48h: boot partition memory buffer location
} NVME_CTRL_REGISTERS, *PNVME_CTRL_REGISTERS;

static_assert(sizeof(NVME_CTRL_REGISTERS) == 0x50, "controller registers span 50h bytes");
static_assert(offsetof(NVME_CTRL_REGISTERS, nCSTS) == 0x1C, "CSTS at 1Ch");
static_assert(offsetof(NVME_CTRL_REGISTERS, ullASQ) == 0x28, "ASQ at 28h");
static_assert(offsetof(NVME_CTRL_REGISTERS, nBPINFO) == 0x40, "BPINFO at 40h");
static_assert(offsetof(NVME_CTRL_REGISTERS, ullBPMBL) == 0x48, "BPMBL at 48h");

typedef struct _NVME_DRIVE_INFO {
    PCI_INFO sPCIInfo;
    NVME_DRIVER_TYPE eDriverType;
    int nDriveIndex;                     // index as known to the driver
    uint8_t ucNumFirmwareSlots;
    uint8_t ucActiveslot;
    uint32_t ulFwAlignment;              // firmware download granularity
    uint32_t ulMaxImagePayloadsize;      // largest firmware chunk
    uint16_t ucNumNamespaces;            // rows of aNamespaces in use (up to 256)
    uint8_t ucNPSS;                      // number of power states
    uint64_t ullUnAllocatedSpace;
    uint64_t ullLargestMediaFragment;
    NVME_NAMESPACE aNamespaces[MAX_NVME_NAMESPACES];
    bool bWriteBufferEnabled;
    WRITE_CACHE_STATUS eWriteCacheStatus;
    uint8_t strIEEEOUI[3];
    NVME_SMART_DATA sSmart;
    NVME_HMB_DATA sHmbData;
    NVME_IDD_CNTL_DATA sControllerIdentify;
    NVME_ZNS_IDD_CNTL_DATA sZNSCntrlIdentify;
    NVME_INTEL_RSTE_CONFIG sRSTE_Config;
    NVME_CTRL_REGISTERS sCtrlRegs;
    bool bIsZNSSupported;
} NVME_DRIVE_INFO, *PNVME_DRIVE_INFO;

static_assert(sizeof(NVME_DRIVE_INFO) == 112103, "NVMe part is 112103 bytes");
static_assert(offsetof(NVME_DRIVE_INFO, ucNumNamespaces) == 1101, "namespace count at 1101");
static_assert(offsetof(NVME_DRIVE_INFO, aNamespaces) == 1120, "namespaces at 1120");
static_assert(offsetof(NVME_DRIVE_INFO, sSmart) == 103272, "SMART log at 103272");
static_assert(offsetof(NVME_DRIVE_INFO, sControllerIdentify) == 103818,
              "controller identify at 103818");
static_assert(offsetof(NVME_DRIVE_INFO, sZNSCntrlIdentify) == 107914,
              "zoned controller identify at 107914");

// ---- SAS part --------------------------------------------------------------

typedef struct _SAS_SMART_DATA {
    uint8_t ucTemperature;           // degrees Celsius
    uint8_t ucWorstTemperature;      // degrees Celsius
    uint32_t uiPowerCycleCount;
    uint8_t ucLifetimeUsed;          // percent
    uint8_t ucLinkSpeed;             // Gbps
    uint32_t uiPowerOnHours;
} SAS_SMART_DATA, *PSAS_SMART_DATA;

static_assert(sizeof(SAS_SMART_DATA) == 12, "SAS SMART facts are 12 bytes");

// SMART record of the portable drive behind a USB bridge: the NVMe health
// log layout with byte 6 reserved.
typedef struct _DASK2_SMART_DATA {
    union {                                                  // 0
        NVME_SMART_CRITICAL_WARNING ucCriticalWarning;
        uint8_t ucCriticalWarningRaw;
    };
    uint16_t usTemperature;                                  // 1: Kelvin
    uint8_t ucAvailableSpare;                                // 3
    uint8_t ucAvailableSpareThreshold;                       // 4
    uint8_t ucPercentageUsed;                                // 5
    uint8_t ucRsvd1[26];                                     // 6-31
    NVME_SMART_ATTRIBUTE_128BIT ullDataUnitsRead;            // 32
    NVME_SMART_ATTRIBUTE_128BIT ullDataUnitsWrite;           // 48
    NVME_SMART_ATTRIBUTE_128BIT ullHostReadCmds;             // 64
    NVME_SMART_ATTRIBUTE_128BIT ullHostWriteCmds;            // 80
    NVME_SMART_ATTRIBUTE_128BIT ullCtlrBusyTime;             // 96
    NVME_SMART_ATTRIBUTE_128BIT ullPowerCycles;              // 112
    NVME_SMART_ATTRIBUTE_128BIT ullPowerOnHours;             // 128
    NVME_SMART_ATTRIBUTE_128BIT ullUnsafeShutdowns;          // 144
    NVME_SMART_ATTRIBUTE_128BIT ullMediaErrors;              // 160
    NVME_SMART_ATTRIBUTE_128BIT ullErrorLogEntryCount;       // 176
    uint32_t uiWarningTemperatureTime;                       // 192
    uint32_t uiCriticalTemperatureTime;                      // 196
    uint16_t usTempSensor1;                                  // 200
    uint16_t usTempSensor2;
    uint16_t usTempSensor3;
    uint16_t usTempSensor4;
    uint16_t usTempSensor5;
    uint16_t usTempSensor6;
    uint16_t usTempSensor7;
    uint16_t usTempSensor8;                                  // 214
    uint32_t uiThermalMngmtTemp1TransitionCount;             // 216
    uint32_t uiThermalMngmtTemp2TransitionCount;             // 220
    uint32_t uiTotalTimeThermalMngmtTemp1;                   // 224
    uint32_t uiTotalTimeThermalMngmtTemp2;                   // 228
    uint16_t usWCTEMP;                                       // 232
    uint16_t usCCTEMP;                                       // 234
    uint8_t ucFutureUse[276];                                // 236-511
} DASK2_SMART_DATA, *PDASK2_SMART_DATA;

static_assert(sizeof(DASK2_SMART_DATA) == 512, "DASK2 SMART record is 512 bytes");
static_assert(offsetof(DASK2_SMART_DATA, ullDataUnitsRead) ==
                  offsetof(NVME_SMART_DATA, ullDataUnitsRead),
              "DASK2 record follows the NVMe health log layout");
static_assert(offsetof(DASK2_SMART_DATA, usTempSensor1) == offsetof(NVME_SMART_DATA, usTempSensor1),
              "DASK2 record follows the NVMe health log layout");
static_assert(offsetof(DASK2_SMART_DATA, ucFutureUse) == offsetof(NVME_SMART_DATA, ucFutureUse),
              "DASK2 record follows the NVMe health log layout");

typedef struct _SAS_DRIVE_INFO {
    uint64_t ullNativeMaxAddress;
    uint32_t uiBlockSize;
    bool bSanitizeSupport;
    RAID_CONTROLLER eRAIDController;
    SATA_SAS_CONTROLLER_INFO sControllerInfo;
    SAS_SMART_DATA sSmart;
    DASK2_SMART_DATA sDask2Smart;
} SAS_DRIVE_INFO, *PSAS_DRIVE_INFO;

static_assert(sizeof(SAS_DRIVE_INFO) == 557, "SAS part is 557 bytes");
static_assert(offsetof(SAS_DRIVE_INFO, sDask2Smart) == 45, "DASK2 SMART record at 45");

// ---- The drive record ------------------------------------------------------

typedef struct _DRIVE_INFO {
    char strDriveId[256];            // device name; sort key of the table
    DRIVE_TYPE eDriveType;
    DRIVE_STATUS eDriveStatus;
    DRIVE_MODEL eModel;              // 0 for a drive of another maker
    char strSerialNumber[24];
    char strFirmwareRev[16];
    char strModelNumber[48];         // model text as the drive reports it
    uint64_t ullTotalCapacity;       // bytes
    DRIVER_INFO sDriver;
    TCG_STATUS eTCGStatus;
    TCG_SSC_TYPE eTCGSSC;
    AVAGO_RAID_INFO sAvagoRaidInfo;
    bool bIsBootDevice;              // always false on this host
    int nDriveIndex;                 // SATA/SAS: listing position; NVMe: adapter number
    bool bIsPanicDumpExists;
    char strSerialPort[256];         // port of the NVMe-over-serial transport
    bool bSendOverUART;
    struct _DRIVEHANDLE* pHandle;    // an open drive handle, when one is held
    union {                          // the part of the drive's interface
        SATA_DRIVE_INFO SataDriveInfo;
        NVME_DRIVE_INFO NVMEDriveInfo;
        SAS_DRIVE_INFO SASDriveInfo;
    };
} DRIVE_INFO, *PDRIVE_INFO;

// pHandle is pointer-sized: the head is 4339 bytes in a 32-bit build and
// 4343 in a 64-bit one, and so is every size that holds it.
constexpr size_t DRIVE_INFO_HEAD_SIZE = sizeof(void*) == 4 ? 4339 : 4343;

static_assert(offsetof(DRIVE_INFO, eModel) == 264, "model at 264");
static_assert(offsetof(DRIVE_INFO, strSerialNumber) == 268, "serial number at 268");
static_assert(offsetof(DRIVE_INFO, strModelNumber) == 308, "model number at 308");
static_assert(offsetof(DRIVE_INFO, sDriver) == 364, "driver facts at 364");
static_assert(offsetof(DRIVE_INFO, sAvagoRaidInfo) == 4052, "RAID placement at 4052");
static_assert(offsetof(DRIVE_INFO, strSerialPort) == 4078, "serial port at 4078");
static_assert(offsetof(DRIVE_INFO, pHandle) == 4335, "handle at 4335");
static_assert(offsetof(DRIVE_INFO, SataDriveInfo) == DRIVE_INFO_HEAD_SIZE, "interface part follows the head");
static_assert(sizeof(DRIVE_INFO) == DRIVE_INFO_HEAD_SIZE + 112103, "the NVMe part is the largest of the union");

// ---- The drive table -------------------------------------------------------

static_assert(sizeof(QPX_STATUS) == 4, "fill statuses are 32-bit");

// Host listings that discovery could not use (bits of uiDiscoveryFaults):
// the drives they would have shown are missing from the table.
#define DISCOVERY_FAULT_DEVICE_LIST 0x1u  // the storage device list: SATA and SAS drives
#define DISCOVERY_FAULT_PCI_LIST 0x2u     // the PCI device list: NVMe drives

typedef struct _ALL_DRIVE_INFO {
    int nDriveCount;                         // rows in use
    DRIVE_INFO aDriveInfo[MAX_DRIVES];
    QPX_STATUS aDriveStatus[MAX_DRIVES];     // status of filling row i
    int nDrivesFound;                        // drives discovery found, also those beyond the 64 rows
    unsigned int uiDiscoveryFaults;          // DISCOVERY_FAULT_ bits
} ALL_DRIVE_INFO, *PALL_DRIVE_INFO;

static_assert(sizeof(ALL_DRIVE_INFO) == (sizeof(void*) == 4 ? 7452556 : 7452812), "drive table is packed");

#pragma pack(pop)
