#include "cli/json_printers.h"

#include "base/printer.h"
#include "base/text_utils.h"
#include "cli/json_text.h"

void PrintErrorMessageJSON(const char* strText) {
  if (strText == nullptr) return;
  if (!gbIsSuppressSet) fputs(strText, stderr);
  if (gfp != nullptr) {
    fputs(strText, gfp);
    fflush(gfp);
  }
}

void PrintJSONString(const char* strDescription, FILE* Jsonfp, bool bIsJsonConsoleSet) {
  if (strDescription == nullptr) return;
  if (Jsonfp != nullptr) fputs(strDescription, Jsonfp);
  if (bIsJsonConsoleSet) PrintJSONConsoleValues(strDescription);
}

void FormatNVMEListJSON(const char* strDescription, uint64_t ullUpper, uint64_t ullLower, FILE* fp,
                        LISTSUBOPTIONSFLAG listSubFlag) {
  const std::string strMember = ",\n          \"" + JsonEscapedText(strDescription) +
                                "\" : \"" + Uint128DecimalText(ullUpper, ullLower) + "\"";
  if (fp != nullptr) fputs(strMember.c_str(), fp);
  if (listSubFlag == SSD_JSON_CONSOLE_FLAG) PrintJSONConsoleValues(strMember.c_str());
}
