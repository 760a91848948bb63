// Model detection of NVMe drives from the part number in their model-number
// text, for drives whose PCI identifiers name no model or that are reached
// without PCI facts (behind a RAID controller, over a serial port). For the
// latter a PCI device identifier is made up from the same text, so that every
// later step that reads the device identifier sees a consistent value.
#pragma once

#include "record/drive_info.h"

// Sets eModel from strModelNumber (trimmed and cleaned when the record was
// filled), and from the PCI device identifier for the brand's part numbers;
// one brand case leaves eModel as it was.
void GetNVMEDriveModelMPN(PDRIVE_INFO pDrive);

// Sets the nDeviceId of sPCIInfo from strModelNumber (and strFirmwareRev for
// the brand's part numbers); one brand case leaves it as it was.
void GetPCIDeviceIDMPN(PDRIVE_INFO pDrive);
