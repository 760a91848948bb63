// ATA SET FEATURES.
#pragma once

#include "record/drive_info.h"

// SET FEATURES (EFh) with the subcommand, count and 48-bit LBA as given;
// the transport status unrefined.
int AtaSetFeatures(PDRIVE_INFO pDrive, unsigned char ucFeatureCode, unsigned char ucSectorCount,
                   unsigned long long ullLBA);
