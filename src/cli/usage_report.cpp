/*
 * Answers a refused command line with the usage that fits its main option. There are two routes:
 * the full help text, reached through a function chosen by flag, and a short report built from the
 * option's syntax pieces. Both fall back to the brief usage for an option they have no entry for.
 */
#include "cli/usage_report.h"

#include <cstdio>
#include <string>

#include "cli/usage_syntax.h"
#include "cli/usage_texts.h"

namespace {

typedef void (*USAGE_PRINTER)();

USAGE_PRINTER GetDetailedUsage(int nMainFlag) {
  switch (nMainFlag) {
    case SSD_LIST_FLAG: return DisplayListUsage;
    case SSD_SMART_FLAG: return DisplaySmartUsage;
    case SSD_MANAGE_FLAG: return DisplayManageUsage;
    case SSD_FIRMWARE_FLAG: return DisplayFirmwareUsage;
    case SSD_FORMAT_FLAG: return DisplayEraseUsage;
    case SSD_SHUTDOWN_FLAG: return DisplayShutdownUsage;
    case SSD_DRIVER_FLAG: return DisplayDriverUsage;
    case SSD_HELP_FLAG: return DisplayHelpOptionUsage;
    case SSD_VERSION_FLAG: return DisplayVersionUsage;
    case SSD_UNIF_IMG_FLAG: return DisplayUBIImageUsage;
    case SSD_DEBUG_FLAG: return DisplayDebugDataUsage;
    case SSD_COMMAND_DUMP_FLAG: return DisplayCommandDumpUsage;
    case SSD_MANAGE_NAMESPACE_FLAG: return DisplayManageNameSpaceUsage;
    case SSD_CLIENT_UPDATE_FLAG: return DisplayClientUpdaterUsage;
    case SSD_FORMAT_UNIT_FLAG: return DisplayFormatUnitUsage;
    default: return DisplayBriefUsage;
  }
}

}  // namespace

void DisplaySpecificUsage(int nMainFlag) {
  puts("USAGE:");
  // The default case returns DisplayBriefUsage, so the pointer is never null and can be called
  // unchecked.
  GetDetailedUsage(nMainFlag)();
}

void DisplayInvalidOptionUsage(PCOMMONVARIABLES pRecord, const char* strMessage) {
  // The record is read before anything is printed, so pRecord must not be null; strMessage may be.
  const USAGE_SYNTAX syntax = GetMainOptionSyntax(pRecord->eMainFlag);
  if (strMessage != nullptr) printf("\n%s", strMessage);
  // -U ends up here although it has a detailed text, because it has no entry in the syntax table.
  if (syntax.nPieces == 0) {
    puts("USAGE:");
    DisplayBriefUsage();
    return;
  }
  // For -L the report closes with "qpxcli -L -?", taken from strOption.
  std::string strReport = "\nUSAGE:\n";
  for (size_t i = 0; i < syntax.nPieces; ++i) strReport += syntax.pPieces[i];
  strReport += "\nFor more details refer to the command output qpxcli ";
  strReport += syntax.strOption;
  strReport += " -?\n";
  printf("%s", strReport.c_str());
}
