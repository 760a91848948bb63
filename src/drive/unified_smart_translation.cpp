/*
 * Detects the drive's customer, starting from UNKNOWN, and hands it with the model to the
 * catalogue lookup; a null drive gives 0.
 */
#include "drive/unified_smart_translation.h"

#include "catalogue/unified_smart_attributes.h"
#include "drive/customer_detection.h"

unsigned short GetUnifiedSMARTAttribute_ExternalId(PDRIVE_INFO pDrive, unsigned short usAttributeId) {
  if (!pDrive) return 0;
  DRIVE_CUSTOMER customer = UNKNOWN;
  GetDriveCustomer(pDrive, &customer);
  return GetUnifiedSMARTAttributeExternalIdFor(pDrive->eModel, customer, usAttributeId);
}
