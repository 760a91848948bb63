/*
 * Prints name and version pairs as aligned lines; a single helper formats each line and hands it
 * to the shared printer with the run's global settings.
 */
#include "cli/version_command.h"

#include <cstdio>

#include "base/printer.h"
#include "base/status.h"

namespace {

const char kCliVersion[] = "7.07.072021.00";
const char kDecoderVersion[] = "1.17.0";

void PrintVersionLine(const char* strName, const char* strVersion) {
  // snprintf cuts a line at 127 characters, so a long version text is shortened.
  char strLine[128];
  snprintf(strLine, sizeof(strLine), "\n%-30s : %s\n", strName, strVersion);
  DisplayResultCommon(strLine, gbIsSuppressSet, gfp);
}

}  // namespace

int DisplayKVRCLIVersion(bool bAPIVersion, bool bDecoderVersion) {
  PrintVersionLine("QPXCLI VERSION", kCliVersion);
  if (bAPIVersion) PrintVersionLine("API VERSION", QPXGetAPIVersion());
  if (bDecoderVersion) PrintVersionLine("DECODER VERSION", kDecoderVersion);
  return QPX_STATUS_SUCCESS;
}
