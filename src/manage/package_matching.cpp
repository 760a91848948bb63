/*
 * Decides whether a firmware package fits one drive, and reports the reason when it does not.
 * IsDriveMatch runs the tests in order: firmware type, product code of the stage folders, then
 * form factor and capacity through MatchSata or MatchNvme, leaving at the first mismatch.
 * IsModelMatch stands apart from that chain, and RunTable asks it before IsDriveMatch. The
 * functions keep no state between calls: the package's demands come from the request, the drive's
 * side from its record or an identify read. QPX_STATUS_INVALID_PARAMETER is the answer for a
 * package that was made for other drives.
 */
#include "manage/package_matching.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/model_catalogue.h"
#include "cmdset/ata_commands.h"
#include "config/qpx_config.h"
#include "drive/capacity_part_number.h"
#include "drive/firmware_type.h"
#include "manage/firmware_revision.h"
#include "manage/model_checks.h"
#include "manage/package_catalogue.h"
#include "manage/updater_report.h"

namespace {

// Fourteen characters fill seven 16-bit identify words, two characters to a word.
constexpr size_t kPartNumberLength = 14;
constexpr int kPartNumberWord = 147;
constexpr size_t kFormFactorPosition = 5;  // characters 6 and 7

// Variants are compared under their base model, so a JV624 drive is looked up by the name of
// JV620. The pre-check of the update command folds the same variants in the drive record itself.
DRIVE_MODEL FoldedModel(DRIVE_MODEL eModel) {
  if (eModel == JV621 || eModel == JV624) return JV620;
  if (IsModelInRanges(eModel, {RK591, {RK592, RK594}})) return RK590;
  return eModel;
}

struct ProductCodeRow {
  std::initializer_list<MODEL_SPAN> models;
  const char* strCode;
  // Unused places hold nullptr and are skipped. An alternative may stand anywhere in a stage name,
  // whereas strCode has to open it.
  const char* strAlternatives[2];
};

// S3W50 has a row of its own although it shares its code with RK710 and JV880, because its
// alternatives differ. The search takes the first row that fits, so a model should stand in one
// row.
const ProductCodeRow kProductCodes[] = {
    {{JV470, S3R60, S3R80}, qpxconfig::kStageCodeJV470Group, {nullptr, nullptr}},
    {{S6K20ECO, S6K20PRO, S6K20MAX}, qpxconfig::kStageCodeS6K20Group, {nullptr, nullptr}},
    {{S6N30ECO, S6N30PRO, S6N30MAX}, qpxconfig::kStageCodeS6N30Group, {nullptr, nullptr}},
    {{RK710, JV880}, qpxconfig::kStageCodeRK710Group, {qpxconfig::kStageAltCodeRK710, nullptr}},
    {{S3W50}, qpxconfig::kStageCodeRK710Group, {qpxconfig::kStageAltCodeS3W50First, qpxconfig::kStageAltCodeS3W50Second}},
    {{S6T50MAX, S6T50PRO, S6T50BOOT}, qpxconfig::kStageCodeS6T50Group, {nullptr, nullptr}},
};

// A null result means that the model has no product code rule, and IsProductCodeMatch then leaves
// its answer at true.
const ProductCodeRow* FindProductCodeRow(DRIVE_MODEL eModel) {
  for (const ProductCodeRow& row : kProductCodes)
    if (IsModelInRanges(eModel, row.models)) return &row;
  return nullptr;
}

// Two characters are compared because strCode runs on past the code to the end of the part number.
// nCount lets a caller use just the front of a table.
bool CodeIn(const char* strCode, const char* const* pCodes, size_t nCount) {
  for (size_t i = 0; i < nCount; ++i)
    if (strncmp(strCode, pCodes[i], 2) == 0) return true;
  return false;
}

bool PartNumberFromText(const char* strText, std::string* pPartNumber) {
  // The prefix may stand behind other text. The copy starts at the prefix, because the position of
  // the form-factor code is counted from there.
  const char* strStart = strstr(strText, "QVFD");
  if (strStart == nullptr) strStart = strstr(strText, "GUFD");
  if (strStart == nullptr) return false;
  *pPartNumber = strStart;
  return true;
}

// Hands back the status together with the report, so a caller can leave in one statement.
QPX_STATUS ReportFormFactorMismatch(PCOMMONINFO pInfo, const char* strDrive, const char* strPackage) {
  UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                "\nTarget form factor %s does not match form factor %s specified in firmware properties file %s.\n",
                strDrive, strPackage, pInfo->strFwdir);
  return QPX_STATUS_INVALID_PARAMETER;
}

