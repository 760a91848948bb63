// NVMe drive information: the record of one NVMe drive — PCI facts, identify
// data of the controller and its namespaces, model, driver facts,
// firmware-slot and power-state counts, host memory buffer state, capacity,
// SMART / health log, volatile write cache and the drive status of the
// health log's critical warnings. Enumeration fills every NVMe row with it;
// public operations call it again to refresh a record.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "record/drive_info.h"

// Fills the record of an NVMe drive (strDriveId and nDriveIndex name its
// adapter). Returns 0 or a status. A failure ending the fill with 33 marks
// the drive DRIVE_STATUS_IS_BUSY, with 17 DRIVE_STATUS_NOT_VALID; a
// self-test in progress on the models that report it gives 77 with
// DRIVE_STATUS_IS_BUSY. A drive on the serial transport (eDriverType
// NVME_OVER_UART) gets its identity, namespace count, capacities and health
// log only.
QPX_STATUS GetDriveInfoNVME(PDRIVE_INFO pDrive);

// Sets eModel from the vendor and device identifiers of sPCIInfo (and, for
// one device, the model number text): a listed pair gives its model, another
// device of the maker or the brand UNKNOWN_QUVERA_MODEL, any other vendor
// UNSUPPORTED_MODEL.
void GetNVMEDriveModel(PDRIVE_INFO pDrive, PNVME_IDD_CNTL_DATA pControllerData);

// Set Features, interrupt coalescing (08h), with uiICValue in CDW11.
QPX_STATUS SetInterruptCoalescingNVME(PDRIVE_INFO pDrive, uint32_t uiICValue);

// The temperature of a drive that answers SCSI LOG SENSE: byte 10 of the
// informational exceptions page (2Fh); 0 when the page cannot be read.
int GetNVMeDriveTemperature(PDRIVE_INFO pDrive);
