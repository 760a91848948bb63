/*
 * Defines the run's shared state with its start values: no drive table, no selected drive, empty
 * names and all flags false.
 */
#include "cli/run_globals.h"

struct _ALL_DRIVE_INFO* gpAllQuveraDrives = nullptr;
struct _DRIVE_INFO* gpQuveraDrive = nullptr;
char gcDriveName[DRIVE_NAME_TEXT_SIZE] = {};
bool gbIsH8XXDrive = false;
bool gbIsSASDrive = false;
bool gbIsNVMEDrive = false;
bool gbIsPcieNVMe = false;
bool gbIsListError = false;
bool gbIsFileSet = false;
char gstrFileName[OUTPUT_FILE_NAME_SIZE] = {};
