// NAND UID table of an NVMe drive's configuration data, which no command
// line reaches.
#pragma once

#include <string>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// The table of a configuration-data reply: the header line and one
// "CH\tCE\tLUN\tNAND_UID" line per NAND UID record that the reply holds
// whole (at most the count it declares).
std::string FormatNandUidTable(const unsigned char* pReply, int nSize);

// Reads the configuration data of a P4L60, P4L75 or P9H60 drive and prints
// its NAND UID table to the output file (-s), else to the console.
QPX_STATUS GetNANDUidInformation(PDRIVE_INFO pDrive, PCOMMONVARIABLES pRecord);
