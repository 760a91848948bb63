// The firmware-package updater's request record: one update request, owned by
// the package-update command for its run and passed to every operation of the
// updater, whose message printer also reads it (front end, suppress flag,
// collected error text, output file).
#pragma once

#include <cstdint>
#include <cstdio>

// The front end that runs the updater; it selects how messages are reported.
typedef enum _KVRMODULE {
  KVR_JNI = 0,
  KVR_CLI = 1,
  KVR_API = 2,
} KVRMODULE;

// Capacities a version-1 package catalogue may list.
constexpr int UPDATER_MAX_CAPACITIES = 32;

typedef struct _COMMONINFO {
  KVRMODULE eModule;
  int32_t nNumDrives;              // rows of the run's drive table
  bool bIsDriveNameSet;            // one drive was named with -n
  char strFwdir[260];              // package folder (the extracted one for an archive)
  bool bIsDowngradeSet;
  char strDowngradeVersion[50];    // revision to downgrade to
  char strModel[50];               // target model (-m, or the model of the -n drive)
  bool bIsForceSet;                // update without the revision comparison
  bool bIsSuppressSet;             // console output suppressed
  bool bSkipPrompt;
  char strErrorMsg[1024];          // error texts collected for the JNI front end, "<br>" apart
  FILE* fpLog;                     // output file that receives a copy of every shown message
  void* (*FpThread)(void*);        // progress-dots thread routine
  bool bFormatUnit;                // SCSI format unit after a SAS update
  bool bIsZipFileSet;              // the package was given as an archive
  int32_t nFWSlot;                 // NVMe firmware slot of the download
  char ucCommitAction;             // NVMe firmware commit action
  bool bIsFirmwareSlotSet;
  bool bIsVerbositySet;
  bool bIsVerboseSet;
  bool bFirmwareTypeSet;           // the version-1 catalogue named a firmware type
  bool bVersionTwoSet;             // the package is a version-2 package
  uint32_t nCapacityList[UPDATER_MAX_CAPACITIES];  // version-1 capacities in GB, in file order
  char strFirmwareType[4];         // version-1 firmware type, up to 3 characters
  int32_t nCapacityCount;          // version-1 capacity counter
  char strFormFactor[4];           // version-1 form factor, "M.2" or "U.2"
  bool bIsJSONConsoleSet;          // JSON result on the console
} COMMONINFO, *PCOMMONINFO;
