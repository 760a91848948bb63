// The SATA SMART attributes of the drive record as the SMART command shows
// them: the attribute table with names, data and units of a drive of a known
// model, the verbose table with flags, values, raw data and thresholds, the
// numeric table of another maker's drive, and their JSON forms.
#pragma once

#include <cjson/cJSON.h>
#include <cstdio>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_customer.h"
#include "record/drive_info.h"

// The non-verbose display of a drive of a known model.
void DisplayClientDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables);

// The attribute table of the thirty records; to fp when given, else through
// the run's printer.
void ParseClientDriveSmartValues(const SATA_SMART_ATTRIBUTE* pSmartAttribute, FILE* fp, DRIVE_MODEL eModel,
                                 DRIVE_CUSTOMER customerName);

// The verbose display of a drive of a known model: 33 for a busy drive
// (after its message and status block), else 0.
QPX_STATUS DisplaySMARTAttributesVerbosely(PCOMMONVARIABLES pCommonVariables, PDRIVE_INFO pDrive);

// The verbose rows; each shows the threshold of the threshold record with the
// attribute's id, "N/A" when the drive reported none.
void ParseClientDriveSMARTValuesVerbosely(PDRIVE_INFO pDrive);

// The numeric table of a drive of another maker (model 0).
void DisplayNonClientDriveSmartValues(PDRIVE_INFO pDrive, PCOMMONVARIABLES pCommonVariables);

// The attributes as members "Attribute ID <id>" of pObject.
void ParseClientDriveJsonSmartValues(const SATA_SMART_ATTRIBUTE* pSmartAttribute, cJSON* pObject, DRIVE_MODEL eModel,
                                     DRIVE_CUSTOMER customerName);
void ParseNonClientDriveJsonSmartValues(PDRIVE_INFO pDrive, cJSON* pObject);
