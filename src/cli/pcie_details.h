// The PCI Express facts of an NVMe drive (-L -P).
#pragma once

#include <cstdio>

#include "cli/run_options.h"
#include "record/drive_info.h"

void DisplayListPCIeInfo(PDRIVE_INFO pDrive, LISTSUBOPTIONSFLAG listSubFlag, FILE* JSONfp);
