// Two further per-drive printers of the listing (no listing mode uses them).
#pragma once

#include <cstdio>

#include "cli/run_options.h"
#include "record/drive_info.h"

// "ZNS Supported", "PCIe Link Speed", "Device Path" and one "OS Device" per
// valid namespace of an NVMe drive: text lines in mode 0, JSON members in
// mode 5 (console) or with a JSON file (also in mode 4).
void DisplayNVMeDriveInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp);

// The four identity lines and the drive's serial port ("No" without one).
void DisplaySerialPortInfo(PDRIVE_INFO pDrive);
