// The SMART threshold check of a SATA drive over the attributes and
// thresholds kept in its record, and the ordering of those attributes.
#pragma once

#include "record/ata_layouts.h"
#include "record/drive_info.h"

// True when an attribute of the record is at or below its threshold. Counts
// the trips into *nNumTrips and, when pSmartTrips is given (room for
// *nNumTrips of a previous call), records each in threshold order. K260,
// RK130, RK280 and drives of another maker never trip (*nNumTrips is then
// not written). The temperature attribute (C2h) also trips when its raw
// value reaches the threshold.
bool CheckForSmartTrip(PDRIVE_INFO pDrive, PSMART_TRIP pSmartTrips, int* nNumTrips);

// The threshold record of attribute ucId (not 0), or null when the drive
// keeps none. The records keep the drive's order, the attributes are sorted
// by id: they pair by id, never by position.
const SATA_SMART_ATTRIBUTE_THRESHOLD* FindSmartThreshold(const SATA_DRIVE_INFO& sata, uint8_t ucId);

// Sorts the 30 attributes by ascending id in place; entries with id 0 keep
// their places.
void SortClientDriveSATA_SMART_ATTRIBUTEs(PSATA_SMART_ATTRIBUTE pAttributes);
