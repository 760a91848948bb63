// The run option record: the parsed command line of one run.
//
// main allocates exactly one per run and initialises it; the main-option
// decoding and the sub-option validators fill it; the dispatcher and the
// command handlers only read it. All texts are inline arrays, so the record
// owns no other memory. It is not a data layout of any drive or file, so it
// keeps natural alignment (validators pass field addresses to scanners).
#pragma once

#include <cstdint>

#include "record/drive_api_types.h"
#include "record/drive_info.h"
#include "record/drive_model.h"

typedef enum _MAINOPTIONSFLAG {
  SSD_NO_FLAG = 0,
  SSD_LIST_FLAG = 1,
  SSD_SMART_FLAG = 2,
  SSD_MANAGE_FLAG = 3,
  SSD_EVENT_MAIN_FLAG = 4,
  SSD_FIRMWARE_FLAG = 5,
  SSD_FORMAT_FLAG = 6,
  SSD_SHUTDOWN_FLAG = 7,
  SSD_DRIVER_FLAG = 8,
  SSD_HELP_FLAG = 9,
  SSD_VERSION_FLAG = 10,
  SSD_UNIF_IMG_FLAG = 11,
  SSD_DEBUG_FLAG = 12,
  SSD_COMMAND_DUMP_FLAG = 13,
  SSD_MANAGE_NAMESPACE_FLAG = 14,
  SSD_CLIENT_UPDATE_FLAG = 15,
  SSD_FORMAT_UNIT_FLAG = 16,
  SSD_MISC_FLAG = 17,
} MAINOPTIONSFLAG;

typedef enum _LISTSUBOPTIONSFLAG {
  SSD_NO_LIST_SUBFLAG = 0,
  SSD_DRIVE_FLAG = 1,
  SSD_PCIE_FLAG = 2,
  SSD_FIRMWARE_SLOT_FLAG = 3,
  SSD_JSON_FILE_FLAG = 4,
  SSD_JSON_CONSOLE_FLAG = 5,
  SSD_JSON_FILE_AND_CONSOLE_FLAG = 6,
  SSD_DRIVE_JSON_FILE_FLAG = 7,
  SSD_DRIVE_JSON_CONSOLE_FLAG = 8,
  SSD_DRIVE_JSON_FILE_AND_CONSOLE_FLAG = 9,
  SSD_DRIVE_TEMPRATURE_FLAG = 10,
  SSD_DRIVE_HMB_FLAG = 11,
  SSD_DRIVE_UART_FLAG = 12,
  SSD_GET_FEATURE_FLAG = 13,
} LISTSUBOPTIONSFLAG;

typedef enum _MANAGESUBOPTIONSFLAG {
  SSD_NO_MANAGE_SUBFLAG = 0,
  SSD_MODE_FLAG = 1,
  SSD_INTERRUPT_COALESCING_FLAG = 2,
  SSD_WRITE_CACHE_FLAG = 3,
  SSD_POWER_MANAGE = 4,
  SSD_TEMP_FLAG = 5,
  SSD_RESTART_FIRM = 6,
  SSD_WRITE_PROTECT_FLAG = 7,
  SSD_SANITIZE_FREEZE_LOCK_FLAG = 8,
  SSD_MODEL_NUMBER_FLAG = 9,
  SSD_ACTIVATE_TCG = 10,
  SSD_CHANGE_OP = 11,
  SSD_CHANGE_OP_GB = 12,
  SSD_VMWARE_CONTROLLER_STATE_FLAG = 13,
  SSD_ARBITRATION_FLAG = 14,
  SSD_VPD_SMBUS_FLAG = 15,
  SSD_NVME_SMBUS_FLAG = 16,
  SSD_POWER_STATE = 17,
  SSD_LOOKAHEAD_FLAG = 18,
  SSD_DISABLE_UART = 19,
  SSD_FAST_CRLC = 20,
  SSD_CLEAR_CRLC = 21,
  SSD_PMC_LOCK = 22,
  SSD_PMC_UNLOCK = 23,
  SSD_PMC_MANAGE = 24,
  SSD_PMIC = 25,
  SSD_PMIC_REG = 26,
  SSD_SET_DEBUG_PORT_STATE = 27,
  SSD_GET_DEBUG_PORT_STATE = 28,
  SSD_SET_APST = 29,
  SSD_MANAGE_RPMB = 30,
  SSD_GET_CMI = 31,
  SSD_SET_CMI = 32,
  SSD_GET_NAND_UID = 33,
  SSD_CONFIG_DBG_LOG = 34,
  SSD_CONFIG_HW_EVENT_LOG = 35,
} MANAGESUBOPTIONSFLAG;

