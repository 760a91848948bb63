/*
 * Turns a drive status into its report text by searching the caller's rows, then the shared ones,
 * and finally falling back to a text with the number.
 */
#include "debugdata/drive_status_texts.h"

#include <cstdio>

namespace {

// The null text ends the list; the status beside it is only a filler.
const DRIVE_STATUS_TEXT kSharedTexts[] = {
    {DRIVE_STATUS_IN_GOOD_HEALTH, "Drive in good health"},
    {DRIVE_STATUS_NEAR_TBW, "Drive near TBW"},
    {DRIVE_STATUS_HAS_MET_TBW, "Drive at TBW"},
    {DRIVE_STATUS_NEARING_WRITE_PROTECT, "Drive near write protect"},
    {DRIVE_STATUS_IN_WRITE_PROTECT, "Drive in write protect"},
    {DRIVE_STATUS_IS_BUSY, "Drive is busy"},
    {DRIVE_STATUS_IN_SECURITY_LOCK, "Drive in security locked state"},
    {DRIVE_STATUS_IN_THERMAL_SHUTDOWN, "Drive in thermal shutdown"},
    {DRIVE_STATUS_IN_GOOD_HEALTH, nullptr},
};

// A null list finds nothing, so an interface without rows of its own can pass null.
const char* Find(DRIVE_STATUS eStatus, const DRIVE_STATUS_TEXT* pRows) {
  for (; pRows && pRows->strText; ++pRows)
    if (pRows->eStatus == eStatus) return pRows->strText;
  return nullptr;
}

}  // namespace

const DRIVE_STATUS_TEXT kSataSasStatusTexts[] = {
    {DRIVE_STATUS_READ_ONLY_LOW_CAPACITANCE, "Drive is in write protect mode due to failed backup power"},
    {DRIVE_STATUS_IN_GOOD_HEALTH, nullptr},
};

std::string DriveStatusText(DRIVE_STATUS eStatus, const DRIVE_STATUS_TEXT* pOwnRows) {
  const char* strText = Find(eStatus, pOwnRows);
  if (!strText) strText = Find(eStatus, kSharedTexts);
  if (strText) return strText;
  // The longest result, with an 11-character number, takes 40 bytes including the terminator.
  char strUnknown[64];
  snprintf(strUnknown, sizeof strUnknown, "Unknown drive status value %d!", static_cast<int>(eStatus));
  return strUnknown;
}
