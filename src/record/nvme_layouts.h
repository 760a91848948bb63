// Packed byte layouts of the NVMe admin command set (NVMe base specification
// and the zoned namespace command set): identify controller, identify
// namespace, the SMART / health log and the zoned-namespace identify data.
// Layouts only; the commands that read them live beside them in this folder.
// Multi-byte fields are little-endian, as the controller sends them.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// ---- Identify controller (CNS 01h), 4096 bytes -----------------------------

// Bytes 0-255: controller capabilities and features.
typedef struct _NVME_IDD_CONTROLLER_CAP {
    uint16_t usPCIVendorId;          // 0: VID
    uint16_t usPCISubVendorId;       // 2: SSVID
    char strSerialNumber[20];        // 4: SN
    char strModelNumber[40];         // 24: MN
    char strFirmwareRev[8];          // 64: FR
    uint8_t ucRAB;                   // 72: recommended arbitration burst
    uint8_t ucIEEEOUI[3];            // 73: IEEE OUI
    uint8_t ucCMIC;                  // 76: multi-path I/O and sharing
    uint8_t ucMDTS;                  // 77: maximum data transfer size (2^n pages)
    uint16_t usCNTLID;               // 78: controller id
    uint32_t uiVersion;              // 80: VER
    uint32_t uiRTD3R;                // 84: RTD3 resume latency
    uint32_t uiRTD3E;                // 88: RTD3 entry latency
    uint32_t NameSpaceAttrEvent;     // 92: OAES
    uint32_t uiCTRATT;               // 96: controller attributes
    uint16_t usFGUID;                // 100
    uint8_t ucReserved102[154];      // 102-255
} NVME_IDD_CONTROLLER_CAP, *PNVME_IDD_CONTROLLER_CAP;

static_assert(sizeof(NVME_IDD_CONTROLLER_CAP) == 256, "controller capabilities are 256 bytes");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, strSerialNumber) == 4, "SN at 4");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, strModelNumber) == 24, "MN at 24");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, strFirmwareRev) == 64, "FR at 64");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, ucIEEEOUI) == 73, "IEEE at 73");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, ucMDTS) == 77, "MDTS at 77");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, uiVersion) == 80, "VER at 80");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, NameSpaceAttrEvent) == 92, "OAES at 92");
static_assert(offsetof(NVME_IDD_CONTROLLER_CAP, usFGUID) == 100, "FGUID at 100");

// OACS bits (usOACS).
constexpr uint16_t NVME_OACS_SECURITY = 0x0001;       // security send / receive
constexpr uint16_t NVME_OACS_FORMAT = 0x0002;         // format NVM
constexpr uint16_t NVME_OACS_FIRMWARE = 0x0004;       // firmware download / commit
constexpr uint16_t NVME_OACS_NS_MANAGEMENT = 0x0008;  // namespace management
constexpr uint16_t NVME_OACS_SELF_TEST = 0x0010;      // device self-test
// FRMW fields (ucFRMW).
constexpr uint8_t NVME_FRMW_SLOT1_READ_ONLY = 0x01;
constexpr uint8_t NVME_FRMW_SLOT_COUNT_MASK = 0x0E;   // bits 3-1
constexpr uint8_t NVME_FRMW_SLOT_COUNT_SHIFT = 1;
constexpr uint8_t NVME_FRMW_ACTIVATE_NO_RESET = 0x10;
// LPA bits (ucLPA).
constexpr uint8_t NVME_LPA_SMART_PER_NAMESPACE = 0x01;
constexpr uint8_t NVME_LPA_COMMAND_EFFECTS = 0x02;
constexpr uint8_t NVME_LPA_EXTENDED_DATA = 0x04;
constexpr uint8_t NVME_LPA_TELEMETRY = 0x08;
// SANICAP bits (uiSANICAP).
constexpr uint32_t NVME_SANICAP_CRYPTO_ERASE = 0x00000001;
constexpr uint32_t NVME_SANICAP_BLOCK_ERASE = 0x00000002;
constexpr uint32_t NVME_SANICAP_OVERWRITE = 0x00000004;
// RPMBS fields (uiRPMBS).
constexpr uint32_t NVME_RPMBS_UNITS_MASK = 0x00000007;        // bits 2-0
constexpr uint32_t NVME_RPMBS_AUTH_METHOD_MASK = 0x00000038;  // bits 5-3
constexpr uint32_t NVME_RPMBS_AUTH_METHOD_SHIFT = 3;
constexpr uint32_t NVME_RPMBS_TOTAL_SIZE_MASK = 0x00FF0000;   // bits 23-16
constexpr uint32_t NVME_RPMBS_TOTAL_SIZE_SHIFT = 16;
constexpr uint32_t NVME_RPMBS_ACCESS_SIZE_MASK = 0xFF000000;  // bits 31-24
constexpr uint32_t NVME_RPMBS_ACCESS_SIZE_SHIFT = 24;

