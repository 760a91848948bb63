// The dataset-management configuration file: one range a line,
// "<starting LBA>:<number of blocks>", both hexadecimal with "0x"; lines
// holding "#" and lines without ":" are skipped.
#pragma once

#include "base/status.h"

#define DATASET_RANGE_SIZE 16
#define DATASET_MAX_RANGES 256
#define DATASET_BUFFER_SIZE (DATASET_RANGE_SIZE * DATASET_MAX_RANGES)

// Fills pBuffer (DATASET_BUFFER_SIZE bytes) with one 16-byte NVMe range a
// line (context attributes 0, length, starting LBA; little-endian) and
// stores the range and byte counts. A start of at most 18 characters and a
// length of at most 10, each one word beginning with "0x" or "0X" that
// converts. 8 when the file cannot be opened; 91 for a malformed range line,
// a 257th range, or a file without ranges.
QPX_STATUS ProcessDataSetConfigFile(const char* strConfigFile, unsigned int* puiLBARanges,
                                    unsigned int* puiBufferSize, unsigned char* pBuffer);

// True when the text begins with "0x" or "0X".
bool IsHexInput(const char* pArgument);
