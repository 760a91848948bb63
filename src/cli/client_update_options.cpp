// Sub-options of the firmware-package update (-U) and of the automatic
// update, which no main option selects.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/printer.h"
#include "base/status.h"
#include "cli/common_options.h"
#include "cli/model_designations.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/update_failure_json.h"
#include "cli/usage_report.h"
#include "cli/value_checks.h"
#include "config/qpx_config.h"

namespace {

// A colon after a letter means that it takes a value. The letters n, r and s have no case in
// TakeUpdateLetter and go to the common check.
const char kClientUpdateOptions[] = "lfjvyd:m:i:Jn:rs:S:C:";
const char kAutoUpdateOptions[] = ":n:rAm:s:?";

const char kClientUpdateUsage[] =
    "USAGE:\nqpxcli -U -i <fw-folder-path> -S <firmware-slot> [ -m <model-number> | -n <device-name> ] "
    "[-v] [-j] [-J] [-r] [-s <out-filename>]\n";

constexpr size_t kPackageModelCount = sizeof(qpxconfig::kPackageUpdateModels) / sizeof(char*);
constexpr size_t kAutoModelCount = qpxconfig::kAutoUpdateModelCount;
// The automatic update reads the first kAutoModelCount entries of the package array, so a larger
// count would run past its end.
static_assert(kAutoModelCount <= kPackageModelCount, "the automatic update list is a part of the package list");

void UpperCase(char* strText) {
  // The cast keeps characters above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char* p = strText; *p != '\0'; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
}

// The refusals of -U: the text through the shared printer, with -J also as
// the JSON result (its own text, without line breaks), then the usage
// unless -y was given. Answers 1.
class UpdateRefusal {
 public:
  explicit UpdateRefusal(const COMMONVARIABLES* pRecord) : m_pRecord(pRecord) {}

  // The fixed result 1 lets callers return a refusal directly. An empty strText leaves only the
  // JSON result, and -y drops the usage but not the message.
  int Refuse(const std::string& strText, const std::string& strJsonText, bool bWithUsage) const {
    if (!strText.empty()) DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
    if (m_pRecord->bIsJSONConsoleSet) {
      UpdateFirmwareFailureResultInJSON(nullptr, nullptr, QPX_STATUS_INVALID_PARAMETER, strJsonText.c_str(), gfp);
    }
    if (bWithUsage && !m_pRecord->bSkipPrompt) DisplayResultCommon(kClientUpdateUsage, gbIsSuppressSet, gfp);
    return 1;
  }