// Bytes 256-511: admin command set attributes and optional controller
// capabilities.
typedef struct _NVME_IDD_ADM_CMD_SET_ATTR {
    uint16_t usOACS;                 // 256: optional admin command support
    uint8_t ucACL;                   // 258: abort command limit
    uint8_t ucAERL;                  // 259: asynchronous event request limit
    uint8_t ucFRMW;                  // 260: firmware updates
    uint8_t ucLPA;                   // 261: log page attributes
    uint8_t ucELPE;                  // 262: error log page entries
    uint8_t ucNPSS;                  // 263: number of power states support
    uint8_t ucAVSCC;                 // 264: admin vendor specific command config
    uint8_t ucAPSTA;                 // 265: autonomous power state transition
    uint16_t usWCTEMP;               // 266: warning composite temperature (K)
    uint16_t usCCTEMP;               // 268: critical composite temperature (K)
    uint16_t usMTFA;                 // 270: maximum time for firmware activation
    uint32_t uiHMPRE;                // 272: host memory buffer preferred size
    uint32_t uiHMMIN;                // 276: host memory buffer minimum size
    uint8_t ucTNVMCAP[16];           // 280: total NVM capacity (128-bit)
    uint8_t ucUNVMCAP[16];           // 296: unallocated NVM capacity (128-bit)
    uint32_t uiRPMBS;                // 312: replay protected memory block support
    uint16_t usEDSTT;                // 316: extended device self-test time
    uint8_t ucDSTO;                  // 318: device self-test options
    uint8_t ucFMUG;                  // 319: firmware update granularity
    uint16_t usKAS;                  // 320: keep alive support
    uint16_t usHCTMA;                // 322: host controlled thermal management
    uint16_t usMNTMT;                // 324: minimum thermal management temperature
    uint16_t usMxTMT;                // 326: maximum thermal management temperature
    uint32_t uiSANICAP;              // 328: sanitize capabilities
    uint32_t uiHmminds;              // 332: HMB minimum descriptor entry size
    uint32_t uiHmmaxd;               // 336: HMB maximum descriptor entries
    uint8_t ucReserved340[172];      // 340-511
} NVME_IDD_ADM_CMD_SET_ATTR, *PNVME_IDD_ADM_CMD_SET_ATTR;

static_assert(sizeof(NVME_IDD_ADM_CMD_SET_ATTR) == 256, "admin attributes are 256 bytes");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, ucFRMW) == 260 - 256, "FRMW at 260");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, ucNPSS) == 263 - 256, "NPSS at 263");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, usWCTEMP) == 266 - 256, "WCTEMP at 266");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, uiHMPRE) == 272 - 256, "HMPRE at 272");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, ucTNVMCAP) == 280 - 256, "TNVMCAP at 280");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, uiRPMBS) == 312 - 256, "RPMBS at 312");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, usMxTMT) == 326 - 256, "MXTMT at 326");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, uiSANICAP) == 328 - 256, "SANICAP at 328");
static_assert(offsetof(NVME_IDD_ADM_CMD_SET_ATTR, uiHmmaxd) == 336 - 256, "HMMAXD at 336");

