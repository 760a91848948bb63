// Archives given where a package folder is expected (a debug-data package to
// check, a firmware package to update from): recognised by name, unpacked
// with the host's tar or unzip into a new private folder, and the folder that
// the archive's contents live in found from the archive's first member.
//
// Every member is listed and checked before anything is extracted: an
// absolute name, a ".." component or a link member refuses the whole
// archive, so that nothing can be written outside the destination folder.
// An archive of more than 10,000 members, or whose members add up to more
// than 4 GiB, is refused with a message on the console.
#pragma once

#include <cstddef>
#include <string>

#include "base/status.h"

typedef enum _ZIP_PARSE_TYPE {
  DEBUG_ZIP_FILE = 0,  // a debug-data package
  FWBIN_ZIP_FILE = 1,  // a firmware package
  VS_PARSER_FILE = 2,  // no caller requests it; handled as a firmware package
} ZIP_PARSE_TYPE;

// True when the name contains ".zip", ".ZIP", ".tar" or ".TAR" anywhere.
bool IsZipPackage(const char* strName);

// Unpacks strZipFile (a tar archive when its name contains ".tar" or ".TAR",
// else a zip archive) into the folder strDestination, which is created with
// mode 0700 when missing. The members are listed first; an empty listing,
// an absolute name, a ".." component, a member that is not a plain file or a
// folder (links above all; a zip member whose mode carries no file type is a
// plain file), a member without a size in the listing, more members or
// bytes than the limits above, a listing or an extraction that fails: false,
// with the reason logged. On success *pstrFirstEntry (may be null) holds the
// name of the archive's first member.
bool UnZipFolder(const char* strZipFile, const char* strDestination, std::string* pstrFirstEntry);

// Unpacks the archive named in strDataDirPath into strDestination, a folder
// this run creates (mode 0700; one that exists already is refused). For
// DEBUG_ZIP_FILE strDataDirPath (nDataDirPathSize bytes) then receives the
// folder the contents live in: "<destination>/" when the first member is a
// ".bin" file at the top, else "<destination>/<top folder>/". 0 on success,
// 24 (QPX_STATUS_COMMAND_FAILED) after the failure has been printed.
QPX_STATUS UnzipAndGetDirectoryPath(char* strDataDirPath, size_t nDataDirPathSize, const char* strDestination,
                                    ZIP_PARSE_TYPE eParseType);

// True when the folder holds at least one entry besides "." and "..". A
// folder that cannot be read is logged and answers false. nFlag is not used.
bool IsValidDebugDirectory(const char* strDir, int nFlag);