 private:
  const COMMONVARIABLES* m_pRecord;
};

std::string WithoutLineBreaks(std::string strText) {
  std::string strOut;
  for (char ch : strText) {
    if (ch != '\n') strOut += ch;
  }
  return strOut;
}

int TakeCommitAction(const char* strText, PCOMMONVARIABLES pRecord) {
  // Must come before the conversion: strtoull gives 0 for a word without digits, and 0 is an
  // accepted code.
  if (ValidateNumber(strText) != 0) return 1;
  // Compared in full width before the cast, since 256 would become 0 in a uint8_t.
  if (strtoull(strText, nullptr, 10) > 3) {
    DisplayInvalidOptionUsage(pRecord, "Invalid Commit Action Code: Valid Options are 0, 1, 2 or 3");
    return 1;
  }
  pRecord->ucCA = static_cast<uint8_t>(atoi(strText));
  return 0;
}

// The letters seen so far, kept for CheckUpdateRequest. They can be judged together only after the
// whole line is read, because they may come in any order.
typedef struct _UPDATE_LETTERS {
  bool bFolder, bModel, bDowngrade, bFormatUnit, bVerbose;
} UPDATE_LETTERS;

// Stores one letter in the record and notes in pGiven those that are checked together later; 0
// continues the scan and 1 ends it. optarg is used only for letters that have a colon in
// kClientUpdateOptions.
int TakeUpdateLetter(int c, UPDATE_LETTERS* pGiven, PCOMMONVARIABLES pRecord) {
  switch (c) {
    case 'i':
      pGiven->bFolder = true;
      return CopyOptionArgument(pRecord->strClientUpdateFwDir, sizeof(pRecord->strClientUpdateFwDir), optarg, 'i');
    case 'm':
      pGiven->bModel = true;
      if (CopyOptionArgument(pRecord->strClientUpdateFwModel, sizeof(pRecord->strClientUpdateFwModel), optarg,
                             'm') != 0) {
        return 1;
      }
      // CheckModel later compares and reports this upper-case form, not the text as typed.
      UpperCase(pRecord->strClientUpdateFwModel);
      return 0;
    case 'd':
      pGiven->bDowngrade = pRecord->bClientUpdateDowngrade = true;
      return CopyOptionArgument(pRecord->strDowngradeVersion, sizeof(pRecord->strDowngradeVersion), optarg, 'd');
    case 'S':
      pRecord->bIsFirmwareSlotSet = true;
      pRecord->nFirmwareSlot = static_cast<uint32_t>(strtoul(optarg, nullptr, 10));
      return 0;
    case 'C': return TakeCommitAction(optarg, pRecord);
    case 'J':
      pRecord->bIsJSONConsoleSet = true;
      // Set together with the JSON flag, so that plain messages from here on are passed to the
      // printer as suppressed.
      gbIsSuppressSet = true;
      return 0;
    case 'j': pGiven->bFormatUnit = pRecord->bSASUpdateFormatUnit = true; return 0;
    case 'l': pRecord->bClientUpdateFormat = true; return 0;
    case 'f': pRecord->bClientUpdateForce = true; return 0;
    case 'v': pGiven->bVerbose = pRecord->bIsVerboseSet = true; return 0;
    case 'y': pRecord->bSkipPrompt = true; return 0;
    default:
      if (ValidateCommonOptionsAndMissingArgs(c, pRecord) == 0) return 0;
      // The flag is set while the letters are read, so a failing letter gets a JSON result when -J
      // stood before it.
      if (pRecord->bIsJSONConsoleSet) {
        UpdateFirmwareFailureResultInJSON(nullptr, nullptr, QPX_STATUS_INVALID_PARAMETER, nullptr, gfp);
      }
      return 1;
  }
}

bool PathExists(const char* strPath) {
  // CheckDirectoryPresent takes a writable string, so it gets a copy and the caller's text stays
  // constant.
  std::string strCopy = strPath;
  return CheckDirectoryPresent(&strCopy[0]) == 0;
}

int CheckDowngrade(const COMMONVARIABLES* pRecord, const UpdateRefusal& refusal) {
  const char* strVersion = pRecord->strDowngradeVersion;
  char strText[1400];
  // This also refuses an empty version, for which the path below would be the firmware folder
  // itself with a slash and so would be found.
  if (!isalnum(static_cast<unsigned char>(strVersion[0]))) {
    snprintf(strText, sizeof(strText), "\nInvalid downgrade version %s specified with -d option\n", strVersion);
    return refusal.Refuse(strText, WithoutLineBreaks(strText), false);
  }
  // The version names a sub-folder: folder fw with version 1A2 is looked up as fw/1A2.
  // CheckUpdateRequest has already made sure that the firmware folder exists.
  const std::string strFolder = std::string(pRecord->strClientUpdateFwDir) + "/" + strVersion;
  if (!PathExists(strFolder.c_str())) {
    snprintf(strText, sizeof(strText), "\nInvalid downgrade version %s, folder %s does not exist!\n", strVersion,
             strFolder.c_str());
    return refusal.Refuse(strText, WithoutLineBreaks(strText), false);
  }
  return 0;
}

int CheckModel(const char* strModel, const UpdateRefusal& refusal) {
  if (IsListedModelDesignation(strModel, qpxconfig::kPackageUpdateModels, kPackageModelCount)) return 0;
  char strText[2048];
  FormatInvalidModelMessage(strModel, qpxconfig::kPackageUpdateModels, kPackageModelCount, strText, sizeof(strText));
  // The JSON result gets this short text instead of the message built from the model list.
  const std::string strJson = std::string("Invalid model type ") + strModel + "!";
  return refusal.Refuse(strText, strJson, false);
}

// The first failing check decides the message. With -m alone, the first test passes and the
// request is refused further down for the missing folder.
int CheckUpdateRequest(const UPDATE_LETTERS& g, const COMMONVARIABLES* pRecord) {
  const UpdateRefusal refusal(pRecord);
  // Refuse is not used here because the usage is part of the message itself, also in the JSON text
  // and also with -y.
  if (!g.bFolder && !g.bModel) {
    const std::string strText =
        std::string("Must specify firmware update with '-i <fw-folder-path>' suboption.\n") + kClientUpdateUsage;
    DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
    if (pRecord->bIsJSONConsoleSet) {
      UpdateFirmwareFailureResultInJSON(nullptr, nullptr, QPX_STATUS_INVALID_PARAMETER, strText.c_str(), gfp);
    }
    return 1;
  }
  // Stands before the folder checks, so -J with -v is refused for the mix even when -i is missing.
  if (pRecord->bIsJSONConsoleSet && (g.bFormatUnit || g.bVerbose)) {
    const char strText[] = "'-J' sub-option should not be mixed with '-c' or -j or -v suboptions\n";
    return refusal.Refuse(strText, WithoutLineBreaks(strText), false);
  }
  if (!g.bFolder) {
    const char strText[] = "Missing firmware directory with -i option!\n";
    // With -J the message goes out only in the JSON result, since Refuse skips an empty text.
    return refusal.Refuse(pRecord->bIsJSONConsoleSet ? "" : strText, WithoutLineBreaks(strText), true);
  }
  if (!PathExists(pRecord->strClientUpdateFwDir)) {
    char strText[1200];
    snprintf(strText, sizeof(strText), "\nInvalid firmware directory specified with -i option, %s does not exist!\n",
             pRecord->strClientUpdateFwDir);
    return refusal.Refuse(strText, WithoutLineBreaks(strText), true);
  }
  // With both -d and -m only the version folder is checked; the model is not compared with the
  // list.
  if (g.bDowngrade) return CheckDowngrade(pRecord, refusal);
  if (g.bModel) return CheckModel(pRecord->strClientUpdateFwModel, refusal);
  return 0;
}

}  // namespace