// ONCS bits (usONCS).
constexpr uint16_t NVME_ONCS_COMPARE = 0x0001;
constexpr uint16_t NVME_ONCS_WRITE_UNCORRECTABLE = 0x0002;
constexpr uint16_t NVME_ONCS_DATASET_MANAGEMENT = 0x0004;
constexpr uint16_t NVME_ONCS_WRITE_ZEROES = 0x0008;
constexpr uint16_t NVME_ONCS_SAVE_SELECT = 0x0010;
// FNA bits (ucFNA).
constexpr uint8_t NVME_FNA_FORMAT_ALL_NAMESPACES = 0x01;
constexpr uint8_t NVME_FNA_SECURE_ERASE_ALL_NAMESPACES = 0x02;
constexpr uint8_t NVME_FNA_CRYPTO_ERASE_SUPPORTED = 0x04;

// Bytes 512-1791: NVM command set attributes.
typedef struct _NVME_IDD_NVM_CMD_SET_ATTR {
    uint8_t ucSQES;                  // 512: submission queue entry size
    uint8_t ucCQES;                  // 513: completion queue entry size
    uint16_t usMAXCMD;               // 514: maximum outstanding commands
    uint32_t uiNumNamespaces;        // 516: NN
    uint16_t usONCS;                 // 520: optional NVM command support
    uint16_t usFUSES;                // 522: fused operation support
    uint8_t ucFNA;                   // 524: format NVM attributes
    uint8_t ucVWC;                   // 525: volatile write cache
    uint16_t usAWUN;                 // 526: atomic write unit normal
    uint16_t usAWUPF;                // 528: atomic write unit power fail
    uint8_t ucNVSCC;                 // 530: NVM vendor specific command config
    uint8_t ucReserved531;           // 531
    uint16_t usACWU;                 // 532: atomic compare and write unit
    uint8_t ucReserved534[2];        // 534-535
    uint32_t uiSGLS;                 // 536: SGL support
    uint8_t ucReserved540[228];      // 540-767
    uint8_t ucSUBNQN[256];           // 768: NVM subsystem NVMe qualified name
    uint8_t ucReserved1024[768];     // 1024-1791
} NVME_IDD_NVM_CMD_SET_ATTR, *PNVME_IDD_NVM_CMD_SET_ATTR;

static_assert(sizeof(NVME_IDD_NVM_CMD_SET_ATTR) == 1280, "NVM attributes are 1280 bytes");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, uiNumNamespaces) == 516 - 512, "NN at 516");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, usONCS) == 520 - 512, "ONCS at 520");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, ucFNA) == 524 - 512, "FNA at 524");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, ucVWC) == 525 - 512, "VWC at 525");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, usACWU) == 532 - 512, "ACWU at 532");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, uiSGLS) == 536 - 512, "SGLS at 536");
static_assert(offsetof(NVME_IDD_NVM_CMD_SET_ATTR, ucSUBNQN) == 768 - 512, "SUBNQN at 768");

// One power state descriptor (32 bytes).
typedef struct _NVME_POWER_STATE_DESCRIPTOR {
    uint16_t usMaxPower;                 // 0: MP, in units set by the scale bit
    uint8_t ucReserved2;                 // 2
    uint8_t ucMaxPowerScale : 1;         // 3 bit 0: MXPS (0: 0.01 W, 1: 0.0001 W)
    uint8_t ucNonOperationalState : 1;   // 3 bit 1: NOPS
    uint8_t ucReserved3 : 6;             // 3 bits 7-2
    uint32_t uiEntryLatency;             // 4: ENLAT, microseconds
    uint32_t uiExitLatency;              // 8: EXLAT, microseconds
    uint8_t ucRelativeReadThroughput;    // 12: RRT (bits 4-0)
    uint8_t ucRelativeReadLatency;       // 13: RRL (bits 4-0)
    uint8_t ucRelativeWriteThroughput;   // 14: RWT (bits 4-0)
    uint8_t ucRelativeWriteLatency;      // 15: RWL (bits 4-0)
    uint16_t usIdlePower;                // 16: IDLP
    uint8_t ucReserved18 : 6;            // 18 bits 5-0
    uint8_t ucIdlePowerScale : 2;        // 18 bits 7-6: IPS
    uint8_t ucReserved19;                // 19
    uint16_t usActivePower;              // 20: ACTP
    uint8_t ucActivePowerWorkload : 3;   // 22 bits 2-0: APW
    uint8_t ucReserved22 : 3;            // 22 bits 5-3
    uint8_t ucActivePowerScale : 2;      // 22 bits 7-6: APS
    uint8_t ucReserved23[9];             // 23-31
} NVME_POWER_STATE_DESCRIPTOR, *PNVME_POWER_STATE_DESCRIPTOR;

