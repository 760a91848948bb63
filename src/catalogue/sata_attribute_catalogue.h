// The SATA SMART attribute catalogue: the display name and the unit legend of
// an attribute id, from the table that the drive's model and customer select.
#pragma once

#include "record/drive_customer.h"
#include "catalogue/model_catalogue.h"

// Writes the display name of attribute nSmartIdVal into strSmartString, which
// holds nBufferSize bytes (always terminated, never overrun); an id the chosen
// table lacks gives "Unknown". Cannot fail.
void GetClientDriveSATA_SMART_ATTRIBUTEString(int nSmartIdVal, int nBufferSize, char* strSmartString,
                                              DRIVE_MODEL eModel, DRIVE_CUSTOMER customerName);

// The same for the attribute's unit legend. Legend tables also hold ids above
// 255 for values the display derives (290, 294, 394, 494).
void GetClientDriveSATA_SMART_ATTRIBUTELegend(int nSmartId, int nBufferSize, char* strSmartLegend,
                                              DRIVE_MODEL eModel, DRIVE_CUSTOMER customerName);
