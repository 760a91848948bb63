/*
 * Tests a model name against a list that the caller passes in, and builds the refusal text from
 * such a list.
 */
#include "cli/model_designations.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kTierWords[] = {"PRO", "MAX", "ECO", "BOOT"};
const char kAlwaysAccepted[] = "K260";

bool IsInList(const std::string& strModel, const char* const* pList, size_t nCount) {
  for (size_t i = 0; i < nCount; ++i) {
    if (strModel == pList[i]) return true;
  }
  return false;
}

}  // namespace

bool IsListedModelDesignation(const char* strModel, const char* const* pList, size_t nCount) {
  if (IsInList(strModel, pList, nCount) || strcmp(strModel, kAlwaysAccepted) == 0) return true;
  for (const char* strTier : kTierWords) {
    // The tier word is added to the given name, never removed from it: X matches an entry XPRO,
    // but XPRO does not match an entry X.
    if (IsInList(std::string(strModel) + strTier, pList, nCount)) return true;
  }
  return false;
}

void FormatInvalidModelMessage(const char* strModel, const char* const* pList, size_t nCount,
                               char* strOut, size_t nOutSize) {
  std::string strText = std::string("Invalid model type ") + strModel + "! Valid options are:\n";
  for (size_t i = 0; i < nCount; ++i) {
    strText += pList[i];
    // At i = 10, the 11th entry, 11 % 10 is 1 and the line breaks; i > 0 keeps the 1st entry,
    // where 1 % 10 is also 1, from doing so.
    if (i + 1 < nCount) strText += (i + 1) % 10 == 1 && i > 0 ? ", \n" : ", ";
  }
  snprintf(strOut, nOutSize, "%s", strText.c_str());
}