static_assert(sizeof(NVME_POWER_STATE_DESCRIPTOR) == 32, "power state descriptor is 32 bytes");
static_assert(offsetof(NVME_POWER_STATE_DESCRIPTOR, uiEntryLatency) == 4, "ENLAT at 4");
static_assert(offsetof(NVME_POWER_STATE_DESCRIPTOR, uiExitLatency) == 8, "EXLAT at 8");
static_assert(offsetof(NVME_POWER_STATE_DESCRIPTOR, usIdlePower) == 16, "IDLP at 16");
static_assert(offsetof(NVME_POWER_STATE_DESCRIPTOR, usActivePower) == 20, "ACTP at 20");

constexpr int NVME_POWER_STATE_COUNT = 32;

typedef struct _NVME_IDD_CNTL_DATA {
    NVME_IDD_CONTROLLER_CAP controller_capabilities;        // 0
    NVME_IDD_ADM_CMD_SET_ATTR admin_command_capabilities;   // 256
    NVME_IDD_NVM_CMD_SET_ATTR nvm_command_capabilties;      // 512
    uint8_t ucReserved1792[256];                            // 1792-2047
    NVME_POWER_STATE_DESCRIPTOR power_state_descriptors[NVME_POWER_STATE_COUNT];  // 2048
    uint8_t ucVendorUnique[1024];                           // 3072-4095
} NVME_IDD_CNTL_DATA, *PNVME_IDD_CNTL_DATA;

static_assert(sizeof(NVME_IDD_CNTL_DATA) == 4096, "identify controller data is 4096 bytes");
static_assert(offsetof(NVME_IDD_CNTL_DATA, admin_command_capabilities) == 256, "admin part at 256");
static_assert(offsetof(NVME_IDD_CNTL_DATA, nvm_command_capabilties) == 512, "NVM part at 512");
static_assert(offsetof(NVME_IDD_CNTL_DATA, power_state_descriptors) == 2048, "power states at 2048");
static_assert(offsetof(NVME_IDD_CNTL_DATA, ucVendorUnique) == 3072, "vendor area at 3072");

// ---- Identify namespace (CNS 00h), 4096 bytes ------------------------------

// One LBA format descriptor (4 bytes).
typedef struct _NVME_NS_LBA_FORMAT {
    uint16_t usMetadataSize;                 // 0: MS, bytes of metadata per block
    uint8_t ucLBADataSize;                   // 2: LBADS, block size as a power of two
    uint8_t ucRelativePerformance : 2;       // 3 bits 1-0: RP
    uint8_t ucReserved : 6;                  // 3 bits 7-2
} NVME_NS_LBA_FORMAT, *PNVME_NS_LBA_FORMAT;

static_assert(sizeof(NVME_NS_LBA_FORMAT) == 4, "LBA format is 4 bytes");
static_assert(offsetof(NVME_NS_LBA_FORMAT, ucLBADataSize) == 2, "LBADS at 2");

constexpr int NVME_LBA_FORMAT_COUNT = 16;

// The LBA formats of a drive as NVMEGetLBAIndexAndMetaData lists them.
typedef struct _NVME_LBA_META_INFO {
    uint16_t count;                                     // 0: formats listed
    NVME_NS_LBA_FORMAT lbaMetaInfo[NVME_LBA_FORMAT_COUNT];  // 2
} NVME_LBA_META_INFO, *PNVME_LBA_META_INFO;

static_assert(sizeof(NVME_LBA_META_INFO) == 66, "LBA format list is 66 bytes");

// FLBAS fields (ucFLBAS).
constexpr uint8_t NVME_FLBAS_FORMAT_INDEX_MASK = 0x0F;
constexpr uint8_t NVME_FLBAS_EXTENDED_LBA = 0x10;
// DPS fields (ucDPS).
constexpr uint8_t NVME_DPS_PROTECTION_TYPE_MASK = 0x07;
constexpr uint8_t NVME_DPS_FIRST_BYTES = 0x08;

