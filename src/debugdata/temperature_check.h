// The temperature-event check of the P1X80 family (models 3008, 3013, 3019):
// the records of the vendor workload log C5h whose highest temperature
// reached the drive's critical or warning threshold.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// strPullSize is the number of bytes of C5h to read (decimal, or hexadecimal
// after "0x"); a text that does not parse or lies outside 1,048,576 to
// 17,240,064 reads 1,048,576. Prints the result and the status block of the
// last drive command's status, which it answers; another drive prints
// "This command is not supported for the drive" and answers 18.
QPX_STATUS CheckTemperatureEventsNVME(PDRIVE_INFO pDrive, const char* strPullSize);