typedef enum _EVENTSUBOPTIONSFLAG {
  SSD_NO_EVENT_SUBFLAG = 0,
  SSD_EVENT_FLAG = 1,
  SSD_ALL_DETAILED_FLAG = 2,
  SSD_FW_BIN_LOG_FLAG = 3,
  SSD_FW_BIN_LOG_FLAG_PARSE = 4,
  SSD_TELEMETRY_FLAG = 5,
  SSD_REL_FORMAT_FLAG = 6,
  SSD_KOVRA_CORE_DUMP_FLAG = 7,
  SSD_KOVRA_FW_LOG_FLAG = 8,
  SKARUL_PANIC_DUMP = 9,
} EVENTSUBOPTIONSFLAG;

typedef enum _FORMATOPTIONS {
  SSD_SECURE_ERASE = 0,
  SSD_LL_FORMAT = 1,
  SSD_SANITIZE_BLOCKERASE = 2,
  SSD_ERASE_ALL_LOG_DATA = 3,
  SSD_CLEAR_ERROR_LOG = 4,
  SSD_PSID_REVERT = 5,
  SSD_CRYPTO_SCRAMBLE = 6,
  SSD_ERASE_NOR_SECTOR = 7,
  SSD_UNIT_FORMAT = 8,
  SSD_CLEAR_PANIC = 9,
  SSD_OVERWRITE = 10,
  SSD_CAUSE_PANIC = 11,
  SSD_DATASET_MGMT = 12,
} FORMATOPTIONS;

typedef enum _MODPARAMOPTIONSFLAG {
  SSD_NO_MODPARAM_SUBFLAG = 0,
  SSD_READ_CONFIG_FILE_FLAG = 1,
  SSD_LIST_PARAM_FLAG = 2,
  SSD_MOD_SYS_PARAM_FLAG = 3,
  SSD_DUMP_CONFIG_FILE_FLAG = 4,
  SSD_LIST_FCONFIG_FLAG = 5,
  SSD_LIST_FCONFIG_FROM_BIN_FLAG = 6,
  SSD_WRITE_FCONFIG_FLAG = 7,
  SSD_WRITE_MCONFIG_FLAG = 8,
} MODPARAMOPTIONSFLAG;

typedef enum _SETTING_STATE {
  SUPPORTED_DISABLED = 0,
  SUPPORTED_ENABLED = 1,
  NOT_SUPPORTED = 2,
} SETTING_STATE;

typedef enum _WRITEPROTECTSTATEFLAG {
  WRITE_PROTECT_BIT_DISABLE = 0,
  WRITE_PROTECT_BIT_ENABLE = 1,
} WRITEPROTECTSTATEFLAG;

typedef enum _REGISTERSUBOPTIONSFLAG {
  SSD_NO_REGISTER_SUBFLAG = 0,
  SSD_REGISTER_READ = 1,
  SSD_REGISTER_WRITE = 2,
} REGISTERSUBOPTIONSFLAG;

typedef enum _MANAGENAMESPACEFLAG {
  CREATE_NAMESPACE = 0,
  DELETE_NAMESPACE = 1,
  LIST_NAMESPACE = 2,
  FORMAT_NAMESPACE = 3,
  SELFTEST_NAMESPACE = 4,
} MANAGENAMESPACEFLAG;

typedef enum _HELPSUBOPTIONSFLAG {
  SSD_NO_HELP_SUBFLAG = 0,
  SSD_SATA_FLAG = 1,
  SSD_PARVANE_TWO_FLAG = 2,
  SSD_SAS_DRIVE_FLAG = 3,
} HELPSUBOPTIONSFLAG;

typedef enum _RPMBOpType {
  RPMB_OP_PROGRAM_AUTH_KEY = 0,
  RPMB_OP_DATA_WRITE = 1,
  RPMB_OP_DATA_READ = 2,
  RPMB_OP_CONFIG_ENABLE_BP_PROTECTION = 3,
  RPMB_OP_CONFIG_BP_LOCK = 4,
} RPMBOpType;

// Width of the RPMB authentication key text; it needs no terminator.
constexpr int RPMB_KEY_LENGTH = 32;

typedef struct _RPMBOptions {
  RPMBOpType eRPMBOp;
  uint32_t uiTarget;
  char strKey[RPMB_KEY_LENGTH];
  uint32_t ulRPMBAddr;
  uint32_t uiSectorCount;
  char strFilePath[256];
  uint32_t uiBPID;
  uint32_t uiBPLock;
} RPMBOptions;