typedef struct _NVME_IDD_NS_DATA {
    uint64_t ullNamespaceSize;               // 0: NSZE, blocks
    uint64_t ullNamespaceCapacity;           // 8: NCAP, blocks
    uint64_t ullNamespaceUtilization;        // 16: NUSE, blocks
    uint8_t ucThinProvisionSupport;          // 24: NSFEAT
    uint8_t ucNumLBAFormats;                 // 25: NLBAF, zero-based
    uint8_t ucFLBAS;                         // 26: formatted LBA size
    uint8_t ucMC;                            // 27: metadata capabilities
    uint8_t ucDPC;                           // 28: data protection capabilities
    uint8_t ucDPS;                           // 29: data protection type settings
    uint8_t ucNMIC;                          // 30: multi-path I/O and sharing
    uint8_t ucRESCAP;                        // 31: reservation capabilities
    uint8_t ucFPI;                           // 32: format progress indicator
    uint8_t ucDLFEAT;                        // 33: deallocate logical block features
    uint16_t usNAWUN;                        // 34: atomic write unit normal
    uint16_t usNAWUPF;                       // 36: atomic write unit power fail
    uint16_t usNACWU;                        // 38: atomic compare and write unit
    uint16_t usNABSN;                        // 40: atomic boundary size normal
    uint16_t usNABO;                         // 42: atomic boundary offset
    uint16_t usNABSPF;                       // 44: atomic boundary size power fail
    uint16_t usNOIOB;                        // 46: optimal I/O boundary
    uint64_t ullNVMCAP[2];                   // 48: NVM capacity, 128-bit, low half first
    uint8_t ucReserved64[40];                // 64-103
    uint8_t ullNGUID[16];                    // 104: namespace globally unique id
    uint64_t ullEUI;                         // 120: EUI64, as the drive's bytes
    NVME_NS_LBA_FORMAT lba_formats[NVME_LBA_FORMAT_COUNT];  // 128
    uint8_t ucReserved192[192];              // 192-383
    uint8_t ucVendorSpecific[3712];          // 384-4095
} NVME_IDD_NS_DATA, *PNVME_IDD_NS_DATA;

static_assert(sizeof(NVME_IDD_NS_DATA) == 4096, "identify namespace data is 4096 bytes");
static_assert(offsetof(NVME_IDD_NS_DATA, ucThinProvisionSupport) == 24, "NSFEAT at 24");
static_assert(offsetof(NVME_IDD_NS_DATA, ucNumLBAFormats) == 25, "NLBAF at 25");
static_assert(offsetof(NVME_IDD_NS_DATA, ucFLBAS) == 26, "FLBAS at 26");
static_assert(offsetof(NVME_IDD_NS_DATA, ucDPS) == 29, "DPS at 29");
static_assert(offsetof(NVME_IDD_NS_DATA, ucNMIC) == 30, "NMIC at 30");
static_assert(offsetof(NVME_IDD_NS_DATA, ucDLFEAT) == 33, "DLFEAT at 33");
static_assert(offsetof(NVME_IDD_NS_DATA, usNOIOB) == 46, "NOIOB at 46");
static_assert(offsetof(NVME_IDD_NS_DATA, ullNVMCAP) == 48, "NVMCAP at 48");
static_assert(offsetof(NVME_IDD_NS_DATA, ullNGUID) == 104, "NGUID at 104");
static_assert(offsetof(NVME_IDD_NS_DATA, ullEUI) == 120, "EUI64 at 120");
static_assert(offsetof(NVME_IDD_NS_DATA, lba_formats) == 128, "LBA formats at 128");
static_assert(offsetof(NVME_IDD_NS_DATA, ucVendorSpecific) == 384, "vendor area at 384");

// ---- SMART / health information log (log 02h), 512 bytes -------------------

// Byte 0: critical warning bits.
typedef struct _NVME_SMART_CRITICAL_WARNING {
    uint8_t ucSpareSpaceTrip : 1;    // bit 0: available spare below threshold
    uint8_t ucTemperatureTrip : 1;   // bit 1: temperature beyond a threshold
    uint8_t ucReliabilityTrip : 1;   // bit 2: reliability degraded
    uint8_t ucReadOnly : 1;          // bit 3: media read-only
    uint8_t ucBackupCapFailed : 1;   // bit 4: volatile memory backup failed
    uint8_t ucRsvd : 3;              // bits 7-5
} NVME_SMART_CRITICAL_WARNING, *PNVME_SMART_CRITICAL_WARNING;

