/*
 * Shows one help text, chosen in one of two ways. With a drive name set, the type of the run's
 * drive decides and the choice is normally written to eHelpSubFlag; without one, the flag is only
 * read, so it has to be set beforehand.
 */
#include "cli/help_command.h"

#include "cli/run_globals.h"
#include "cli/usage_texts.h"
#include "record/drive_info.h"

namespace {

// The help text of the run's drive; eHelpSubFlag records the choice.
void DisplayDriveTypeHelp(PCOMMONVARIABLES pRecord, const DRIVE_INFO* pDrive) {
  const DRIVE_TYPE eType = pDrive != nullptr ? pDrive->eDriveType : static_cast<DRIVE_TYPE>(0);
  switch (eType) {
    case SAS:
      pRecord->eHelpSubFlag = SSD_SAS_DRIVE_FLAG;
      DisplaySASDriveUsage();
      return;
    case NVME:
      pRecord->eHelpSubFlag = SSD_PARVANE_TWO_FLAG;
      DisplayNVMEUsage();
      return;
    case SATA:
      // A SATA drive of an unsupported model gets the hard-drive text, and eHelpSubFlag keeps its
      // earlier value.
      if (pDrive->eModel != UNSUPPORTED_MODEL) {
        pRecord->eHelpSubFlag = SSD_SATA_FLAG;
        DisplayClientDriveUsage();
      } else {
        DisplayHardDriveUsage();
      }
      return;
    default:
      pRecord->eHelpSubFlag = SSD_NO_HELP_SUBFLAG;
      DisplayHelpOptionUsage();
      return;
  }
}

}  // namespace

void DisplayHelpOption(PCOMMONVARIABLES pRecord) {
  if (pRecord->bIsDriveNameSet) {
    DisplayDriveTypeHelp(pRecord, gpQuveraDrive);
    return;
  }
  // A flag with no text of its own falls back to the usage of -h.
  switch (pRecord->eHelpSubFlag) {
    case SSD_SATA_FLAG: DisplayClientDriveUsage(); return;
    case SSD_PARVANE_TWO_FLAG: DisplayNVMEUsage(); return;
    case SSD_SAS_DRIVE_FLAG: DisplaySASDriveUsage(); return;
    default: DisplayHelpOptionUsage(); return;
  }
}
