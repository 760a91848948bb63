// The JSON result document of a package update (-U -J): an overall verdict
// and message and one entry per drive updated or failed.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "cli/update_failure_json.h"
#include "record/drive_info.h"

void CreateUpdateFirmwareResultJSONArray();
// Records one outcome; pDrive null for an outcome of the run. A run-level
// message loses its line breaks in strStatusMsg itself.
void AddUpdateFirmwareResult(PDRIVE_INFO pDrive, const char* strSerialNumber, int Status, char* strStatusMsg);
void Display_UpdateFirmwareResultJSONArray(FILE* fp);
void DeleteUpdateFirmwareResultJSONArray();
