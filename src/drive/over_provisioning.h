// Over-provisioning of SATA and SAS drives: the new maximum LBA of a
// request, and the change of a SATA drive's maximum LBA through the
// Accessible Max Address or Host Protected Area feature. The public change,
// QPXSetAccessibleMaxAddress, is declared with the drive API.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// The maximum LBA a SATA drive of model eModel and nCapacityGB is given for
// a request of ullMaxAddress: the block count ullMaxAddress + 1 cut down to
// a multiple of 16 on the 3,840 and 7,680 GB drives of the S6K20, S6N30,
// S6N31 and S6N32 families, of 8 on all others, less one; 0 when the count
// rounds down to nothing.
unsigned long long OverProvisioningMaxLBA(DRIVE_MODEL eModel, int nCapacityGB, unsigned long long ullMaxAddress);

// The checks of a new maximum LBA, nothing changed: 18 when the drive has
// neither Accessible Max Address (word 119 bit 8; the H820IT uses the Host
// Protected Area) nor the Host Protected Area (word 82 bit 10); the status
// of a failed native maximum read (HPA: READ NATIVE MAX ADDRESS EXT into the
// record, else from the part-number capacity); 6 when ullMaxAddress lies
// above the native maximum. *pbUseAMAX tells the method.
QPX_STATUS CheckMaxAddressTarget(PDRIVE_INFO pDrive, void* pDriveHandle, unsigned long long ullMaxAddress,
                                 bool* pbUseAMAX);

// Sets the drive's maximum LBA to ullMaxAddress after CheckMaxAddressTarget.
QPX_STATUS SetMaxAddress(PDRIVE_INFO pDrive, unsigned long long ullMaxAddress);