static_assert(sizeof(NVME_SMART_CRITICAL_WARNING) == 1, "critical warning is one byte");

// Byte 6: endurance group critical warning summary bits.
typedef struct _NVME_ENDURANCEGROUP_CRITICAL_WARNING {
    uint8_t ucSpareSpaceTrip : 1;    // bit 0
    uint8_t reservedBit1 : 1;        // bit 1
    uint8_t ucReliabilityTrip : 1;   // bit 2
    uint8_t ucReadOnly : 1;          // bit 3
    uint8_t ucRsvd : 4;              // bits 7-4
} NVME_ENDURANCEGROUP_CRITICAL_WARNING, *PNVME_ENDURANCEGROUP_CRITICAL_WARNING;

static_assert(sizeof(NVME_ENDURANCEGROUP_CRITICAL_WARNING) == 1, "summary is one byte");

// Critical warning bits as masks of the raw byte.
constexpr uint8_t NVME_CRITICAL_WARNING_SPARE = 0x01;
constexpr uint8_t NVME_CRITICAL_WARNING_TEMPERATURE = 0x02;
constexpr uint8_t NVME_CRITICAL_WARNING_RELIABILITY = 0x04;
constexpr uint8_t NVME_CRITICAL_WARNING_READ_ONLY = 0x08;
constexpr uint8_t NVME_CRITICAL_WARNING_BACKUP = 0x10;

// A 128-bit counter of the log, low half first.
typedef struct _NVME_SMART_ATTRIBUTE_128BIT {
    uint64_t ullLower;
    uint64_t ullUpper;
} NVME_SMART_ATTRIBUTE_128BIT, *PNVME_SMART_ATTRIBUTE_128BIT;

static_assert(sizeof(NVME_SMART_ATTRIBUTE_128BIT) == 16, "128-bit counter is 16 bytes");

typedef struct _NVME_SMART_DATA {
    union {                                                  // 0
        NVME_SMART_CRITICAL_WARNING ucCriticalWarning;
        uint8_t ucCriticalWarningRaw;
    };
    uint16_t usTemperature;                                  // 1: composite, Kelvin
    uint8_t ucAvailableSpare;                                // 3: percent
    uint8_t ucAvailableSpareThreshold;                       // 4: percent
    uint8_t ucPercentageUsed;                                // 5: percent
    union {                                                  // 6
        NVME_ENDURANCEGROUP_CRITICAL_WARNING ucEnduranceGroupCriticalWarning;
        uint8_t ucEnduranceGroupCriticalWarningSummary;
    };
    uint8_t ucRsvd1[25];                                     // 7-31
    NVME_SMART_ATTRIBUTE_128BIT ullDataUnitsRead;            // 32: units of 512,000 bytes
    NVME_SMART_ATTRIBUTE_128BIT ullDataUnitsWrite;           // 48
    NVME_SMART_ATTRIBUTE_128BIT ullHostReadCmds;             // 64
    NVME_SMART_ATTRIBUTE_128BIT ullHostWriteCmds;            // 80
    NVME_SMART_ATTRIBUTE_128BIT ullCtlrBusyTime;             // 96: minutes
    NVME_SMART_ATTRIBUTE_128BIT ullPowerCycles;              // 112
    NVME_SMART_ATTRIBUTE_128BIT ullPowerOnHours;             // 128
    NVME_SMART_ATTRIBUTE_128BIT ullUnsafeShutdowns;          // 144
    NVME_SMART_ATTRIBUTE_128BIT ullMediaErrors;              // 160
    NVME_SMART_ATTRIBUTE_128BIT ullErrorLogEntryCount;       // 176
    uint32_t uiWarningTemperatureTime;                       // 192: minutes
    uint32_t uiCriticalTemperatureTime;                      // 196: minutes
    uint16_t usTempSensor1;                                  // 200: Kelvin
    uint16_t usTempSensor2;                                  // 202
    uint16_t usTempSensor3;                                  // 204
    uint16_t usTempSensor4;                                  // 206
    uint16_t usTempSensor5;                                  // 208
    uint16_t usTempSensor6;                                  // 210
    uint16_t usTempSensor7;                                  // 212
    uint16_t usTempSensor8;                                  // 214
    uint32_t uiThermalMngmtTemp1TransitionCount;             // 216
    uint32_t uiThermalMngmtTemp2TransitionCount;             // 220
    uint32_t uiTotalTimeThermalMngmtTemp1;                   // 224: seconds
    uint32_t uiTotalTimeThermalMngmtTemp2;                   // 228: seconds
    // 232-235 are reserved in the log; the drive record keeps here copies of
    // the identify controller's WCTEMP and CCTEMP (Kelvin).
    uint16_t usWCTEMP;                                       // 232
    uint16_t usCCTEMP;                                       // 234
    uint8_t ucFutureUse[276];                                // 236-511
} NVME_SMART_DATA, *PNVME_SMART_DATA;