typedef struct _ZNS_REPORT_OPTIONS {
  uint64_t sLBA;              // starting LBA
  bool bExtendReportZones;
  bool bPartialReport;
  uint64_t nDescriptors;
  uint8_t ucState;
  uint32_t nsId;
} ZNS_REPORT_OPTIONS;

typedef struct _ZNS_MGMT_SEND_OPTIONS {
  uint64_t sLBA;
  uint32_t nsId;
  uint8_t zsa;                // zone send action
  bool bSelectAll;
} ZNS_MGMT_SEND_OPTIONS;

typedef struct _ZNS_CHANGED_ZONE_OPTIONS {
  uint32_t nsId;
  bool brae;                  // retain asynchronous event
} ZNS_CHANGED_ZONE_OPTIONS;

typedef struct _COMMONVARIABLES {
  // General values and names.
  int32_t nLogType;
  int32_t nDuration;
  int32_t nInterval;
  int32_t nDriveIndex;        // rows of the run's drive table (written by main)
  int32_t nLogId;
  char strTimeStamp[200];
  char cAllDriveName[1024];   // the validated -n device name
  DRIVE_TYPE cAllDriveType;   // type copied into the one-drive row; no option sets it
  char strFirmwareName[127];  // firmware or unified image file (-T)
  char strBootContent[127];
  char strPassword[200];
  char strZipFile[256];       // debug-data archive (-P)
  char strLUNBadBlockFile[512];
  char strReportBadBlockFile[512];
  char strEraseCountFile[512];
  char strConfigFile[127];
  char strOutBinFile[127];
  uint8_t ucTmin, ucTmax;
  uint8_t ucOperation;

  // Option-given flags.
  bool bIsDriveNameSet;
  bool bIsDriveModelSet;
  bool bIsLogSet;
  bool bIsJsonLogSet;
  bool bIsUpdateSet;
  bool bIsBootPartitionSet;
  bool bIsSMARTVerbositySet;
  bool bIsSMARTAndListInfoSet;
  bool bIsDisplayLogSet;
  bool bIsPasswordSet;
  bool bIsOverWriteInvertionSet;
  bool bIsOverWriteCountSet;
  bool bIsDurationSet;
  bool bIsIntervalSet;
  bool bIsOverrideSet;
  bool bIsForceSet;
  bool bIsDetailedEventSet;
  bool bIsTimeStampSet;
  bool bIsHighConcernEventLogSet;
  bool bIsAllEventLogsSet;
  bool bIsRelFormatLogSet;
  bool bIsEventSummaryFormatSet;
  bool bIsListBadBlock;
  bool bIsVerbositySet;
  bool bIsReportBadBlock;
  bool bIsEraseCount;
  bool bIsTmaxTemp;
  bool bIsOperation;
  bool bIsTminTemp;

  // Command and sub-command.
  MAINOPTIONSFLAG eMainFlag;
  LISTSUBOPTIONSFLAG eListSubFlag;
  MANAGESUBOPTIONSFLAG eManageSubFlag;
  EVENTSUBOPTIONSFLAG eEventSubFlag;
  FORMATOPTIONS eFormatFlag;
  uint32_t uiPTXATRvalue;     // interrupt-coalescing value, parsed by the dispatcher
  MODPARAMOPTIONSFLAG eModParamSubFlag;
  SETTING_STATE eToggleSettingState;
  int32_t nPowerLimitValue;
  bool bAPIVersion;
  bool bOlvaDecoderVersion;
  WRITEPROTECTSTATEFLAG eWriteProtectStateFlag;
  REGISTERSUBOPTIONSFLAG eRegisterSubFlag;
  uint32_t nRegister, nRegisterValue;
  bool bIsRegisterValueSet;
  char strFWBinLogFileName[127];

  // Firmware-package updater (-U) and prompts.
  char strClientUpdateFwDir[1024];
  char strClientUpdateFwModel[200];
  char strDowngradeVersion[200];
  bool bClientUpdateDowngrade, bAutoUpdate, bClientUpdateFormat, bSASUpdateFormatUnit;
  bool bSkipPrompt;           // also suppresses usage texts of a refused line and the banner
  bool bClientUpdateForce, bClientUpdateWithNoDriveCheck;
  bool bIsVerboseSet, bIsZipFileSet, bIsTestSet;

  // SMART self-test.
  SMART_SELF_TEST eSmartSelfTestType;
  bool bIsSMARTSelectiveSelftestSet;
  DRIVE_TYPE eListDriveType;  // type filter of the enumeration: 0 (all) in every run
  char strSMARTSelectiveSelfTestLBAs[200];
  uint64_t ullStartingLBATestSpan1, ullEndngLBATestSpan1;
  uint64_t ullStartingLBATestSpan2, ullEndngLBATestSpan2;
  uint64_t ullStartingLBATestSpan3, ullEndngLBATestSpan3;
  uint64_t ullStartingLBATestSpan4, ullEndngLBATestSpan4;
  uint64_t ullStartingLBATestSpan5, ullEndngLBATestSpan5;
  char strNewModel[40];

  // Listing, identify dumps and JSON.
  bool bIsAllDriveSet, bIsDisplayFWVersionSet;
  bool bIsZNSFlagSet, bIsDumpIDDCommandSet, bIsDumpNamespaceCommandSet;
  uint32_t uiNamespaceID;
  bool bIsVUAttributeSet, bIsJsonFileSet;
  char strJsonFileName[512];
  bool bIsJSONConsoleSet, bIsJSONSet;
  bool bIsGPLLogSet, bIsBinaryLogSet;

  // Firmware, erase and ATA options.
  bool bSaveForLater, bActivateFirmware, bActivateBootImage, bIsReset, bIsTrim;
  uint8_t ucCA;               // NVMe firmware commit action
  uint64_t ullMaxAddress;
  char strCoalescingVal[7];   // up to 6 hexadecimal characters as typed
  bool bStandByImmediateCommandSet, bSetFeaturesCommandSet, bSectorCountSet;
  uint8_t ucFeatureCode, ucSectorCount;
  uint64_t ullLBA;
  bool bLBASet;

  // Namespaces and NVMe format.
  MANAGENAMESPACEFLAG eNSFlag;
  bool bSLCMode, bSLCNS, bSLCWOLock;
  uint32_t nNameSpaceID;
  uint32_t nOverWritePattern;
  char strDataSetConfFilePath[200];
  uint32_t nOverWriteCount;
  uint64_t ullNameSpaceSize, ullEUI;
  uint32_t nSecEraseSetting;  // 2 = cryptographic erase
  uint32_t nProtectionInfo, nMetaDataSize, nLbaDataSize, lbaFormat;
  int32_t nPercentage;
  uint32_t ulArbitration, ulPowerLimit;
  char strPowerLimitValue[5];
  uint32_t uiAPST : 1;
  uint32_t uiSave : 1;
  uint32_t nFirmwareSlot, nBPSlot;
  bool bActivateCodeSet;
  int32_t nFirmwareActivateCode;
  bool bListLBA, bIsFirmwareSlotSet, bIsBPSlotSet, bProtectionInfoLoc, bMetaDataSettings,
      bPublicSetting, bEPIF, bT10;
  uint32_t nFLBAS;

  // SAS format unit and help.
  uint64_t ullNumBlocks;
  bool bResize, bIsBlockSizeSet, bIsProtectionTypeSet;
  uint8_t ucProtectionType, ucProtectionIntExp;
  bool bDisablePrimary, bDisableCert, bStopFormat;
  HELPSUBOPTIONSFLAG eHelpSubFlag;
  bool bIsSectorSizeSet;
  uint32_t uiSectorSize;

  // Manage settings, serial port and event logs.
  bool bVPDSMBUSEnable, bNVMESMBUSEnable, bLookAheadEnable, bIsUnifiedSMARTLogSet;
  char strCommPort[16];
  bool bIsCommPortSet;
  int32_t nEventLogID;
  bool bEventLogIDSet;
  bool bHolvSuperTar;
  int32_t nHolvSuperTarSelect;
  bool nFWSelectDestruct;
  char strFilePath[200];
  uint32_t uiDriveSize;
  DRIVE_MODEL eModel;
  char strFirmwareRev[16];
  bool bIsHfernWave2;

  // Debug data, RPMB and zoned namespaces.
  DEBUG_DATA_LEVEL eDebugLevel;
  int32_t nTransferSize;
  bool bDebugDataTransferFlag, bRunOSV, bCheckTemp, bBDF;
  int32_t nBus, nDevice, nFunction;
  bool bIsEventRangeFlag;
  uint16_t usEventIdLow, usEventIdHigh;
  RPMBOptions sRPMPOptions;
  char nand[5];
  uint8_t ucFeatureId;
  ZNS_REPORT_OPTIONS sZnsReportOptions;
  bool bIsZnsReportOption, bIsZnsMgmtSendOption;
  ZNS_MGMT_SEND_OPTIONS sZnsMgmtSendOptions;
  bool bIsZnsChangedZoneLog;
  ZNS_CHANGED_ZONE_OPTIONS sZnsChangedZoneOptions;
} COMMONVARIABLES, *PCOMMONVARIABLES;

// Zeroes the record, then sets the values that do not start at zero.
void InitializeGlobalVariables(PCOMMONVARIABLES pRecord);
