// The namespace part of an NVMe record: the count of active namespaces from
// the controller's active namespace id list, one NVME_NAMESPACE per active
// namespace from its identify data, and the capacity they add up to.
#pragma once

#include <cstddef>

#include "base/status.h"
#include "record/drive_info.h"

// Bytes of the active namespace id list (CNS 02h): 1,024 ids of 4 bytes.
constexpr size_t NVME_NAMESPACE_LIST_SIZE = 4096;

// The number of active namespaces in an id list of nListBytes bytes: the
// length of its leading increasing run. 1 when the second id is below the
// first; else the first position i (2 to uiNumNamespaces) whose id is below
// the one before it; when no drop occurs within uiNumNamespaces ids, 0 for
// an empty list (first id 0), else uiNumNamespaces or the ids in the list,
// whichever is fewer. Only ids inside the list are looked at.
unsigned int CountActiveNamespaces(const unsigned char* pList, size_t nListBytes, unsigned int uiNumNamespaces);

// Reads the active namespace id list into pList (NVME_NAMESPACE_LIST_SIZE
// bytes) and sets ucNumNamespaces to the count of active namespaces among
// the first NN ids (the 32-bit count of the identify controller data in the
// record), at most MAX_NVME_NAMESPACES.
QPX_STATUS ReadActiveNamespaces(PDRIVE_INFO pDrive, unsigned char* pList);

// Fills aNamespaces from the first ucNumNamespaces ids of pList: identify
// data, host device, boot flag and zoned-namespace facts of each; a
// namespace whose reads fail is logged and passed over. When the drive
// manages namespaces and none is active, the LBA formats of the common
// namespace (FFFFFFFFh) go into aNamespaces[0]; that read's failure is
// returned. ullTotalCapacity becomes the bytes of the valid namespaces.
// An active namespace that cannot be described (its id is above the 255 a
// record holds, or its identify data cannot be read) keeps a zeroed record:
// namespace id 0, which no namespace has.
QPX_STATUS FillNamespaceRecords(PDRIVE_INFO pDrive, const unsigned char* pList);

// True when the drive has active namespaces that its records do not
// describe: a row in use with namespace id 0. More active namespaces than
// the 256 rows always leave one (the 256th id is above 255).
bool HasUndescribedNamespaces(const DRIVE_INFO* pDrive);
