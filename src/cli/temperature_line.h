// The drive temperature line of the short listing, of the list JSON and of
// the SMART command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <cjson/cJSON.h>

#include "cli/run_options.h"
#include "record/drive_info.h"

// "Temp(C)" of the drive: in text form (list mode 0) through the run's
// printer, in JSON form into JSONfp when given and onto the console in mode
// 5. A SATA drive of another maker, or without attribute C2h, and a drive of
// no known type print nothing.
void DisplaySmartInfo(PDRIVE_INFO pDrive, FILE* JSONfp, LISTSUBOPTIONSFLAG listSubFlag);

// A SCSI temperature reading in degrees Celsius as text: FFh is no valid
// reading and shows "N/A".
std::string ScsiTemperatureText(uint8_t ucCelsius);

// Adds "Temp(C)" to a drive's JSON object (nothing where the line is not
// printed).
void AddSmartInfoMember(PDRIVE_INFO pDrive, cJSON* pObject);
