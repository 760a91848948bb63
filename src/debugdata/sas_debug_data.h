// The SAS part of a debug-data package: the identity files, the five log
// pages, drive-info.txt and, on the maker's W7xxDC models, the vendor dumps.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Writes a SAS drive's identity files, log pages, vendor dumps into
// strCtrlDir and drive-info.txt into strMainDir. A failed identity file or
// dump is logged and the next step follows; a failed log page ends the part
// with its status. Models 2000-2003 answer the UDS dump's status, others
// that of drive-info.txt; 6 for a null argument.
QPX_STATUS GetDebugDataSASDrive(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir);

// Writes <strMainDir>/drive-info.txt (created or emptied): device, model,
// serial, firmware, size, status, native maximum LBA and the TCG rows.
// 0, or 8 when the file cannot be created or written.
QPX_STATUS DumpDriveInfoSASDrive(const char* strMainDir, PDRIVE_INFO pDrive);

// One command and one file each in strOutputDir: standard INQUIRY data
// (inquiry_data.bin, 136 bytes), the unit serial number page
// (inquiry_vpd_data.bin, 24 bytes), READ CAPACITY(16) data
// (read_capacity.bin, 32 bytes). The command's status with no file when it
// fails; 8 when the file cannot be created or written.
QPX_STATUS GetInquiryDataFile(PDRIVE_INFO pDrive, const char* strOutputDir);
QPX_STATUS GetInquiryVPDPageDataFile(PDRIVE_INFO pDrive, const char* strOutputDir);
QPX_STATUS GetReadCapacityDataFile(PDRIVE_INFO pDrive, const char* strOutputDir);