// The record is filled letter by letter, so after a result of 1 it may hold part of a refused
// request and should not be used.
int ValidateClientUpdateSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  // -C accepts only 0 to 3, so 255 can stand for a commit action that was not given; 0 could not.
  pRecord->ucCA = 255;
  UPDATE_LETTERS given = {};
  int c;
  while ((c = getopt(argc, argv, kClientUpdateOptions)) != -1) {
    if (c == OPTION_REPEATED) {
      puts("Avoid duplicate suboptions");
      return 1;
    }
    if (TakeUpdateLetter(c, &given, pRecord) != 0) return 1;
  }
  return CheckUpdateRequest(given, pRecord);
}

int ValidateAutoUpdateOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, kAutoUpdateOptions)) != -1) {
    switch (c) {
      case OPTION_REPEATED:
        return ReportRepeatedSubOption(pRecord);
      case 'A':
        pRecord->bAutoUpdate = true;
        break;
      case 'm': {
        const char* strConflict = pRecord->bIsDriveNameSet ? "Both '-n' and '-m' sub-options can not be specified together\n"
                                  : pRecord->bAutoUpdate   ? "Both '-A' and '-m' sub-options can not be specified together\n"
                                                           : nullptr;
        if (strConflict != nullptr) {
          DisplayResultCommon(strConflict, gbIsSuppressSet, gfp);
          return 1;
        }
        if (CopyOptionArgument(pRecord->strClientUpdateFwModel, sizeof(pRecord->strClientUpdateFwModel), optarg,
                               'm') != 0) {
          return 1;
        }
        UpperCase(pRecord->strClientUpdateFwModel);
        // Only the first kAutoModelCount entries count here, so a model that stands only after
        // them is accepted by -U and refused by the automatic update.
        if (!IsListedModelDesignation(pRecord->strClientUpdateFwModel, qpxconfig::kPackageUpdateModels,
                                      kAutoModelCount)) {
          char strText[2048];
          FormatInvalidModelMessage(pRecord->strClientUpdateFwModel, qpxconfig::kPackageUpdateModels, kAutoModelCount,
                                    strText, sizeof(strText));
          DisplayResultCommon(strText, gbIsSuppressSet, gfp);
          return 1;
        }
        break;
      }
      default:
        if (ValidateCommonOptionsAndMissingArgs(c, pRecord) != 0) return 1;
        break;
    }
  }
  // Tested after the loop so that -A and -n are caught in either order.
  if (pRecord->bAutoUpdate && pRecord->bIsDriveNameSet) {
    DisplayResultCommon("Both '-n' and '-A' sub-options can not be specified together\n", gbIsSuppressSet, gfp);
    return 1;
  }
  return 0;
}
