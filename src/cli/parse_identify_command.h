// Parsed identify data of one drive (-C -i, with -a a namespace, with -Z the
// zoned-namespace variants), and the parsers of identify and inquiry files
// saved in a debug-data folder.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"
#include "record/drive_model.h"

// The -C -i handler: the identify data of the -n drive parsed, into the -s
// file when one was given (the console then shows the status block only).
QPX_STATUS DisplayParseIDDOption(PCOMMONVARIABLES pRecord);

// Zoned-namespace identify data (4,096 bytes each) as text or as JSON text;
// both answer 0.
QPX_STATUS ParseZNSIdentifyNSData(FILE* stream, const unsigned char* data, bool bJson);
QPX_STATUS ParseZNSIdentifyCntrlData(FILE* stream, const unsigned char* data, bool bJson);

// The files of the controller folder of a debug-data folder, parsed: the
// controller or ATA identify data, every namespace's identify data, the
// inquiry data. 0, or 1 when a file is missing, too short or not printed.
int ParseIdentify(const char* strFolder, FILE* stream, DRIVE_TYPE eType, DRIVE_MODEL eModel);
int ParseIdentifyNameSpaceNVME(const char* strFolder, FILE* stream);
int ParseInquiryData(const char* strFolder, FILE* stream);