static_assert(sizeof(NVME_SMART_DATA) == 512, "SMART / health log is 512 bytes");
static_assert(offsetof(NVME_SMART_DATA, usTemperature) == 1, "temperature at 1");
static_assert(offsetof(NVME_SMART_DATA, ucAvailableSpare) == 3, "spare at 3");
static_assert(offsetof(NVME_SMART_DATA, ucPercentageUsed) == 5, "percentage used at 5");
static_assert(offsetof(NVME_SMART_DATA, ucEnduranceGroupCriticalWarningSummary) == 6, "EG summary at 6");
static_assert(offsetof(NVME_SMART_DATA, ullDataUnitsRead) == 32, "data units read at 32");
static_assert(offsetof(NVME_SMART_DATA, ullPowerCycles) == 112, "power cycles at 112");
static_assert(offsetof(NVME_SMART_DATA, ullPowerOnHours) == 128, "power-on hours at 128");
static_assert(offsetof(NVME_SMART_DATA, ullErrorLogEntryCount) == 176, "error entries at 176");
static_assert(offsetof(NVME_SMART_DATA, uiWarningTemperatureTime) == 192, "WCTEMP time at 192");
static_assert(offsetof(NVME_SMART_DATA, usTempSensor1) == 200, "sensor 1 at 200");
static_assert(offsetof(NVME_SMART_DATA, usTempSensor8) == 214, "sensor 8 at 214");
static_assert(offsetof(NVME_SMART_DATA, uiThermalMngmtTemp1TransitionCount) == 216, "TMT1 count at 216");
static_assert(offsetof(NVME_SMART_DATA, uiTotalTimeThermalMngmtTemp2) == 228, "TMT2 time at 228");
static_assert(offsetof(NVME_SMART_DATA, usWCTEMP) == 232, "WCTEMP copy at 232");
static_assert(offsetof(NVME_SMART_DATA, usCCTEMP) == 234, "CCTEMP copy at 234");
static_assert(offsetof(NVME_SMART_DATA, ucFutureUse) == 236, "rest at 236");

// ---- Zoned namespace command set -------------------------------------------

// Identify controller, zoned namespace command set specific (CNS 06h,
// command set 2), 4096 bytes.
typedef struct _NVME_ZNS_IDD_CNTL_DATA {
    uint8_t zasl;                    // 0: zone append size limit (2^n pages)
    uint8_t ucReserved[4095];        // 1-4095
} NVME_ZNS_IDD_CNTL_DATA, *PNVME_ZNS_IDD_CNTL_DATA;

static_assert(sizeof(NVME_ZNS_IDD_CNTL_DATA) == 4096, "zoned controller identify is 4096 bytes");

// One zone format extension of the zoned identify namespace data (16 bytes).
typedef struct _NVME_ZNS_LBAFE {
    uint64_t zsze;                   // 0: zone size, blocks
    uint8_t zdes;                    // 8: zone descriptor extension size (64-byte units)
    uint8_t ucReserved[7];           // 9-15
} NVME_ZNS_LBAFE, *PNVME_ZNS_LBAFE;

static_assert(sizeof(NVME_ZNS_LBAFE) == 16, "zone format extension is 16 bytes");
static_assert(offsetof(NVME_ZNS_LBAFE, zdes) == 8, "ZDES at 8");

