// The state texts of a drive in the listings: its health and state beside
// "Drive Status" (in three forms), its TCG state and its write buffer.
#pragma once

#include <string>
#include <vector>

#include "record/ata_layouts.h"
#include "record/drive_info.h"

typedef enum _DRIVE_STATUS_FORM {
  DRIVE_STATUS_FORM_LIST_TEXT = 0,      // the short listing and the SMART command
  DRIVE_STATUS_FORM_JSON = 1,           // one line, for the list JSON
  DRIVE_STATUS_FORM_DETAILED_TEXT = 2,  // the detailed listing (-d)
} DRIVE_STATUS_FORM;

// Width of the label column in front of a multi-line text: continuation
// lines start after this many blanks, below the text of the first line.
constexpr int DRIVE_STATUS_INDENT = 23;

// The text of the drive's eDriveStatus in the given form; "Attention! Drive
// is in Panic State!" for a drive that holds a panic dump. A tripped SMART
// threshold reads the tripped attributes and the drive's customer.
std::string GetDriveStatusText(PDRIVE_INFO pDrive, DRIVE_STATUS_FORM eForm);

// A SMART threshold the record's attributes have met, with the attribute's
// name for the drive's model and customer.
typedef struct _NAMED_SMART_TRIP {
  SMART_TRIP sTrip;
  std::string strName;
} NAMED_SMART_TRIP;

// The met thresholds of a SATA record in threshold order; the drive's
// customer is looked up once the trips are counted. False, with no trips,
// when no room for them could be had.
bool GetNamedSmartTrips(PDRIVE_INFO pDrive, std::vector<NAMED_SMART_TRIP>* pTrips);

// "Activated", "Locked", "Deactivated" or "Not Supported".
const char* GetTCGStatusText(TCG_STATUS eTCGStatus);

// "Yes", "No" or "Not Supported" for the write buffer of an NVMe drive.
const char* GetWriteBufferText(WRITE_CACHE_STATUS eWriteCacheStatus);
