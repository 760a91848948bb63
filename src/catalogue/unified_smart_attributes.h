// The unified SMART attribute ids of newer client SATA families: the display
// name of each id, and per drive family the ATA attribute id under which each
// customer's firmware reports the same counter.
#pragma once

#include "record/drive_customer.h"
#include "record/drive_model.h"

// Writes the name of unified id nSmartIdVal into strSmartString (nBufferSize
// bytes, always terminated); "Unknown" for an id without a name.
void GetUnifiedSMARTAttributeString(int nSmartIdVal, int nBufferSize, char* strSmartString);

// The ATA attribute id of a unified id in one family's table for the
// customer; 0 when the family has no such row or the customer no such id.
unsigned short GetUnifiedSMARTAttribute_Tolvin_ExternalId(DRIVE_CUSTOMER eCustomer, unsigned short usAttributeId);
unsigned short GetUnifiedSMARTAttribute_Tarvolen_ExternalId(DRIVE_CUSTOMER eCustomer, unsigned short usAttributeId);
unsigned short GetUnifiedSMARTAttribute_Meridane_ExternalId(DRIVE_CUSTOMER eCustomer, unsigned short usAttributeId);
unsigned short GetUnifiedSMARTAttribute_Ruvelin_ExternalId(DRIVE_CUSTOMER eCustomer, unsigned short usAttributeId);
unsigned short GetUnifiedSMARTAttribute_Hollisfern_ExternalId(DRIVE_CUSTOMER eCustomer, unsigned short usAttributeId);

// The ATA attribute id of a unified id for a drive of model eModel and
// customer eCustomer: the family table the model selects (JV470, S3R60,
// S3R80: Tolvin; RK710, S3W50, JV880: Tarvolen; S6K20*: Meridane; S6N30*:
// Ruvelin; S6N31, S6N32: Hollisfern); 0 for any other model.
unsigned short GetUnifiedSMARTAttributeExternalIdFor(DRIVE_MODEL eModel, DRIVE_CUSTOMER eCustomer,
                                                     unsigned short usAttributeId);
