// The public drive API: the QPX* operations through which the commands reach
// a drive to read or change it. Each checks its arguments, the drive type and
// the drive's validity, prepares what the operation needs, runs it and
// returns its status.
#pragma once

#include "base/status.h"
#include "record/drive_api_types.h"
#include "cmdset/nvme_format_sanitize.h"
#include "record/drive_info.h"
#include "record/scsi_layouts.h"
#include "transport/ata_passthrough.h"
#include "transport/nvme_admin.h"
#include "transport/scsi_passthrough.h"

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
// ---- Erase, sanitize and format ---------------------------------------------

// Every guard answers 6 for a null drive (or other pointer argument) and
// the validity check's status for a drive that is not valid; "not mounted"
// refuses a drive carrying a mounted datastore (35) or whose mount state
// cannot be read. TCG active means eTCGStatus above TCG_STATUS_DISABLED.

// ATA security erase of a SATA drive with strPassword (at most 32
// characters, else 6): 18 not SATA, 40 TCG active, then not mounted unless
// security locked; else SecureEraseClientDrive's status.
QPX_STATUS QPXSecureErase(PDRIVE_INFO pDrive, char* strPassword);

// Sanitize block erase of a SATA (SanitizeBlockErase) or SAS drive: 37 TCG
// active, not mounted; 18 for other types.
QPX_STATUS QPXSanitizeBlockErase(PDRIVE_INFO pDrive);

// Crypto scramble of a SATA drive of the maker (else 18): 12 security locked,
// not mounted, 53 TCG active; else CryptoScramble's status.
QPX_STATUS QPXCryptoScramble(PDRIVE_INFO pDrive);

// FORMAT UNIT of a SAS drive (else 18) by the request: 6 for a protection
// type above 3, a flag other than 0 or 1, a resize without blocks and block
// size, or an interval exponent above 15 with type 2; not mounted.
QPX_STATUS QPXFormatUnit(PDRIVE_INFO pDrive, PFORMAT_UNIT_REQUEST pRequest);

// The over-provisioning change: erases a SATA or SAS drive and gives it the
// maximum LBA ullMaxAddress (SATA: rounded down to the model's unit; SAS:
// ullMaxAddress + 1 blocks of 512 bytes, reformatted). The target is checked
// before anything is erased: 6 for 0 or one above the native maximum, 18
// without AMAX or HPA (SATA), 18 for NVMe, 55 TCG active, not mounted.
QPX_STATUS QPXSetAccessibleMaxAddress(PDRIVE_INFO pDrive, unsigned long long ullMaxAddress);

// NVMe Sanitize (NVMESanitize's status, logged when it fails).
QPX_STATUS QPXSanitizeNVME(PDRIVE_INFO pDrive, unsigned short usOverwrite, bool bInvert, unsigned int uiPattern,
                           NVME_SANITIZE_OPS SanitizeOption);

// Dataset management (deallocate) of the ranges of strConfigFile on an NVMe
// drive whose identify data offers it (ONCS bit 2, else 18); the file's
// status (8, 91) when it gives no ranges.
QPX_STATUS QPXDataSetMgmtNVME(PDRIVE_INFO pDrive, char* strConfigFile);

// ---- Firmware ------------------------------------------------------------------

// Firmware image update of a drive of the maker (model 0: 18): SAS by WRITE
// BUFFER (behind an Adaptec controller the drive is probed again after 15 s),
// NVMe by download and commit with activation (slot 0 means slot 2 on the
// P4G10 and P8M60 models; 59 when the commit took), SATA by DOWNLOAD
// MICROCODE with nOverride. ucCA: the commit action, -1 for the default.
QPX_STATUS QPXFirmwareUpdate(PDRIVE_INFO pDrive, const char* strImageFilePath, int nFirmwareSlot, int nOverride,
                             int ucCA, bool bIsReSet, bool bIsTrim);

// Boot-partition update of an NVMe drive: with bActivate partition ucBPSlot
// is activated (no path needed), else the image is written to it and
// activated. The support check's 18 is returned as it stands, its other
// failures as 87; 88 when the drive has no boot partitions.
QPX_STATUS QPXBPUpdate(PDRIVE_INFO pDrive, const char* strImageFilePath, unsigned char ucBPSlot, bool bActivate);

// Gets an NVMe drive ready for removal (its namespaces must not be mounted).
// On this host (VMkernel) always 18, whatever the argument.
QPX_STATUS QPXPrepareToRemove(PDRIVE_INFO pDrive);

// ---- Self-tests, pass-through and the firmware event log ----
// Each gives 6 for a null pointer argument, and the validity check's status
// where it asks for one.

// Starts a SMART self-test (SMART_SELF_TEST 0-5; SAS 0 and 1 only). 18 for a
// captive test behind a RAID-library controller and for drive types
// without SMART self-tests.
QPX_STATUS QPXRunSMARTSelfTest(PDRIVE_INFO pDrive, int nSelfTestType);
// A SATA selective self-test over the configured spans, held until it ends.
QPX_STATUS QPXRunSMARTSelectiveSelfTest(PDRIVE_INFO pDrive, PSATA_SELECTIVE_SELF_TEST_CONFIG pSelectiveSelftestConfig);
// An NVMe device self-test (NVME_DST_TYPE 1-3) on a namespace of the record,
// or on 0 / FFFFFFFFh; 18 when the drive cannot run it.
QPX_STATUS QPXRunNVMEDST(PDRIVE_INFO pDrive, int nSelfTestType, unsigned int uiNamespaceID);
// Raw commands without a handle: NVMe admin (18 unless NVMe), SCSI (18
// unless SAS; 6 for a direction outside 0-2).
QPX_STATUS QPXSendNVMEAdminCommand(PDRIVE_INFO pDrive, PNVME_ADMIN_COMMAND pCommand, unsigned char* pBuffer,
                                   int* pnBufferSize, int nTimeOut);
QPX_STATUS QPXSendSCSICommand(PDRIVE_INFO pDrive, SCSI_DATA_TRANSFER eDataTransfer, unsigned char* pCdb,
                              unsigned int* pnCdbLength, unsigned char* pBuffer, unsigned int* pnBufferSize,
                              unsigned char* pBufferSense, unsigned int* pnSenseSize, int nTimeOut);
// NVMe Set Features; 18 unless NVMe.
QPX_STATUS QPXNVMESetFeature(PDRIVE_INFO pDrive, unsigned int uiFeatureIdentifier, unsigned int uiAttributes,
                             bool bSave, unsigned char* pBuffer);
// Not offered: 18, nothing produced.
QPX_STATUS QPXGetSystemInfoJSON(char* strJson, bool bIsplov2_0);
QPX_STATUS QPXGetAllDriveInfoJSON(char* strJson, PDRIVE_INFO pDUT);
QPX_STATUS QPXGetVDBJSON(char* strJson, char* strDUTs, char* strLocation);
// Frees memory the API handed out; a null pointer is ignored.
void QPXFreeAllocatedMemory(void* pMemAddress);
// The SATA firmware event log (two calls: a size query answering 1, then the
// read); 18 for other drive types and the models that do not keep it.
QPX_STATUS QPXGetFirmwareLog(PDRIVE_INFO pDrive, int* pnBufferSize, unsigned char* pBuffer);
// The text of a firmware event id; 6 for no buffer or an unknown id, 18 for
// a drive type other than SATA.
QPX_STATUS QPXGetFirmwareLogDescription(unsigned int usEntryID, DRIVE_TYPE eDriveType, char* strDescription,
                                        int nLength);
