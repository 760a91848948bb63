// Boot-partition commits of NVMe drives: replacing and activating one of
// the two boot partitions, and the support check. They stand on the host's
// boot-partition register access, which this host does not offer.
#pragma once

#include "record/drive_info.h"

// Commit action 6 to partition ucSlotID (0, 1, or FFh for the inactive one
// by BPINFO; else 84). A commit that needs a reset resets the controller.
int NVMEBPReplace(PDRIVE_INFO pDrive, unsigned char ucSlotID);
// Commit action 7 of partition 0 or 1 (else 84, nothing sent).
int NVMEBPActivate(PDRIVE_INFO pDrive, unsigned char ucSlotID);
// 18 unless the drive is a P1U70IT or P3H30; then the host's answer.
int NVMEChecKBPSupport(PDRIVE_INFO pDrive, bool& isSupported);
