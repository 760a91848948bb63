// Process-wide state of the run, owned by the command-line frame.
//
// The frame sets these while it decodes the options and builds the drive
// table; from the dispatch on they are only read. The table and the drive
// pointer stay valid until the end of the run frees the table.
#pragma once

struct _ALL_DRIVE_INFO;
struct _DRIVE_INFO;

constexpr int DRIVE_NAME_TEXT_SIZE = 1024;   // -n name and its terminator
constexpr int OUTPUT_FILE_NAME_SIZE = 128;   // -s name and its terminator

// The run's drive table; null when the command needs none.
extern struct _ALL_DRIVE_INFO* gpAllQuveraDrives;
// The -n drive, else the first row of the table; null without a table.
extern struct _DRIVE_INFO* gpQuveraDrive;
// The -n device name after lower-casing; non-empty means a one-drive run.
extern char gcDriveName[DRIVE_NAME_TEXT_SIZE];
// Drive types present in the table.
extern bool gbIsH8XXDrive;   // at least one SATA drive
extern bool gbIsSASDrive;    // at least one SAS drive
extern bool gbIsNVMEDrive;   // at least one NVMe drive
extern bool gbIsPcieNVMe;    // at least one NVMe drive not behind a USB bridge
// A driver failure of an NVMe drive was written into the JSON failure text.
extern bool gbIsListError;
// -s was given, and its file name.
extern bool gbIsFileSet;
extern char gstrFileName[OUTPUT_FILE_NAME_SIZE];
