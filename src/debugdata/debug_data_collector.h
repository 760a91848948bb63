// The debug-data collector: one drive's package of host facts and drive data.
#pragma once

#include <string>

#include "base/status.h"
#include "record/drive_api_types.h"
#include "record/drive_info.h"

// Collects the drive's debug data at eLevel into a fresh folder named after
// its serial number, packs it into the tar archive strFilePath (a writable
// buffer of 1024 bytes; ".tar" may be appended) and removes the folder. When
// the archive fails, strFilePath receives the folder's name.
QPX_STATUS GetDebugData(PDRIVE_INFO pDrive, char* strFilePath, DEBUG_DATA_LEVEL eLevel, int nDTS);

// Creates the main folder and the sub-folders whose buffers are given
// (buffers of 1024 bytes); 0, 6 or 8.
QPX_STATUS SetupDebugDataDirectories(PDRIVE_INFO pDrive, const char* strFilePath, char* strMainDirName,
                                     char* strOSDirName, char* strCtrlDirName, int* pnIsAbsolutePath);

// Writes <strMainDir>/timestamp_info.txt: the OS, the driver version, the
// API version, the decoder version when bDecoderVersion, the UTC time and the
// package version, one "<name>: <value>" line each. False, with the ERROR
// logged under strLogName, when the file cannot be opened or written.
bool WriteTimestampFile(const char* strMainDir, const char* strOS, const char* strDriverVersion,
                        bool bDecoderVersion, const char* strLogName);

// The name of the archive made from strFileName: ".tar" appended unless
// the name holds ".tar" or ".TAR".
std::string ArchiveFileName(const char* strFileName);

// Packs strDirName into the archive ArchiveFileName(strFileName), written
// back into strFileName, with tar and removes the folder; 0, 6 (a zip name
// or one too long), 8 (removal failed) or 30 (tar failed, or something other
// than a regular file under the archive's name).
QPX_STATUS ZipAndRemoveDir(const char* strDirName, char* strFileName, int isAbsolutePath);
