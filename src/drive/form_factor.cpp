/*
 * Writes a drive's form factor as text, in a detailed or a short wording. Both entry points run
 * the same routine and differ only in the style record they pass. The routine stores the style's
 * fallback text first, then looks for a form-factor code in the part number: SATA drives supply it
 * from their identify data, SAS and NVMe drives from the model number in the record. A code is
 * translated through the table of the chosen wording; without a code the drive type and model
 * decide. When neither yields a text, the fallback stays and the call still succeeds.
 */
#include "drive/form_factor.h"

#include <cstdio>
#include <cstring>

#include "config/qpx_config.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/part_number_text.h"

namespace {

using namespace qpxconfig;

// Pairs one code with its wording. The texts are string literals, so a pointer handed out by a
// lookup stays valid and is not freed.
struct FormFactorRow {
  const char* strCode;
  const char* strText;
};

// The detailed table, in the order its codes are configured.
const FormFactorRow kDetailedFormFactors[] = {
    {kFormFactorCode2_5Inch9_5mm, "2.5-Inch-9.5mm"},
    {kFormFactorCodeFHFLx8, "FHFLx8"},
    {kFormFactorCodeFHHLx8, "FHHLx8"},
    {kFormFactorCode2_5Inch7mm, "2.5-Inch-7mm"},
    {kFormFactorCode2_5Inch15mm, "2.5-Inch-15mm"},
    {kFormFactorCodeCustomAFF1, "Custom AFF1"},
    {kFormFactorCodeMSataWithPullTab, "mSATA-with-pull-tab"},
    {kFormFactorCodeBarePcb2_5Inch, "Bare-PCB-2.5-Inch 97.25mm x 66.65mm x 3.69mm"},
    {kFormFactorCodeHalfHeightHalfLengthX8, "Half Height, Half Length x8"},
    {kFormFactorCodeMSata, "mSATA"},
    {kFormFactorCodeSLiC, "SLiC"},
    {kFormFactorCodeM2_8022, "M.2-8022"},
    {kFormFactorCode2_5Inch5mm, "2.5-Inch-5mm"},
    {kFormFactorCodeHHHLx4, "HHHLx4"},
    {kFormFactorCodeM2_6022, "M.2-6022"},
    {kFormFactorCode2_5Inch7mmU3, "2.5-Inch-7mm U.3"},
    {kFormFactorCode2_5Inch15mmU3, "2.5-Inch-15mm U.3"},
    {kFormFactorCodeM2, "M.2"},
    {kFormFactorCodeHHHLCapacitorCard, "HHHL Capacitor Card"},
    {kFormFactorCodeSLiCCapacitorCard, "SLiC Capacitor Card"},
    {kFormFactorCode2_5Inch15mmMemoryDaughter, "2.5-Inch-15mm Memory Daughter"},
    {kFormFactorCodeHHHLMemoryDaughter, "HHHL Memory Daughter"},
    {kFormFactorCodeSLiCMemoryDaughter, "SLiC Memory Daughter"},
    {kFormFactorCode2_5Inch9_5mmB, "2.5-Inch-9.5mm"},
    {kFormFactorCode2_5Inch7mmB, "2.5-Inch-7mm"},
    {kFormFactorCodeBarePcb2_5InchB, "Bare-PCB-2.5-Inch 97.25mm x 66.65mm x 3.69mm"},
    {kFormFactorCodeM2B, "M.2"},
    {kFormFactorCode2_5in, "2.5in"},
    {kFormFactorCodeM2C, "M.2"},
    {kFormFactorCodeM2D, "M.2"},
    {kFormFactorCodeM2E, "M.2"},
};
// Adding or removing a row stops the build until this count is changed too. Several codes may
// share one text, as the five "M.2" rows do.
static_assert(sizeof(kDetailedFormFactors) / sizeof(kDetailedFormFactors[0]) == 31,
              "the detailed table has 31 rows");

// The short table: a subset of the detailed codes with the short texts.
const FormFactorRow kShortFormFactors[] = {
    {kFormFactorCode2_5Inch9_5mm, "2.5in"},
    {kFormFactorCode2_5Inch7mm, "2.5in"},
    {kFormFactorCode2_5Inch15mm, "2.5in"},
    {kFormFactorCodeHalfHeightHalfLengthX8, "HHHL"},
    {kFormFactorCodeM2_8022, "M.2"},
    {kFormFactorCode2_5Inch5mm, "2.5in"},
    {kFormFactorCodeHHHLx4, "HHHL"},
    {kFormFactorCodeM2_6022, "M.2"},
    {kFormFactorCode2_5Inch7mmU3, "2.5in"},
    {kFormFactorCode2_5Inch15mmU3, "2.5in"},
    {kFormFactorCodeM2, "M.2"},
    {kFormFactorCodeHHHLCapacitorCard, "HHHL"},
    {kFormFactorCode2_5Inch9_5mmB, "2.5in"},
    {kFormFactorCode2_5Inch7mmB, "2.5in"},
    {kFormFactorCodeM2B, "M.2"},
    {kFormFactorCode2_5in, "2.5in"},
    {kFormFactorCodeM2C, "M.2"},
    {kFormFactorCodeM2D, "M.2"},
    {kFormFactorCodeM2E, "M.2"},
};
// Twelve codes of the detailed table have no row here, FHFLx8 and mSATA among them; for those the
// short wording stays at "NA".
static_assert(sizeof(kShortFormFactors) / sizeof(kShortFormFactors[0]) == 19,
              "the short table has 19 rows");

// The text of the first row whose code equals strCode, else null.
template <size_t N>
const char* LookUpCode(const FormFactorRow (&rows)[N], const char* strCode) {
  // The comparison is exact and case-sensitive, and with a repeated code the earlier row would
  // win.
  for (const auto& row : rows) {
    if (strcmp(row.strCode, strCode) == 0) return row.strText;
  }
  return nullptr;
}

const char kPortableSsd[] = "Portable SSD";
const char kM2[] = "M.2";
const char k2_5in[] = "2.5in";

// How the two wordings differ.
struct FormFactorStyle {
  // Selects the table that codes are looked up in.
  bool bShort;
  // Stays in the caller's buffer when neither a code nor the model gives a text.
  const char* strInitial;
  bool bY6IsM2;           // the short wording counts the Y6 among the M.2 drives
  bool bS6V80Is8022;      // the short wording names the S6V80's M.2 code "M.2-8022"
};

const FormFactorStyle kDetailedStyle = {false, "Unknown Form Factor", false, false};
const FormFactorStyle kShortStyle = {true, "NA", true, true};

// Every text of the tables fits FORM_FACTOR_TEXT_SIZE.
void SetText(char* strFormfactor, const char* strText) { snprintf(strFormfactor, FORM_FACTOR_TEXT_SIZE, "%s", strText); }

// The form-factor code of a text holding a part number; false without one.
bool FindFormFactorCode(const char* strText, char* strCode) {
  // The search result is the base for the field offset, so the part number need not stand at the
  // start of the text.
  const char* pStart = FindPartNumber(strText);
  // Cleared before the test, so a false return leaves an empty code, not an old one.
  strCode[0] = '\0';
  if (!pStart) return false;
  // One less than MPN_CODE_SIZE leaves room for the terminator; strCode must have MPN_CODE_SIZE
  // bytes.
  CopyPartNumberField(pStart, MPN_FORM_FACTOR_OFFSET, MPN_CODE_SIZE - 1, strCode);
  return true;
}

// The form-factor code of a SATA drive: from the part number words of its
// identify data, else from the identify model number.
bool FindSataFormFactorCode(const DRIVE_INFO* pDrive, char* strCode) {
  unsigned short aIdentify[256];
  // Copies 256 words, 512 bytes, so the record's identify field must be at least that long.
  memcpy(aIdentify, pDrive->SataDriveInfo.usIdentifyData, sizeof(aIdentify));
  char strPartNumber[IDD_PART_NUMBER_CHARS + 1];
  CopyIdentifyString(aIdentify, IDD_PART_NUMBER_WORD, IDD_PART_NUMBER_CHARS, strPartNumber);
  // The part number words count only when a part number begins them; otherwise the model number is
  // searched.
  if (BeginsWithPartNumber(strPartNumber)) {
    CopyPartNumberField(strPartNumber, MPN_FORM_FACTOR_OFFSET, MPN_CODE_SIZE - 1, strCode);
    return true;
  }
  char strModelNumber[IDD_MODEL_NUMBER_CHARS + 1];
  CopyIdentifyString(aIdentify, IDD_MODEL_NUMBER_WORD, IDD_MODEL_NUMBER_CHARS, strModelNumber);
  return FindFormFactorCode(strModelNumber, strCode);
}

bool IsNvmeM2Model(DRIVE_MODEL eModel, const FormFactorStyle& style) {
  switch (eModel) {
    case Y3:
    case Y3W2:
    case P1X90:
    case P1U70IT:
    case P3H10:
    case P3H30:
    case P1W30:
      return true;
    // Without a part number a Y6 is "M.2" in the short wording but "HHHL" in the detailed one.
    case Y6:
      return style.bY6IsM2;
    default:
      return false;
  }
}

// The text of a drive without a part number, or null to keep the current one.
const char* GetTextWithoutCode(const DRIVE_INFO* pDrive, const FormFactorStyle& style) {
  DRIVE_MODEL eModel = pDrive->eModel;
  // SAS drives get this text in both wordings; the style affects only the NVMe branch.
  if (pDrive->eDriveType == SAS) return "2.5-Inch-7mm";
  if (pDrive->eDriveType == NVME) {
    if (eModel == R7) return kPortableSsd;
    return IsNvmeM2Model(eModel, style) ? kM2 : "HHHL";
  }
  switch (eModel) {
    case DASK1:
      return kPortableSsd;
    case JV620:
    case JV621:
    case JV624:
      // The marker is the same for all three models: a model number containing "JV620SSD4" gives
      // "M.2", any other "2.5in".
      return strstr(pDrive->strModelNumber, "JV620SSD4") ? kM2 : k2_5in;
    case RK130:
    case RK280:
    case RK350:
      return k2_5in;
    case RK590:
    case RK591:
    case RK592:
    case RK593:
    case RK594:
      return strstr(pDrive->strModelNumber, "RK590SSD4") ? kM2 : k2_5in;
    default:
      // Null leaves the fallback in place, "Unknown Form Factor" or "NA".
      return nullptr;
  }
}

QPX_STATUS ParseFormfactorStyled(PDRIVE_INFO pDrive, char* strFormfactor,
                                 const FormFactorStyle& style) {
  if (!pDrive || !strFormfactor) return QPX_STATUS_INVALID_PARAMETER;
  // Stored before any lookup, so each later return leaves a terminated text in the buffer.
  SetText(strFormfactor, style.strInitial);
  // Other drive types keep the fallback and still report success.
  if (pDrive->eDriveType != SATA && pDrive->eDriveType != SAS && pDrive->eDriveType != NVME) {
    return QPX_STATUS_SUCCESS;
  }
  char strCode[MPN_CODE_SIZE] = {};
  bool bFound = pDrive->eDriveType == SATA ? FindSataFormFactorCode(pDrive, strCode)
                                           : FindFormFactorCode(pDrive->strModelNumber, strCode);
  if (!bFound) {
    const char* strText = GetTextWithoutCode(pDrive, style);
    if (strText) SetText(strFormfactor, strText);
    return QPX_STATUS_SUCCESS;
  }
  // Has to come before the table lookup, which would give "M.2" for this code in the short
  // wording. The comparison covers whatever enum values lie from S6V80MAX to S6V80BOOT, so a model
  // inserted between them is included.
  if (style.bS6V80Is8022 && pDrive->eModel >= S6V80MAX && pDrive->eModel <= S6V80BOOT &&
      strcmp(strCode, qpxconfig::kFormFactorCodeM2_8022) == 0) {
    SetText(strFormfactor, "M.2-8022");
    return QPX_STATUS_SUCCESS;
  }
  const char* strText = GetFormFactorText(strCode, style.bShort);
  // A code missing from the table does not fall back to the model rules; the initial text remains.
  if (strText) SetText(strFormfactor, strText);
  return QPX_STATUS_SUCCESS;
}

}  // namespace

const char* GetFormFactorText(const char* strCode, bool bShort) {
  // An empty code counts as no code and gives null, as an unlisted one does.
  if (!strCode || strCode[0] == '\0') return nullptr;
  return bShort ? LookUpCode(kShortFormFactors, strCode) : LookUpCode(kDetailedFormFactors, strCode);
}

QPX_STATUS ParseFormfactor(PDRIVE_INFO pDrive, char* strFormfactor) {
  return ParseFormfactorStyled(pDrive, strFormfactor, kDetailedStyle);
}

QPX_STATUS ParseFormfactorVDB(PDRIVE_INFO pDrive, char* strFormfactor) {
  return ParseFormfactorStyled(pDrive, strFormfactor, kShortStyle);
}
