// One NVMe feature of a drive (-L -f <id>): current, default and saved value.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

QPX_STATUS DisplayNvmeGetFeatureData(PDRIVE_INFO pDrive, unsigned int fid);