QPX_STATUS ReportNoFormFactor(PCOMMONINFO pInfo, PDRIVE_INFO pDrive) {
  UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to get form factor from current device %s.\n",
                pDrive->strDriveId);
  return QPX_STATUS_INVALID_PARAMETER;
}

QPX_STATUS MatchCapacity(PDRIVE_INFO pDrive, PCOMMONINFO pInfo) {
  // The list has no valid zero entry, so a zero in first place means that the package gave no
  // capacity.
  if (pInfo->nCapacityList[0] == 0) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nMissing property capacity in firmware.properties file %s\n",
                  pInfo->strFwdir);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  int nCapacity = 0;
  // The lookup status is not tested here. It becomes the result when a listed capacity matches, so
  // a match alone does not make the call a success.
  const QPX_STATUS status = GetDriveCapacityUsingMPN(pDrive, &nCapacity);
  const DRIVE_MODEL eModel = pDrive->eModel;
  // Only listed values count: a capacity of 0 never matches.
  int nEntries = pInfo->nCapacityCount < UPDATER_MAX_CAPACITIES ? pInfo->nCapacityCount : UPDATER_MAX_CAPACITIES;
  // P4G10 drives are compared with the first listed capacity alone, whatever count the request
  // holds.
  if (IsModelInRanges(eModel, {P4G10ECO, P4G10MAX})) nEntries = 1;
  for (int i = 0; nCapacity > 0 && i < nEntries; ++i)
    if (pInfo->nCapacityList[i] == static_cast<uint32_t>(nCapacity)) return status;
  // For these models the text speaks of the capacity list; for the others it names the first
  // listed capacity.
  if (IsModelInRanges(eModel, {JV470, S3R60, S3R80, RK710, S3W50, JV880, P8S90PRO, P8S90MAX, P8S90ECO}))
    UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                  "\nSkipping drive %s: Target capacity %d does not match capacity list specified in firmware "
                  "properties file %s.\n",
                  pDrive->strDriveId, nCapacity, pInfo->strFwdir);
  else
    UpdaterReport(pInfo, LOG_DISPLAY, __func__,
                  "\nSkipping drive %s: Target capacity %d does not match capacity %d specified in firmware "
                  "properties file %s.\n",
                  pDrive->strDriveId, nCapacity, pInfo->nCapacityList[0], pInfo->strFwdir);
  return QPX_STATUS_INVALID_PARAMETER;
}

// A SATA model outside these ranges is accepted without a look at its capacity.
bool HasSataCapacityTest(DRIVE_MODEL eModel) {
  return IsModelInRanges(eModel, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}, {S6T50MAX, S6T50BOOT},
                                  {S6V80MAX, S6V80BOOT}});
}

