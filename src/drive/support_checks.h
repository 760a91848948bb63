// Whether a drive supports an operation and, when it does not, why. The
// family members fill a FEATURE_SUPPORT record; callers read the record, not
// the status, to decide (0 with bIsSupported false is the normal "no").
// A null drive or record gives 6 with the record untouched unless noted.
#pragma once

#include "base/status.h"
#include "cmdset/nvme_format_sanitize.h"
#include "record/drive_api_types.h"
#include "record/drive_info.h"

// 0 when an NVMe drive may be prepared for removal, else 29; sends nothing.
QPX_STATUS CheckPrepareToRemoveSupportNVME(PDRIVE_INFO pDrive);

QPX_STATUS CheckIsSanitizeSupported(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckFormatNamespaceSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckFormatNamespaceSupport(PDRIVE_INFO pDrive, int nNamespaceId, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckFormatCryptographicEraseSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
// A record that is not NVMe answers no (CMD_NOT_SUPPORTED_NON_NVME).
QPX_STATUS CheckSanitizeNVMeSupport(PDRIVE_INFO pDrive, NVME_SANITIZE_OPS eraseType,
                                    PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckDeleteNamespaceSupport(PDRIVE_INFO pDrive, int nNamespaceId, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckCreateNamespaceSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckSecureEraseSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckPSIDRevertSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckPrepareToRemoveSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckGetDebugDataSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
// A null drive gives 6 with the record saying no (SUPPORT_CHECK_FAILED).
QPX_STATUS CheckReadDriveSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckWriteDriveSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckOverProvisioningSupport(PDRIVE_INFO pDrive, int namespaceId, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckFormatUnitSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
QPX_STATUS CheckFlexcapSupport(PDRIVE_INFO pDrive, int namespaceId, PFEATURE_SUPPORT pFeatureSupport);
// SATA drives are asked (SMART READ DATA); 18 for model 0 and drive types
// without self-tests.
QPX_STATUS CheckDriveSelfTestSupport(PDRIVE_INFO pDrive, PFEATURE_SUPPORT pFeatureSupport);
