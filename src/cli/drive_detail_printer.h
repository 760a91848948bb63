// The identity block of one drive: the short listing (-L), the leading
// members of a drive object of the list JSON, and in the detailed JSON modes
// the detail members of its interface. The SMART command prints the same
// text block above its values.
#pragma once

#include <cstdio>

#include <cjson/cJSON.h>

#include "cli/run_options.h"
#include "record/drive_info.h"

// Prints the drive's block. The text form goes through the run's printer
// when the list mode (after mapping 7, 8, 9 to 4, 5, 6) is 0; the JSON form
// (the members of AddDriveInfoMembers, one line each) goes into JSONfp when
// given and onto the console in mode 5 (and 8). Modes
// 7, 8 and 9 add the detail members, which read the drive's power, SMBus and
// temperature-threshold values; a failing read leaves its member out or
// shows "N/A".
void DisplayDriveInfo(PDRIVE_INFO pDrive, FILE* JSONfp, LISTSUBOPTIONSFLAG listSubFlag);

// Adds the block's members to a drive's JSON object: the identity members,
// and in modes 7, 8 and 9 the detail members of the drive's interface.
void AddDriveInfoMembers(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, cJSON* pObject);

// The four identity lines of the text form: device name, model number,
// serial number and firmware revision.
void PrintIdentityLines(const DRIVE_INFO* pDrive);
