#include "cli/json_printers.h"

#include "base/printer.h"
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

std::string Uint128DecimalText(uint64_t ullUpper, uint64_t ullLower) {
  // Long division by 10 over the two 64-bit halves, split into 32-bit
  // pieces so that no step overflows.
  uint32_t auiParts[4] = {static_cast<uint32_t>(ullUpper >> 32), static_cast<uint32_t>(ullUpper),
                          static_cast<uint32_t>(ullLower >> 32), static_cast<uint32_t>(ullLower)};
  std::string strDigits;
  bool bNonZero = true;
  while (bNonZero) {
    uint64_t ullRemainder = 0;
    bNonZero = false;
    for (uint32_t& uiPart : auiParts) {
      const uint64_t ullValue = (ullRemainder << 32) | uiPart;
      uiPart = static_cast<uint32_t>(ullValue / 10);
      ullRemainder = ullValue % 10;
      if (uiPart != 0) bNonZero = true;
    }
    strDigits.insert(strDigits.begin(), static_cast<char>('0' + ullRemainder));
  }
  return strDigits;
}

void FormatNVMEListJSON(const char* strDescription, uint64_t ullUpper, uint64_t ullLower, FILE* fp,
                        LISTSUBOPTIONSFLAG listSubFlag) {
  const std::string strMember = ",\n          \"" + JsonEscapedText(strDescription) +
                                "\" : \"" + Uint128DecimalText(ullUpper, ullLower) + "\"";
  if (fp != nullptr) fputs(strMember.c_str(), fp);
  if (listSubFlag == SSD_JSON_CONSOLE_FLAG) PrintJSONConsoleValues(strMember.c_str());
}
