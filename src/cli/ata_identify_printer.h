// The ATA identify and SCSI inquiry printer: ATA IDENTIFY DEVICE data (256
// words) or SCSI standard INQUIRY data printed field by field from an
// identify-field table, as text or as one JSON document.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "catalogue/identify_fields.h"

// Prints data (kinds 0-2: 512 bytes read as little-endian words; kind 3,
// SAS_INQ_DATA: 36 bytes) as text to stream, or with bJson as one JSON
// document through the console JSON printer (nothing goes to stream then).
// 0 after the last row; 8 (QPX_STATUS_INSUFFICIENT_RESOURCES) when a JSON
// object cannot be made or printed. A kind outside 0-3 prints nothing and
// answers 6 (QPX_STATUS_INVALID_PARAMETER).
QPX_STATUS ParseId(const unsigned char* data, FILE* stream, int kind, bool bJson);

// How a table's data is laid out: 16-bit words or bytes, how many bytes
// there are (units beyond read as 0), and whether bit rows read their whole
// field (the NVMe feature words) or only the unit at its start.
typedef struct _IDD_LAYOUT {
  bool bWords;
  int nDataBytes;
  bool bFieldBits;
} IDD_LAYOUT;

// The walk of ParseId over any table. A "RepeatStart" block is walked its
// count of times (once for a count below 1), every start moved by the
// element size on each pass.
QPX_STATUS ParseIdTable(const idAttr* rows, int nRows, const IDD_LAYOUT& layout, const unsigned char* data,
                        FILE* stream, bool bJson);
