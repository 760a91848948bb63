// Whole-file reading and writing, image sizes, removal of unpacked trees and
// the safe opening of output files.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

#include "base/status.h"

// Largest file ReadBinaryFile and GetImageSize accept (1 GiB): sizes read
// from a file are bounded before they drive an allocation.
constexpr long QPX_MAX_BINARY_FILE_SIZE = 1L << 30;

// Reads the file "<dataDirPath>/<binPath>" (binPath alone when dataDirPath is
// null) into a new buffer that the caller releases with free(); stores its
// length in *bufferSize. Tries to open it retryCount times, sleeping 1 s
// after each failed try when retryCount is at least 2. Null when retryCount
// is below 1, the file never opens, is empty, is not a regular file or is
// larger than QPX_MAX_BINARY_FILE_SIZE; null after printing
// "\nFailed to allocate %ld bytes!" or "\nFailed to read %ld bytes from %s".
unsigned char* ReadBinaryFile(const char* dataDirPath, const char* binPath, long* bufferSize,
                              int retryCount);

// Writes nBufferSize bytes to strOutFile in one block, appending (file
// created when missing) or replacing. The file is opened with
// OpenOutputFile. Answers 0, or 8 (QPX_STATUS_INSUFFICIENT_RESOURCES) after
// logging "Unable to create file %s" or "Unable to write into file %s" (also
// for a write of 0 bytes or a null buffer).
QPX_STATUS WriteBinaryFile(const char* strOutFile, const unsigned char* pBuffer, int nBufferSize,
                           bool bAppendMode);

// The size of an image file in *pnImageSize and 0; 15
// (QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE) after logging
// "Invalid file %s does not exist!\n" for a missing file, and 15 for one
// that is not a regular file or larger than QPX_MAX_BINARY_FILE_SIZE.
QPX_STATUS GetImageSize(const char* strImageFilePath, unsigned int* pnImageSize);

// Removes the directory strDestination and everything below it with library
// calls (no shell, links are removed, never followed). Answers 1 when the
// tree was removed (or was already gone), 0 otherwise.
int RemoveExtractedDirectory(const char* strDestination);

// Opens a regular file for reading: a FIFO or device is refused without
// blocking. The descriptor, or -1 with errno set.
int OpenRegularForRead(const char* strPath);

// Every file the program writes is opened through OpenOutputFd or
// OpenOutputFile, or (an archive another program makes) checked with
// CheckOutputPath before it is renamed into place.

// Whether strPath may be taken as an output file without following a link:
// 0 when nothing is there or it is a regular file; ELOOP for a symbolic
// link, EINVAL for anything else (directory, FIFO, device, socket).
int CheckOutputPath(const char* strPath);

// Opens an output file for writing (emptied, or with bAppend appended to),
// creating it with nMode (0644 unless given) when missing. The last path component is never
// followed when it is a link (O_NOFOLLOW), and only a regular file is
// accepted (a device, FIFO or directory is refused without blocking). The
// descriptor, or -1 with errno set.
int OpenOutputFd(const char* strPath, bool bAppend, mode_t nMode = 0644);

// OpenOutputFd as a stream ("wb" or, with bAppend, "ab"). Null with errno
// set on failure.
FILE* OpenOutputFile(const char* strPath, bool bAppend);

// "Unable to open file <path>: <reason>\n" for the errno that
// CheckOutputPath, OpenOutputFd or OpenOutputFile left, the reason naming a
// refused link or non-regular file plainly.
std::string OutputFileFailure(const char* strPath, int nErrno);
