// Model detection and identity of SATA and SAS drives: the model from the
// IDENTIFY DEVICE data (or, for two families whose variants share identify
// data, from the SMART data), and the identity fields of a drive record from
// the identify data or the SCSI INQUIRY data.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Identify words read for the identity of a SATA drive (ATA strings hold two
// characters per word, the first in the high byte).
#define IDD_SERIAL_NUMBER_WORD 10
#define IDD_SERIAL_NUMBER_CHARS 20
#define IDD_FIRMWARE_REV_WORD 23
#define IDD_FIRMWARE_REV_CHARS 8
#define IDD_MODEL_NUMBER_WORD 27
#define IDD_MODEL_NUMBER_CHARS 40
#define IDD_PART_NUMBER_WORD 147
#define IDD_PART_NUMBER_CHARS 14

// Copies nChars characters of the ATA string at word nWord of the 256
// identify words into strOut (at least nChars + 1 bytes), byte-swapped and
// terminated; nothing is trimmed.
void CopyIdentifyString(const unsigned short* pIdentifyData, int nWord, int nChars, char* strOut);

// The model of a SATA drive from its 256 identify words: 0 for a drive of
// another maker, 1 for one of the maker's drives whose model is not known.
// Pure: reads only the data.
DRIVE_MODEL GetDriveModel(const unsigned short* identifyData);

// Reads IDENTIFY DEVICE into the record's usIdentifyData (left as it was
// when the read fails; the failure is logged under strFunction). Returns 0
// or the status of the read.
QPX_STATUS ReadIdentifyIntoRecord(const char* strFunction, PDRIVE_INFO pDrive);

// Fills the identity of a record from its usIdentifyData (which the caller
// has read): logical sector size, capacity, SMART state, serial number,
// firmware revision and model number; for SATA drives also the link speeds,
// the TCG state and, after a SANITIZE STATUS probe, the sanitize support.
// A SATA drive behind a JX or unknown RAID controller is left untouched.
// Returns 0, the AHCI query's status or the sanitize probe's status.
QPX_STATUS GetDriveInfoFromIdentify(PDRIVE_INFO pDrive);

// Fills serial number, model number, firmware revision and (for some models)
// the TCG state of a SAS record from its INQUIRY data; eModel must already
// be set. Returns 0 or the status of the first read that failed.
QPX_STATUS GetDriveInfoFromInquiry(PDRIVE_INFO pDrive);

// Reads the revision the drive runs into the record's firmware revision, as
// the identity fill stores it: SATA IDENTIFY DEVICE words 23-26, SAS standard
// INQUIRY bytes 32-35 (the portable drive's bridge details). Nothing else of
// the record changes. Returns 0, the status of the read, or 18 for an NVMe
// drive.
QPX_STATUS RefreshFirmwareRevision(PDRIVE_INFO pDrive);

// The model that the SMART data selects within the families JV620 and RK590
// (their variants share identify data); any other model, and SMART data that
// names no variant, gives eModel back. pSmartData holds the 512 bytes of
// SMART READ DATA.
DRIVE_MODEL GetModelFromSmartData(DRIVE_MODEL eModel, const unsigned char* pSmartData);

// Refines eModel of a JV620 or RK590 drive from its SMART data; other models
// return 0 at once. Returns 0 or the status of the SMART read.
QPX_STATUS GetActualSMIDriveModel(PDRIVE_INFO pDrive);

// Major (characters 1-2) and minor (characters 4-5) number of a firmware
// revision, each read as a decimal number. 6 for a null argument or a
// revision shorter than 6 characters (nothing is written), else 0.
QPX_STATUS GetFirmwareMajorMinorVersion(const char* strRevision, int* pnMajor, int* pnMinor);
