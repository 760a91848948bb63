// NVMe namespace management: Namespace Management create and delete (0Dh),
// Namespace Attachment (15h), and the LBA formats common to all namespaces.
// Each command's completion is judged.
#pragma once

#include <cstdint>

#include "record/drive_info.h"

#define NVME_ADMIN_NAMESPACE_MANAGEMENT 0x0D
#define NVME_ADMIN_NAMESPACE_ATTACHMENT 0x15
#define NVME_NAMESPACE_TIMEOUT_S 1200
#define NVME_ALL_NAMESPACES 0xFFFFFFFFu
// Vendor byte of the creation data that asks for an SLC namespace (P1U70IT,
// P3H10, P3H30).
#define NVME_CREATE_SLC_OFFSET 1024

// Creates a namespace of ullNamespaceSize blocks (NSZE and NCAP) with the
// format ucLBAFormat (all eight bits of FLBAS on P1U70IT, P3H10 and P3H30,
// the low four on the others), DPS (low three bits) and NMIC; the new id is
// stored in *uioutNamespaceId (6 when that pointer is null).
int NVMECreateNamespace(PDRIVE_INFO pDrive, uint32_t uiNamespaceID, unsigned long long ullNamespaceSize,
                        unsigned char ucLBAFormat, unsigned char ucDPS, unsigned char ucNMIC,
                        uint32_t* uioutNamespaceId, bool bSLCMode);
// Deletes namespace uiNamespaceID (FFFFFFFFh: all).
int NVMEDeleteNamespace(PDRIVE_INFO pDrive, uint32_t uiNamespaceID);
// Attaches (or detaches) the namespace to this controller (CNTLID of the
// cached identify data). The adapter list kept for the run is read again by
// the next command that needs it.
int NVMENamespaceAttach(PDRIVE_INFO pDrive, uint32_t uiNamespaceID, bool bAttach);
// The LBA formats of Identify Namespace FFFFFFFFh, all NLBAF + 1 of them, or
// without bWithDuplicates each (data size, metadata size) pair once in
// order of first appearance.
int NVMEGetLBAIndexAndMetaData(PDRIVE_INFO pDrive, PNVME_LBA_META_INFO pLBAIndex, bool bWithDuplicates);
