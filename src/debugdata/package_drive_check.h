// The drive check of a debug-data package: the firmware event log of a SATA
// package is scanned, within the drive's last three power cycles, for the
// known issue categories, each printed once.
#pragma once

#include <cstdio>

#include "base/status.h"

// Checks one package file (a ".tar" or ".zip" name). Its text goes to the
// -s output file when one is open, else to standard output, whatever -r
// says. 0 (also after "Failed to get data from debug package" for an empty
// log), 16 (no memory for the record list), or the status of
// GetSerialNumberAndEventLog.
QPX_STATUS RunOSV(const char* strUserPath);

// Unpacks the package into "temp" of the current directory (a folder this
// call makes, removed again afterwards), takes the serial number from the
// package's top folder (strSerialNumber holds 32 bytes) and reads
// <serial>/Controller/gplog_A0.bin, else firmware_log.bin, into a new buffer
// *ppLogBuffer (the caller frees it) of *pnLogSize bytes. 0; 6 for a name
// that is not a package; the unpacking's status (printed as "Unzip failed
// with status %d"); 7 when neither log can be read.
QPX_STATUS GetSerialNumberAndEventLog(const char* strUserPath, char* strSerialNumber, unsigned char** ppLogBuffer,
                                      long* pnLogSize);

// Prints a category of issue (type and description) to fp unless bFound is
// set, setting it; before the first category of a check the table header.
// True when it printed the category now.
bool HandleEvent(const char* strType, const char* strContent, FILE* fp, bool& bFound);
