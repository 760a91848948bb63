// The NVMe identify printer: Identify Controller and Identify Namespace data
// as one line per field ("<name>\t: <value>"), with the power-state
// descriptors and the LBA formats summarised, as text or as one JSON
// document; and the text printer of the NVMe feature tables.
#pragma once

#include <cstdio>

#include "base/status.h"

// The namespace number the namespace heading shows (initially 1); -C -a sets it.
extern int nNsid;

// Prints 4,096 bytes of identify data of kind NVME_IDD, NVME_NAMESPACE_IDD,
// NVME3_IDD or NVME3_NAMESPACE_IDD; kinds 4 and 5 move to 19 and 20 when the
// version (bytes 80-83) is 1.3 or later, 2.x included. Text goes to stream;
// with bJson the fields form one JSON document printed through the console
// JSON printer, while the namespace heading, the LBA-format lines and the
// fields shown only as text still go to stream. 0 after the printout; 8
// (QPX_STATUS_INSUFFICIENT_RESOURCES) when a JSON object cannot be made or
// printed; 6 for another kind.
QPX_STATUS NvmeParseId(const unsigned char* data, FILE* stream, int kind, bool bJson);

// Prints the feature data of kind (6-18, 21-24) in the byte layout of the
// inquiry printer, the bits of each row read from its whole field, and ends
// with a line break.
void NvmeArbitrationParse(const unsigned char* data, FILE* stream, int kind);
