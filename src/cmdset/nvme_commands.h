// NVMe admin commands that read a drive or change one setting: Identify,
// Get and Set Features, Security Send and Receive. Each is one
// NVME_ADMIN_COMMAND sent with SendNVMEAdminCommand; the completion is
// judged, so a command the drive rejects fails with the status that
// GetQPXStatusFromNVMEStatusCode maps (Set Features: 24) and never hands
// back an unfilled buffer as data. Get Log Page is in nvme_log_page.h.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

// Admin opcodes of the command set.
#define NVME_ADMIN_GET_LOG_PAGE 0x02
#define NVME_ADMIN_IDENTIFY 0x06
#define NVME_ADMIN_SET_FEATURES 0x09
#define NVME_ADMIN_GET_FEATURES 0x0A
#define NVME_ADMIN_SECURITY_SEND 0x81
#define NVME_ADMIN_SECURITY_RECEIVE 0x82

// Identify CNS values (CDW10 bits 7:0).
#define NVME_CNS_NAMESPACE 0x00
#define NVME_CNS_CONTROLLER 0x01
#define NVME_CNS_ACTIVE_NAMESPACE_IDS 0x02
#define NVME_CNS_CSI_NAMESPACE 0x05
#define NVME_CNS_CSI_CONTROLLER 0x06
// CDW11 of an Identify for the zoned namespace command set (CSI 2 in bits
// 31:24).
#define NVME_IDENTIFY_CSI_ZONED 0x02000000u

#define NVME_IDENTIFY_DATA_SIZE 4096

// Feature identifiers with a data buffer, and the volatile write cache.
#define NVME_FEATURE_LBA_RANGE_TYPE 0x03
#define NVME_FEATURE_VOLATILE_WRITE_CACHE 0x06
#define NVME_FEATURE_AUTONOMOUS_POWER_STATE 0x0C
#define NVME_FEATURE_HOST_MEMORY_BUFFER 0x0D
#define NVME_FEATURE_DATA_SIZE 4096
#define NVME_FEATURE_APST_DATA_SIZE 256
// Set Features CDW10 bit 31: save the value across power cycles.
#define NVME_SET_FEATURES_SAVE 0x80000000u

// Time-outs in seconds.
#define NVME_ADMIN_TIMEOUT_S 10
#define NVME_SECURITY_SEND_TIMEOUT_S 1200

// Identify controller (CNS 01h) into a 4096-byte buffer.
int NVMEIdentifyController(PDRIVE_INFO pDrive, unsigned char* pBuffer);
// Identify namespace (CNS 00h) of uiNamespaceId into a 4096-byte buffer.
int NVMEIdentifyNamespace(PDRIVE_INFO pDrive, uint32_t uiNamespaceId, unsigned char* pBuffer);
// Active namespace id list (CNS 02h) into a 4096-byte buffer.
int NVMEIdentifyNamespaceIDs(PDRIVE_INFO pDrive, unsigned char* pBuffer);
// Identify of the zoned command set, CNS 05h (namespace nsid) or 06h
// (controller), into a 4096-byte buffer. A controller without zoned
// namespaces refuses it with Invalid Field: that expected answer gives 44
// and is logged at INFO, not as an error.
int NVMEIdentifyZoned(PDRIVE_INFO pDrive, unsigned char* pBuffer, uint32_t nsid, uint32_t cns);
// Any identify: NSID nsid, CDW10 cns, CDW11 csi as given (callers pass
// NVME_IDENTIFY_CSI_ZONED with CNS 05h or 06h), into a 4096-byte buffer.
int NVMEIdentify(PDRIVE_INFO pDrive, unsigned char* pBuffer, uint32_t nsid, uint32_t cns,
                 uint32_t csi);

// Get Features of one feature: CDW10 = the feature id, CDW11 = uiCDW11, NSID
// nNamespaceID (1 for the client set, whatever is passed). Features 03h and
// 0Dh read 4096 bytes into pBuffer (required); 0Ch reads 256 bytes when a
// buffer is given; the others transfer nothing. Completion dword 0 goes to
// *puiAttributeValue (may be null) on success.
int NVMEGetFeatures(PDRIVE_INFO pDrive, uint32_t uiFeatureIdentifier, uint32_t* puiAttributeValue,
                    unsigned char* pBuffer, uint32_t nNamespaceID, uint32_t uiCDW11);
// Set Features: CDW10 = the feature id (bit 31 when bSave), CDW11 =
// uiAttributes; feature 03h writes 4096 bytes from pBuffer (required). A
// transport failure is returned; a rejected command gives 24
// (QPX_STATUS_COMMAND_FAILED).
int NVMESetFeatures(PDRIVE_INFO pDrive, uint32_t uiFeatureIdentifier, uint32_t uiAttributes,
                    bool bSave, unsigned char* pBuffer);

// Security Send and Receive: CDW10 as the caller built it (security protocol
// in bits 31:24, protocol specific field in bits 23:8), CDW11 = the transfer
// length. Refused with 92 (QPX_STATUS_DRIVE_RELIABILITY_TRIP), nothing sent,
// on P4L60PRO and P4L60MAX while the drive record's SMART critical warning
// reports degraded reliability.
int NVMESecuritySend(PDRIVE_INFO pDrive, uint32_t uiDW10, unsigned char* pBuffer,
                     uint32_t uiBufferSize);
int NVMESecurityReceive(PDRIVE_INFO pDrive, uint32_t uiDW10, unsigned char* pBuffer,
                        uint32_t uiBufferSize);

// Reads the volatile write cache feature (06h) into the NVMe record's
// eWriteCacheStatus: WC_ENABLED when completion dword 0 is 1, else
// WC_DISABLED. On failure the field is left unchanged.
int NVMEGetVolatileWriteCache(PDRIVE_INFO pDrive);