QPX_STATUS MatchSata(PDRIVE_INFO pDrive, PCOMMONINFO pInfo) {
  // The form factor is tested only when the package names one, which also spares the identify read
  // otherwise.
  if (pInfo->strFormFactor[0] != '\0') {
    std::string strPartNumber;
    if (!GetFormFactorPartNumber(pDrive, &strPartNumber)) return ReportNoFormFactor(pInfo, pDrive);
    const char* strDriveForm = FormFactorOfPartNumber(strPartNumber, false);
    // The package text may name several form factors, so the drive's one is searched within it:
    // "M.2" is found in "U.2,M.2".
    if (strstr(pInfo->strFormFactor, strDriveForm) == nullptr)
      return ReportFormFactorMismatch(pInfo, strDriveForm, pInfo->strFormFactor);
  }
  return HasSataCapacityTest(pDrive->eModel) ? MatchCapacity(pDrive, pInfo) : QPX_STATUS_SUCCESS;
}

QPX_STATUS MatchNvme(PDRIVE_INFO pDrive, PCOMMONINFO pInfo) {
  const DRIVE_MODEL eModel = pDrive->eModel;
  // For P4G10 drives the form factor is compulsory on both sides: an unknown code on the drive and
  // a missing property in the package each end the match.
  const bool bP4G10 = IsModelInRanges(eModel, {P4G10ECO, P4G10MAX});
  if (bP4G10) {
    std::string strPartNumber;
    if (!GetFormFactorPartNumber(pDrive, &strPartNumber)) return ReportNoFormFactor(pInfo, pDrive);
    const char* strDriveForm = FormFactorOfPartNumber(strPartNumber, true);
    if (strDriveForm[0] == '\0') {
      UpdaterReport(pInfo, DEFAULT_ACT, __func__,
                    "\nFailed to determine form factor of current device %s, unknown form factor code %s\n",
                    pDrive->strDriveId, FormFactorCodeText(strPartNumber));
      return QPX_STATUS_INVALID_PARAMETER;
    }
    if (pInfo->strFormFactor[0] == '\0') {
      UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nMissing property form_factor in firmware.properties file %s\n",
                    pInfo->strFwdir);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    // Unlike the SATA test this one wants equal texts, so a property that names two form factors
    // does not match here.
    if (strcmp(strDriveForm, pInfo->strFormFactor) != 0)
      return ReportFormFactorMismatch(pInfo, strDriveForm, pInfo->strFormFactor);
  }
  // NVMe models outside these two groups have neither a form factor nor a capacity test and match
  // at this point.
  if (bP4G10 || IsModelInRanges(eModel, {P8S90PRO, P8S90MAX, P8S90ECO})) return MatchCapacity(pDrive, pInfo);
  return QPX_STATUS_SUCCESS;
}

}  // namespace

bool GetFormFactorPartNumber(PDRIVE_INFO pDrive, std::string* pPartNumber) {
  if (pDrive->eDriveType != SATA) return PartNumberFromText(pDrive->strModelNumber, pPartNumber);
  unsigned short usIdentify[256] = {};
  if (GetIdentifyDeviceData(pDrive, usIdentify) != 0) return false;
  char strText[kPartNumberLength + 1] = {};
  for (size_t i = 0; i < kPartNumberLength / 2; ++i) {
    // Identify strings carry the first character of each pair in the high byte: the word 0x5156
    // gives "Q" and then "V".
    strText[2 * i] = static_cast<char>(usIdentify[kPartNumberWord + i] >> 8);
    strText[2 * i + 1] = static_cast<char>(usIdentify[kPartNumberWord + i] & 0xFF);
  }
  if (strncmp(strText, "QVFD", 4) == 0 || strncmp(strText, "GUFD", 4) == 0) {
    *pPartNumber = strText;
    return true;
  }
  return PartNumberFromText(pDrive->strModelNumber, pPartNumber);
}

const char* FormFactorCodeText(const std::string& strPartNumber) {
  // The pointer leads into strPartNumber, so it is valid only while that string lives unchanged. A
  // part number of five characters or fewer gives "".
  return strPartNumber.size() > kFormFactorPosition ? strPartNumber.c_str() + kFormFactorPosition : "";
}

