// The maker's older NVMe vendor opcodes: single admin commands that read
// (FAh), write (C5h), act without data (FCh), manage namespaces (C4h), read
// through C2h with a sub-command in CDW12, read the out-of-band firmware
// (C1h) and clear SMART data on SMI controllers (D0h). Each operation fills
// one NVME_ADMIN_COMMAND, sends it and judges the completion: a transport
// failure is logged and returned as it came; a completion with an error is
// logged with its status code and gives 24 (QPX_STATUS_COMMAND_FAILED); a
// drive a command is not defined for gets 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED)
// without anything sent; bad arguments give 6. Time-outs are in seconds.
// SMBus access is in vu/nvme_smbus_state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

// CDW12 of the C2h-based reads.
#pragma pack(push, 1)
typedef struct _VARESK_VU_CDW12 {
  uint8_t ucSubCode;      // 0  bits 7:0
  uint8_t ucCmdClass;     // 1  bits 15:8
  uint8_t ucCmdCode;      // 2  bits 23:16
  uint8_t ucCmdSpecific;  // 3  bits 31:24
} VARESK_VU_CDW12, *PVARESK_VU_CDW12;
#pragma pack(pop)
static_assert(sizeof(VARESK_VU_CDW12) == 4, "VARESK_VU_CDW12 is one dword");
static_assert(offsetof(VARESK_VU_CDW12, ucSubCode) == 0, "sub-code in bits 7:0");
static_assert(offsetof(VARESK_VU_CDW12, ucCmdSpecific) == 3, "command specific in bits 31:24");

// Bad block count and list. On the partner set CDW10 4Bh with CDW12 =
// nBuffersize; on other drives CDW10 32h with CDW12 2. The list (10 s) is
// defined for the older and the partner set only.
int VUBadBlockCountNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);
int VUBadBlockInfoNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);

// Unlock and lock of the vendor-unique command set (FCh, CDW10 3, CDW11 the
// configured code; 10 s).
int VUUnlockAllNVME(PDRIVE_INFO pDrive);
int VULockNVME(PDRIVE_INFO pDrive);

// Namespace management (C4h). Create: CDW10 C0h, CDW11-12 the EUI, CDW13-14
// the size in logical blocks, CDW15 the format, protection and flags (30 s).
// Delete: CDW10 C4h, the namespace id, CDW11-12 the EUI, CDW15 the public
// flag (1,200 s).
int VUCreateNamespace(PDRIVE_INFO pDrive, uint64_t ullEUI, uint64_t ullTotalLogicalBlocks,
                      uint8_t ucFLBAS, uint8_t ucDPS, uint8_t ucPublic, uint8_t ucEPIF, uint8_t ucT10);
int VUDeleteNamespace(PDRIVE_INFO pDrive, uint32_t uiNameSpaceID, uint64_t ullEUI, uint8_t ucPublic);

// Sets the product model number (FCh, CDW10 1Fh, CDW13 the number; 10 s).
int SetProductModelNumber(PDRIVE_INFO pDrive, uint32_t uiProductModel);

// User and system parameter structures: reads FAh 91h / 92h, writes C5h
// ACh / BFh, CDW12 = uiStructureSize.
int VUGetUserParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                            uint32_t uiStructureSize, int nTimeout);
int VUGetSystemParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                              uint32_t uiStructureSize, int nTimeout);
int VUWriteUserParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                              uint32_t uiStructureSize, int nTimeout);
int VUWriteSystemParametersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                uint32_t uiStructureSize, int nTimeout);

// Vendor log (FAh 44h): CDW11 = selector in bits 23:16 + offset, CDW12 the
// size (30 s).
int VUReadLogPage(PDRIVE_INFO pDrive, uint8_t ucLogSelector, uint16_t usLogOffset,
                  uint32_t uiBufferSize, unsigned char* pBuffer);

// Counter and sensor reads (FAh with a fixed CDW10 and CDW12).
int VUGetSMARTCountersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);
int VUGetReadWriteOperationsPerSecondNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                          int nTimeout);
int VUGetCPU1CountersNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);
int VUReadFlashProgramCounterNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                  int nTimeout);
int VUReadAllTemperatureSensorsNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize,
                                    int nTimeout);

// Defect list (FAh 32h): CDW12 the allocation length, CDW13 the descriptor
// index, CDW14 the P-list and G-list requests with the address format 6.
int VUReadDefectDataNVME(PDRIVE_INFO pDrive, uint8_t ucReq_PLIST, uint8_t ucReq_GLIST,
                         uint8_t ucAddressDescriptorIndex, uint8_t ucHostAllocationLength,
                         unsigned char* pBuffer, int nBuffersize, int nTimeout);

// A controller register (FCh 92h, CDW11 the address; 20 s). *uiRegData
// receives completion dword 0 whenever the command was sent, also when it
// failed.
int VUConfigReadNVME(PDRIVE_INFO pDrive, uint32_t uiRegAddr, uint32_t* uiRegData);

// Drive configuration data (FAh 92h, CDW12 = nBuffersize); older set only.
int VUGetDriveConfigDataNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);

// Erase counts: through C2h (CDW10 400h, sub-command FAh class 4 code 10h),
// and through FAh 29h (the three totals are not sent).
int VUGetEraseCountVareskNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);
int VUGetEraseCountToskNVME(PDRIVE_INFO pDrive, uint32_t uiTotalChannels, uint32_t uiTotalLUNs,
                            uint32_t uiTotalBlocks, unsigned char* pBuffer, int nBuffersize,
                            int nTimeout);

// The UB-to-SB table through C2h (CDW10 400h, sub-command 71h).
int VUDumpUB2SBTable(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);

// Firmware log (FAh 2Bh; 20 s); partner set only. CDW15 is 3FFh for a
// non-zero nLogID, else 400h.
int VUGetFirmwareLogNVME(PDRIVE_INFO pDrive, int nBufferSize, unsigned char* pBuffer, int nLogID,
                         int nFirstLog);

// Out-of-band firmware (C1h, CDW10 3, CDW12 21h, PRP2 12; 20 s); older set
// only.
int VUGetOOBFirmware(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBuffersize, int nTimeout);

// Clears SMART and telemetry data of an SMI controller (D0h, CDW12 0Eh; 5 s).
int VUClearSMARTAndTelemetrySMI(PDRIVE_INFO pDrive);
