// The ATA attribute id of a unified SMART attribute id for one drive, by its
// family and customer.
#pragma once

#include "record/drive_info.h"

// 0 when the drive's family has no translation of the id.
unsigned short GetUnifiedSMARTAttribute_ExternalId(PDRIVE_INFO pDrive, unsigned short usAttributeId);