const char* FormFactorOfPartNumber(const std::string& strPartNumber, bool bP4G10) {
  const char* strCode = FormFactorCodeText(strPartNumber);
  // A single remaining character is half a code and counts as unknown.
  if (strlen(strCode) < 2) return "";
  if (CodeIn(strCode, qpxconfig::kPackageU2Codes, 2)) return "U.2";
  if (CodeIn(strCode, qpxconfig::kPackageM2Codes, bP4G10 ? 1 : 2)) return "M.2";
  return "";
}

// Accepts a comma list, an exact name or a family name. In a list an entry must equal the whole
// model name; the suffix rule further down applies to a single name only.
bool IsModelMatch(PDRIVE_INFO pDrive, const char* strFirmwareModel) {
  const char* strModel = GetDriveModelStringFromEnum(FoldedModel(pDrive->eModel));
  if (strFirmwareModel == nullptr) return false;
  if (strchr(strFirmwareModel, ',') != nullptr) {
    std::string strList = strFirmwareModel;
    size_t nStart = 0;
    while (true) {
      const size_t nEnd = strList.find(',', nStart);
      // Entries are compared as they stand, without trimming, so a space after a comma keeps the
      // next entry from matching.
      if (strList.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart) == strModel)
        return true;
      if (nEnd == std::string::npos) return false;
      nStart = nEnd + 1;
    }
  }
  if (strcmp(strFirmwareModel, strModel) == 0) return true;
  if (strFirmwareModel[0] == '\0' || strstr(strModel, strFirmwareModel) == nullptr) return false;
  // A family name covers its variants: "8P70" takes a drive whose model text is "8P70PRO". The
  // whole name is rebuilt and compared, so a mere part of a name such as "P70" is refused.
  for (const char* strSuffix : {"PRO", "MAX", "ECO", "BOOT"})
    if (std::string(strFirmwareModel) + strSuffix == strModel) return true;
  return false;
}

// The returned status tells only whether the drive's type could be read. A mismatch is a success
// with *bIsTypeMatch false, so callers must look at both.
QPX_STATUS IsFirmwareTypeMatch(PDRIVE_INFO pDrive, const char* strFirmwareType, bool* bIsTypeMatch) {
  *bIsTypeMatch = false;
  char strDriveType[FIRMWARE_TYPE_SIZE + 8] = {};
  const QPX_STATUS status = GetFirmwareType(pDrive, strDriveType);
  if (status != QPX_STATUS_SUCCESS) return status;
  const DRIVE_MODEL eModel = pDrive->eModel;
  // The form of the package's type, not the drive's, selects the rule. Outside the Jx form two
  // characters decide. Within it the count depends on the model, and a drive that reaches none of
  // the comparisons, such as a SAS drive, keeps the false set at the start.
  if (!IsJxRevision(strFirmwareType)) {
    *bIsTypeMatch = strncmp(strFirmwareType, strDriveType, 2) == 0;
  } else if (pDrive->eDriveType == SATA) {
    if (IsJxLayoutModel(eModel))
      *bIsTypeMatch = strncmp(strFirmwareType, strDriveType, 3) == 0;
    else if (!IsModelInRanges(eModel, {S6N31, S6N32}) && !IsModelInRanges(eModel, {{S6T50MAX, S6T50BOOT}}) &&
             !IsModelInRanges(eModel, {{S6V80MAX, S6V80BOOT}}))
      *bIsTypeMatch = strncmp(strFirmwareType, strDriveType, 2) == 0;
  } else if (pDrive->eDriveType == NVME && IsModelInRanges(eModel, {P1Z40, P2Q60, Y9})) {
    *bIsTypeMatch = strncmp(strFirmwareType, strDriveType, 3) == 0;
  }
  return QPX_STATUS_SUCCESS;
}

