// Sub-options of the zoned-namespace part of the namespace command (-N -Z):
// report zones (-R), zone management send (-M) and the changed-zone list (-C).
#include <cstdio>
#include <cstdlib>

#include "base/printer.h"
#include "base/text_utils.h"
#include "cli/common_options.h"
#include "cli/namespace_values.h"
#include "cli/option_scanner.h"
#include "cli/sub_options.h"
#include "cli/usage_report.h"

namespace {

// A colon marks a letter that takes a value. Letters without a case in TakeZnsLetter, such as n,
// end up in the common check.
const char kZnsOptions[] = "RMCa:pl:q:d:xn:r?";

constexpr uint32_t kHighestZoneState = 7;            // offline
constexpr uint32_t kLowestZoneSendAction = 1;        // close
constexpr uint32_t kHighestZoneSendAction = 5;       // offline

// What the scan has met so far. The first three flags decide which letters are allowed and which
// option record a value lands in; the last two are read after the scan, to find a missing required
// value.
typedef struct _ZNS_LETTERS {
  bool bReport, bSend, bChanged, bNamespace, bSendAction;
} ZNS_LETTERS;

int Report(const char* strMessage) {
  DisplayResultCommon(strMessage, gbIsSuppressSet, gfp);
  return 1;
}

// Also the answer to a letter that comes before the one it depends on: "-a 1 -R" is refused
// because no mode is known yet at -a, while "-R -a 1" passes.
int RefuseCombination(PCOMMONVARIABLES pRecord) {
  DisplayInvalidOptionUsage(pRecord, "Multiple suboptions cannot be specified together.\n");
  return 1;
}

// The id goes into the record of one mode only, tested in the order report, send, changed list.
// The last branch takes the changed list for granted, so the caller must have made sure that a
// mode was given.
int TakeZnsNamespace(const char* strText, ZNS_LETTERS* pGiven, PCOMMONVARIABLES pRecord) {
  uint32_t uiId = 0;
  if (!ReadNamespaceDecimal(strText, &uiId) || uiId == 0) return Report("Namespace Id given is not valid.\n");
  if (pGiven->bReport) {
    pRecord->sZnsReportOptions.nsId = uiId;
  } else if (pGiven->bSend) {
    pRecord->sZnsMgmtSendOptions.nsId = uiId;
  } else {
    pRecord->sZnsChangedZoneOptions.nsId = uiId;
  }
  pGiven->bNamespace = true;
  return 0;
}

// The letter q has two meanings: a zone state 0-7 for a report, an action 1-5 for a send. So "-R
// -q 0" is accepted and "-M -q 0" refused.
int TakeZoneNumber(const char* strText, ZNS_LETTERS* pGiven, PCOMMONVARIABLES pRecord) {
  uint32_t uiValue = 0;
  const bool bNumber = ReadNamespaceDecimal(strText, &uiValue);
  if (pGiven->bReport) {
    // State 0 is valid, so the range test alone would let a failed read with uiValue still 0 pass
    // as a state.
    if (!bNumber || uiValue > kHighestZoneState) return Report("Zone state given is not valid \n");
    pRecord->sZnsReportOptions.ucState = static_cast<uint8_t>(uiValue);
    return 0;
  }
  if (!bNumber || uiValue < kLowestZoneSendAction || uiValue > kHighestZoneSendAction) {
    return Report("Zone state provided is not supported \n");
  }
  pRecord->sZnsMgmtSendOptions.zsa = static_cast<uint8_t>(uiValue);
  pGiven->bSendAction = true;
  return 0;
}

// Handles one letter and answers 0 to go on or 1 to stop the scan. Each letter is judged by the
// flags set up to that point, which makes the order on the command line matter.
int TakeZnsLetter(int c, ZNS_LETTERS* pGiven, PCOMMONVARIABLES pRecord) {
  const bool bReportOrSend = pGiven->bReport || pGiven->bSend;
  unsigned long long ullValue = 0;
  switch (c) {
    case 'R': pGiven->bReport = pRecord->bIsZnsReportOption = true; return 0;
    case 'M': pGiven->bSend = pRecord->bIsZnsMgmtSendOption = true; return 0;
    case 'C': pGiven->bChanged = pRecord->bIsZnsChangedZoneLog = true; return 0;
    case 'a':
      if (!bReportOrSend && !pGiven->bChanged) return RefuseCombination(pRecord);
      return TakeZnsNamespace(optarg, pGiven, pRecord);
    case 'l':
      if (!bReportOrSend) return RefuseCombination(pRecord);
      // StringToULL answers 0 for success, the reverse of ReadNamespaceDecimal, which answers
      // true.
      if (StringToULL(optarg, &ullValue) != 0) return Report("slba given is not a valid number.\n");
      (pGiven->bReport ? pRecord->sZnsReportOptions.sLBA : pRecord->sZnsMgmtSendOptions.sLBA) = ullValue;
      return 0;
    case 'q':
      if (!bReportOrSend) return RefuseCombination(pRecord);
      return TakeZoneNumber(optarg, pGiven, pRecord);
    case 'd':
      if (!pGiven->bReport) return RefuseCombination(pRecord);
      if (StringToULL(optarg, &ullValue) != 0) return Report("Descriptors given is not a valid number.\n");
      pRecord->sZnsReportOptions.nDescriptors = ullValue;
      return 0;
    case 'p':
      if (!pGiven->bReport) return RefuseCombination(pRecord);
      pRecord->sZnsReportOptions.bPartialReport = true;
      return 0;
    case 'x':
      // One letter, two settings: extended report for -R, select all for -M.
      if (!bReportOrSend) return RefuseCombination(pRecord);
      (pGiven->bReport ? pRecord->sZnsReportOptions.bExtendReportZones : pRecord->sZnsMgmtSendOptions.bSelectAll) =
          true;
      return 0;
    case 'r':
      // In this command r belongs to the changed-zone list, so it is taken here and does not reach
      // the common check.
      if (!pGiven->bChanged) return RefuseCombination(pRecord);
      pRecord->sZnsChangedZoneOptions.brae = true;
      return 0;
    default: return ValidateCommonOptionsAndMissingArgs(c, pRecord);
  }
}

}  // namespace

// Works in two steps: the loop refuses letters that do not fit what came before, and the tests
// after it look for what is still missing.
int ValidateZNSSubOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  ZNS_LETTERS given = {};
  int c;
  while ((c = getopt(argc, argv, kZnsOptions)) != -1) {
    if (c == OPTION_REPEATED) {
      puts("Avoid duplicate suboptions");
      return 1;
    }
    if (TakeZnsLetter(c, &given, pRecord) != 0) return 1;
  }
  // Only the first gap is reported: -M alone names the missing -a, and -q is named once -a is
  // there.
  const char* strMessage = nullptr;
  if (!given.bReport && !given.bSend && !given.bChanged) {
    strMessage = "Suboption -R or -M or -C should be specified with -Z";
  } else if (!given.bNamespace) {
    strMessage = "Suboption -a <nsID> should be sepcified with -R or -M or -C";
  } else if (given.bSend && !given.bSendAction) {
    strMessage = "Suboption -q <ZSA> should be sepcified with -M";
  }
  if (strMessage != nullptr) {
    DisplayInvalidOptionUsage(pRecord, strMessage);
    return 1;
  }
  return 0;
}
