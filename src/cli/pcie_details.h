// The PCI Express facts of an NVMe drive (-L -P).
#pragma once

#include <cstdio>

#include "cli/run_options.h"
#include "record/drive_info.h"

void DisplayListPCIeInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp);

// One line of a SATA or SAS drive's link or controller, in text form (mode
// 0, "%-20s : %s\n") or as a JSON member (mode 5 onto the console, and into
// JSONfp when given). No listing mode uses them.
void DisplaySATASpeedInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp);
void DisplaySATAMaxSpeedInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp);
// The driver name and the controller's bus, device and function; nothing
// for NVMe drives.
void DisplayControllerInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp);