// The answer starts at true and is withdrawn only when a stage folder speaks against it. Drives
// without a rule, single-stage packages and an empty stage list therefore match.
QPX_STATUS IsProductCodeMatch(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool* bIsCodeMatch,
                              bool bMultiStage) {
  *bIsCodeMatch = true;
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (pDrive->eDriveType != SATA || (IsJxRevision(pDrive->strFirmwareRev) && IsJxLayoutModel(eModel)))
    return QPX_STATUS_SUCCESS;
  const ProductCodeRow* pRow = FindProductCodeRow(eModel);
  if (pRow == nullptr || !bMultiStage) return QPX_STATUS_SUCCESS;
  PFIRMWAREREV pStages = nullptr;
  int nStages = 0;
  const QPX_STATUS status = GetFirmwareList(pClientUpdaterInfo->strFwdir, &pStages, &nStages);
  if (status != QPX_STATUS_SUCCESS) {
    // The list belongs to this function on failure too; free accepts the null pointer of a call
    // that allocated nothing.
    free(pStages);
    *bIsCodeMatch = false;
    return status;
  }
  const char* strCode = pRow->strCode;
  // The first stage name selects between the two codes of S3W50, and the chosen code then holds
  // for the whole list.
  if (eModel == S3W50 && nStages > 0 && strncmp(pStages[0].strFirmwareRev, "3W50", 4) == 0)
    strCode = qpxconfig::kStageCodeS3W50Alt;
  // Stages that open with the code are passed over. The first one that does not settles the answer
  // through the alternatives and ends the walk.
  for (int i = 0; i < nStages; ++i) {
    const char* strName = pStages[i].strFirmwareRev;
    if (strncmp(strName, strCode, strlen(strCode)) == 0) continue;
    *bIsCodeMatch = false;
    for (const char* strAlt : pRow->strAlternatives)
      if (strAlt != nullptr && strstr(strName, strAlt) != nullptr) *bIsCodeMatch = true;
    break;
  }
  free(pStages);
  return QPX_STATUS_SUCCESS;
}

// The firmware type is tested even under force. A failed lookup keeps its own status, while a
// mismatch returns QPX_STATUS_INVALID_PARAMETER; RunTable relies on that difference to pass over
// drives the package was not made for.
QPX_STATUS IsDriveMatch(PDRIVE_INFO pDrive, PCOMMONINFO pClientUpdaterInfo, bool bMultiStage) {
  PCOMMONINFO pInfo = pClientUpdaterInfo;
  if (pInfo->bFirmwareTypeSet) {
    bool bMatch = false;
    const QPX_STATUS status = IsFirmwareTypeMatch(pDrive, pInfo->strFirmwareType, &bMatch);
    if (status != QPX_STATUS_SUCCESS) {
      UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nFailed to get the firmware type for the current device %s.\n",
                    pDrive->strDriveId);
      return status;
    }
    if (!bMatch) {
      UpdaterReport(pInfo, LOG_DISPLAY, __func__, "\nTarget firmware type %s does not match that of the target drive %s\n",
                    pInfo->strFirmwareType, pDrive->strDriveId);
      return QPX_STATUS_INVALID_PARAMETER;
    }
  }
  // Product code, form factor and capacity are left out under force and for a single-stage
  // package.
  if (pInfo->bIsForceSet || !bMultiStage) return QPX_STATUS_SUCCESS;
  bool bCodeMatch = false;
  const QPX_STATUS status = IsProductCodeMatch(pDrive, pInfo, &bCodeMatch, bMultiStage);
  if (status != QPX_STATUS_SUCCESS) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nFailed to get the product code for the current device %s.\n",
                  pDrive->strDriveId);
    return status;
  }
  if (!bCodeMatch) {
    UpdaterReport(pInfo, DEFAULT_ACT, __func__, "\nTarget product code does not match that of the target drive %s\n",
                  pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (pDrive->eDriveType == SATA) return MatchSata(pDrive, pInfo);
  if (pDrive->eDriveType == NVME) return MatchNvme(pDrive, pInfo);
  return QPX_STATUS_SUCCESS;
}
