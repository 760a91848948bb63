// The one entry through which a drive's identify data are printed parsed:
// the table chosen by the drive's type, model and identify version, the ATA
// output framed by section banners and followed by a word dump; with the
// banner and byte-dump printers of the saved-folder parsers.
#pragma once

#include <cstdio>

#include "base/status.h"
#include "record/drive_info.h"
#include "record/drive_model.h"

// The IDD_TYPE that prints data of a drive: NVMe controller or (bNamespace)
// namespace data by model, ATA data by model and word 81.
int ChooseIdentifyTable(DRIVE_TYPE eType, DRIVE_MODEL eModel, bool bNamespace, const unsigned char* data);

// Prints identify data (4,096 bytes for NVMe, 512 for ATA; nSize is read for
// the ATA word dump only) of a drive of eType and eModel; answers the
// printer's status.
QPX_STATUS ParseDumpIdentify(FILE* stream, const unsigned char* data, int nSize, DRIVE_TYPE eType, bool bNamespace,
                             bool bJson, DRIVE_MODEL eModel);

// The banners around a section; nothing without a stream.
void printSectionHeader(const char* strTitle, FILE* stream);
void printSectionFooter(const char* strTitle, FILE* stream);

// "\nBinary Dump of <title>\n", 29 asterisks, then the bytes as "%02X ", 16 a
// line, each line headed by "\n%04Xh :" with its offset, and a line break.
void ParseBinaryDumpByBytes(const unsigned char* bytes, FILE* stream, int nSize, const char* strTitle);

// The namespace count ("nn", byte 516) of the controller identify data saved
// under strFolder; -1 after printing why the file could not be read.
int GetNSCountFromIDDFileNVME(const char* strFolder);
