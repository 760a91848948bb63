// The namespace flows of the namespace command: creating a namespace (size,
// free-space and granularity checks, create, attach), the checks before an
// SLC namespace is made or a namespace deleted, and the SLC namespace of the
// two models with physical capacity management. The check flows print their
// refusals through DisplayResultCommon; statuses 192-199 and 106 are the
// namespace statuses above QPX_STATUS.
#pragma once

#include "record/drive_info.h"

// ullNameSpaceSize in logical blocks, 0 for all that is available; nFLBAS
// the format (its low four bits index the drive's formats).
int CreateNVMeNamespace(PDRIVE_INFO pDrive, bool bSLCMode, unsigned long long ullNameSpaceSize, int nFLBAS);
int ValidateCreateSLCNamespace(PDRIVE_INFO pDrive, int nPercentage);
// nNameSpaceID -1 checks every namespace; a single id must exist (199) and
// its EUI-64 is stored in *pullEUI.
int ValidateDeleteNamespace(PDRIVE_INFO pDrive, int nNameSpaceID, unsigned long long* pullEUI);
int CreateNVMESLCNamespace(PDRIVE_INFO pDrive, short sSLCpercentage, bool bLock);