constexpr int NVME_ZNS_LBAFE_COUNT = 64;

// Identify namespace, zoned namespace command set specific (CNS 05h, command
// set 2), 4096 bytes.
typedef struct _NVME_ZNS_IDD_NS_DATA {
    uint16_t zoc;                    // 0: zone operation characteristics
    uint16_t ozcs;                   // 2: optional zoned command support
    uint32_t mar;                    // 4: maximum active resources
    uint32_t mor;                    // 8: maximum open resources
    uint32_t rrl;                    // 12: reset recommended limit
    uint32_t frl;                    // 16: finish recommended limit
    uint32_t rrl1;                   // 20: reset recommended limit 1
    uint32_t rrl2;                   // 24: reset recommended limit 2
    uint32_t rrl3;                   // 28: reset recommended limit 3
    uint32_t frl1;                   // 32: finish recommended limit 1
    uint32_t frl2;                   // 36: finish recommended limit 2
    uint32_t frl3;                   // 40: finish recommended limit 3
    uint8_t ucReserved44[2772];      // 44-2815
    NVME_ZNS_LBAFE lbafe[NVME_ZNS_LBAFE_COUNT];  // 2816: zone format extensions
    uint8_t ucVendorSpecific[256];   // 3840-4095
} NVME_ZNS_IDD_NS_DATA, *PNVME_ZNS_IDD_NS_DATA;

static_assert(sizeof(NVME_ZNS_IDD_NS_DATA) == 4096, "zoned namespace identify is 4096 bytes");
static_assert(offsetof(NVME_ZNS_IDD_NS_DATA, mar) == 4, "MAR at 4");
static_assert(offsetof(NVME_ZNS_IDD_NS_DATA, frl) == 16, "FRL at 16");
static_assert(offsetof(NVME_ZNS_IDD_NS_DATA, frl3) == 40, "FRL3 at 40");
static_assert(offsetof(NVME_ZNS_IDD_NS_DATA, lbafe) == 2816, "zone format extensions at 2816");
static_assert(offsetof(NVME_ZNS_IDD_NS_DATA, ucVendorSpecific) == 3840, "vendor area at 3840");

// Sanitize Status log (log page 81h), its first 20 bytes, little-endian.
typedef struct _NVME_SANITIZE_LOG {
    uint16_t usSanitizeProg;   // 0   SPROG: progress in 1/65536 (FFFFh none)
    uint16_t usSanitizeStat;   // 2   SSTAT: bits 2-0 the last sanitize's state
    uint32_t uiSCDW10;         // 4   SCDW10 of the last sanitize command
    uint32_t ETFO;             // 8   estimated seconds of an overwrite
    uint32_t ETBE;             // 12  estimated seconds of a block erase
    uint32_t ETCE;             // 16  estimated seconds of a crypto erase
} NVME_SANITIZE_LOG, *PNVME_SANITIZE_LOG;

// SSTAT bits 2-0.
constexpr uint16_t NVME_SSTAT_STATE_MASK = 0x0007;
constexpr uint16_t NVME_SSTAT_NEVER = 0;
constexpr uint16_t NVME_SSTAT_COMPLETED = 1;
constexpr uint16_t NVME_SSTAT_IN_PROGRESS = 2;
constexpr uint16_t NVME_SSTAT_FAILED = 3;
constexpr uint16_t NVME_SSTAT_COMPLETED_NO_DEALLOC = 4;
// An estimate of FFFFFFFFh (or 0) means none is reported.
constexpr uint32_t NVME_SANITIZE_NO_ESTIMATE = 0xFFFFFFFFu;

static_assert(sizeof(NVME_SANITIZE_LOG) == 20, "sanitize status head is 20 bytes");
static_assert(offsetof(NVME_SANITIZE_LOG, usSanitizeStat) == 2, "SSTAT at 2");
static_assert(offsetof(NVME_SANITIZE_LOG, ETFO) == 8, "ETFO at 8");
static_assert(offsetof(NVME_SANITIZE_LOG, ETBE) == 12, "ETBE at 12");
static_assert(offsetof(NVME_SANITIZE_LOG, ETCE) == 16, "ETCE at 16");

#pragma pack(pop)
