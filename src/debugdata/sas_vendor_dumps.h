// The vendor dumps of the maker's W7xxDC SAS drives: the SMART dump (.SM2)
// and the UDS dump (.UDS), named after the drive's serial number and the
// local time at which each dump began.
#pragma once

#include <ctime>
#include <string>

#include "base/status.h"
#include "record/drive_info.h"

// Bytes of the SMART dump: 563 chunks of 4096.
constexpr unsigned SAS_SM2_DUMP_SIZE = 0x233000;
constexpr unsigned SAS_DUMP_CHUNK_SIZE = 4096;
// Offset field of the first UDS chunk, its step, and the largest value the
// 24-bit field holds.
constexpr unsigned SAS_UDS_FIRST_OFFSET = 0xFE;
constexpr unsigned SAS_UDS_OFFSET_STEP = 0x800;
constexpr unsigned SAS_UDS_LAST_OFFSET = 0xFFFFFF;

// "<serial>_<strKind>_<yyyy-mm-dd>__<hh_mm_ss>.<strExtension>": the serial
// of the unit serial number page (the drive record's when the page cannot be
// read), at most 20 characters, made safe for a file name.
std::string SasDumpFileName(PDRIVE_INFO pDrive, const char* strKind, const char* strExtension,
                            const struct tm& tmLocal);

// Reads the whole SMART dump, then writes it to strOutputDir in one piece:
// 0; the failed command's status (no file); 16 when the buffer cannot be
// allocated; 7 when the file cannot be created or written.
QPX_STATUS GetSM2LogData(PDRIVE_INFO pDrive, const char* strOutputDir);

// Streams UDS chunks into a file in strOutputDir until the drive fails a
// command or answers with fixed sense data, or the offset field would pass
// 24 bits: 0 (chunks written so far are kept); 7 when the file cannot be
// created or written.
QPX_STATUS GetUDSLogData(PDRIVE_INFO pDrive, const char* strOutputDir);
