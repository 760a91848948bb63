// The form factor of a drive by the form-factor code of its part number
// (characters 5 and 6), or by its model where it carries no part number.
// Two wordings: the detailed one of the drive listing and a short one.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"

// Room for the longest form-factor text and its terminator.
#define FORM_FACTOR_TEXT_SIZE 64

// Writes the detailed form-factor text ("Unknown Form Factor" when nothing
// names one) into strFormfactor (FORM_FACTOR_TEXT_SIZE bytes). Returns 0, or
// 6 for a null argument.
QPX_STATUS ParseFormfactor(PDRIVE_INFO pDrive, char* strFormfactor);

// The same with the short texts ("NA" when nothing names one).
QPX_STATUS ParseFormfactorVDB(PDRIVE_INFO pDrive, char* strFormfactor);

// The text of a form-factor code in the detailed or the short table; null
// for an empty code or one no row holds.
const char* GetFormFactorText(const char* strCode, bool bShort);
