// A vendor-unique request that a text file describes (see vu_request_file.h),
// sent to gpQuveraDrive: an NVMe vendor-specific command, or on SATA drives
// of the SCT vendor set an SCT command with its data phase.
#pragma once

#include "base/status.h"

// Reads the file and sends the request; the returned data goes to the
// file's output_file. 6 without output when the file cannot be opened, 6
// with the error for a file that holds something wrong, 18 for a drive that
// takes no such request, else the command's status (8 when the output file
// cannot be written); the status block is printed in every case but the
// first.
QPX_STATUS RequestVUCmds(const char* strConfigFile);
