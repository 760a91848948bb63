// ATA device settings: SET FEATURES, and STANDBY IMMEDIATE.
#pragma once

#include "record/drive_info.h"

#define ATA_SET_FEATURES 0xEF
#define ATA_STANDBY_IMMEDIATE 0xE0
#define ATA_SET_FEATURES_TIMEOUT_S 20
#define ATA_STANDBY_TIMEOUT_S 240

// SET FEATURES (EFh) with the subcommand, count and 48-bit LBA as given;
// the transport status unrefined.
int AtaSetFeatures(PDRIVE_INFO pDrive, unsigned char ucFeatureCode, unsigned char ucSectorCount,
                   unsigned long long ullLBA);
// STANDBY IMMEDIATE (E0h); the refined status.
int StandbyImmediate(PDRIVE_INFO pDrive);
