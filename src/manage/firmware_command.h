// The firmware command (-F): image update, download for later activation
// and activation (SATA), slot activation, component select and boot
// partition (NVMe), and the revision listing.
#pragma once

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// Picks the operation from the record's sub-options and runs it on
// gpQuveraDrive (the listing walks the run's table).
QPX_STATUS DisplayFirmwareOption(PCOMMONVARIABLES pRecord);

// The revision listing over the first nNumDrives rows of the run: a table
// "Device Name" / "FW-Rev" (NVMe drives: the active slot's revision). 33 for
// one busy drive, 155 when more than one drive failed or was busy, else the
// last failure (a stored one or an unreadable slot log), else 0.
QPX_STATUS GetFirmwareVersionDetails(int nNumDrives);

// Image update (-U, with -o or -f), download and keep (-l) or activation of
// the kept image (-A), with confirmation and, on NVMe, the slot rules. The
// chosen slot is written back to nFirmwareSlot.
QPX_STATUS UpgradeFirmware(PCOMMONVARIABLES pRecord);

// One QPXFirmwareUpdate under the progress dots. nOverride: -2 or -1 force,
// 14 download and keep, anything else a normal update; ucCA 255 lets the
// drive layer choose the commit action.
QPX_STATUS UpgradeFirmwareImage(PDRIVE_INFO pDrive, char* strFirmwareName, int nOverride, int nFirmwareSlot,
                                unsigned char ucCA, bool bIsReset, bool bIsTrim);

// Makes slot nFirmwareSlot (holding an image) the active NVMe firmware slot:
// 6 for an empty or out-of-range slot, else the judged commit.
QPX_STATUS SetFirmwareSlot(PCOMMONVARIABLES pRecord);

// Component select (-U with -m): the image downloaded into slot 2, then
// committed with the selected components.
QPX_STATUS HolvenarkSuperTarUpgrade(PCOMMONVARIABLES pRecord);

// Boot-partition image write (-B) or activation (-E) with confirmation.
QPX_STATUS UpgradeBootPartition(PCOMMONVARIABLES pRecord);

// One QPXBPUpdate under the progress dots.
QPX_STATUS UpgradeBootPartitionImage(PDRIVE_INFO pDrive, char* strBootImgFileName, unsigned char ucBPSlot,
                                     bool bActivate);
