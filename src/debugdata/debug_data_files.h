// The files of a debug-data package that do not come from the drive: the
// command status file, raw dumps, host facts and the tool's log copy.
#pragma once

#include <string>

#include "base/status.h"
#include "record/drive_info.h"

// A serial number made safe to name a folder or file: blanks, tabs and line
// ends removed, other bytes outside [A-Za-z0-9._-] turned into '_', leading
// '.' and '-' dropped; "NOSERIALDRIVE" when nothing is left.
std::string SafeSerialName(const char* strSerial);

// The path of a file in a package folder: "<strDir>/<strName>".
std::string FileIn(const char* strDir, const char* strName);

// Creates or empties <strCntrlDir>/debug_data_cmd_status_info.csv with its
// header line; a file that cannot be opened is skipped.
void LogDbgDataCmdHdr(const char* strCntrlDir);

// Appends the key's row to <strCntrlDir>/debug_data_cmd_status_info.csv: the
// drive's serial, how the command reaches the drive, its raw file and the
// decoder's files for the drive's model, statusMsg and status. A key without
// a row, or a file that cannot be opened, writes nothing.
void LogDbgDataCmdInfo(PDRIVE_INFO pDrive, const char* strCntrlDir, const char* strSearch, const char* statusMsg,
                       int status);

// 0 when the buffer holds a byte other than 00h and FFh; else notes the file
// name in <strDataDirPath>/empty_logs_list.txt and answers 6 (8 when the list
// cannot be opened, 6 for bad arguments).
QPX_STATUS CheckEmptyDebugLogs(const char* strDataDirPath, const unsigned char* strDataBuffer,
                               unsigned int nBufferSize, const char* strLogFileName);

// Appends the buffer to the file at strLogFileName unless it is empty in the
// sense of CheckEmptyDebugLogs; DumpGetDeviceCENumber appends without that
// check. 0, the empty check's status, 8 on a file failure, 6 on bad arguments.
QPX_STATUS DumpVUCommandData(PDRIVE_INFO pDrive, const unsigned char* pBuffer, int nBufferSize,
                             const char* strLogFileName);
QPX_STATUS DumpGetDeviceCENumber(PDRIVE_INFO pDrive, const unsigned char* pBuffer, int nBufferSize,
                                 const char* strLogFileName);

// Appends the four host sections to <strOutputDir>/os_config.txt; a section
// whose program cannot be run or fails ends it with 8 (the sections before
// it stay).
QPX_STATUS GetOSConfigData(PDRIVE_INFO pDrive, const char* strOutputDir);
// Writes the host's "lspci -vvv" to <strOutputDir>/pci_device_list.txt; 8
// and no file when lspci cannot be run or fails.
QPX_STATUS GetPCIDeviceList(const char* strOutputDir);
// Copies a file, replacing the destination; 0 or 8.
QPX_STATUS CopyLogFile(const char* strSource, const char* strDest);
// Moves a file; 0 or 8.
QPX_STATUS MoveZipFile(const char* strSource, const char* strDest);

// Whether an unpacked package is of version 1.2 or later, set by
// GetDebugDataPackageVer from the package's timestamp_info.txt.
extern bool gbIsDebugNewVer;
void GetDebugDataPackageVer(const char* strDataDirPath);
