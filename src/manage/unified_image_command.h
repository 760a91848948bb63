// The unified-image command (-T <image>) of NVMe drives.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// Writes the image named by strFirmwareName to gpQuveraDrive, into the slot
// the model's rules choose (or -i), after confirmation; 0 or 59 on success.
QPX_STATUS DisplayUpdateUnifiedOption(PCOMMONVARIABLES pRecord);

// One QPXFirmwareUpdate of the unified image under the progress dots:
// nOverride -1 and -2 force the update, anything else is a normal update.
QPX_STATUS UpgradeUBIImage(PDRIVE_INFO pDrive, int nOverride, PCOMMONVARIABLES pRecord);
