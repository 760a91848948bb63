/*
 * Gives a run's option record its start values; the memset is valid because the record holds only
 * plain data.
 */
#include "cli/run_options.h"

#include <cstring>

void InitializeGlobalVariables(PCOMMONVARIABLES pRecord) {
  memset(pRecord, 0, sizeof(*pRecord));
  pRecord->eListDriveType = static_cast<DRIVE_TYPE>(0);
  // SUPPORTED_ENABLED is 1, so the memset alone would leave SUPPORTED_DISABLED here.
  pRecord->eToggleSettingState = SUPPORTED_ENABLED;
}
