/*
 * Sends JSON text to the console, to standard error and to files. While the keep flag is set,
 * error texts bound for the output file gather in a list instead, and WriteKeptJsonErrors later
 * parses them into objects and writes them as one member. Flag and list are shared by the whole
 * process without a lock, so keeping must start before the errors occur and end with that write.
 */
#include "cli/json_printers.h"

#include <string>
#include <vector>

#include "base/printer.h"
#include "base/text_utils.h"
#include "cli/json_layout.h"
#include "cli/json_text.h"

namespace {

bool gbKeepJsonErrors = false;
std::vector<std::string> gKeptJsonErrors;

// A kept text as an object: an error object as it is, members in braces,
// anything else under "Error".
cJSON* ErrorObject(const std::string& strText) {
  cJSON* pObject = cJSON_Parse(strText.c_str());
  if (!cJSON_IsObject(pObject)) {
    // The parse may have given null or a value such as a number; cJSON_Delete accepts both.
    cJSON_Delete(pObject);
    // A bare member such as "Error": "x" parses only with braces around it.
    pObject = cJSON_Parse(("{" + strText + "}").c_str());
  }
  if (!cJSON_IsObject(pObject)) {
    cJSON_Delete(pObject);
    pObject = cJSON_CreateObject();
    cJSON_AddStringToObject(pObject, "Error", strText.c_str());
  }
  return pObject;
}

// "errors" at four blanks, the members of its objects at eight.
const JSON_LAYOUT kErrorsLayout = {8, ": ", 4, 4, -1, false, nullptr, 0};
const JSON_MEMBER_LAYOUT kErrorsMember[] = {{"errors", nullptr, -1, &kErrorsLayout}};
const JSON_LAYOUT kErrorsDocumentLayout = {4, ": ", 0, 0, -1, false, kErrorsMember, 1};

}  // namespace

void PrintErrorMessageJSON(const char* strText) {
  if (strText == nullptr) return;
  if (!gbIsSuppressSet) fputs(strText, stderr);
  // Keeping affects the file alone: standard error has already had the text, and without an output
  // file nothing is kept.
  if (gfp != nullptr && gbKeepJsonErrors) {
    gKeptJsonErrors.push_back(strText);
  } else if (gfp != nullptr) {
    fputs(strText, gfp);
    fflush(gfp);
  }
}

void KeepJsonErrorsFromOutputFile() { gbKeepJsonErrors = true; }

void WriteKeptJsonErrors(const char* strBefore, const char* strAfter) {
  // Reset before the early return, so that later errors go straight to the file even when none
  // were kept.
  gbKeepJsonErrors = false;
  if (gKeptJsonErrors.empty()) return;
  JSON_OBJECT_PTR pDocument(cJSON_CreateObject());
  // The document owns this array and the array its objects, so all are freed with pDocument.
  cJSON* pErrors = cJSON_AddArrayToObject(pDocument.get(), "errors");
  for (const std::string& strText : gKeptJsonErrors) cJSON_AddItemToArray(pErrors, ErrorObject(strText));
  gKeptJsonErrors.clear();
  // The list is already empty here: without an output file the kept texts are dropped, not carried
  // into a later document.
  if (gfp == nullptr) return;
  fputs((strBefore + JsonMembersText(pDocument.get(), kErrorsDocumentLayout) + strAfter).c_str(), gfp);
  fflush(gfp);
}

void PrintJSONString(const char* strDescription, FILE* Jsonfp, bool bIsJsonConsoleSet) {
  if (strDescription == nullptr) return;
  if (Jsonfp != nullptr) fputs(strDescription, Jsonfp);
  if (bIsJsonConsoleSet) PrintJSONConsoleValues(strDescription);
}

// The counter is written as a string because readers that hold JSON numbers as doubles would round
// a 128-bit value.
void FormatNVMEListJSON(const char* strDescription, uint64_t ullUpper, uint64_t ullLower, FILE* fp,
                        LISTSUBOPTIONSFLAG listSubFlag) {
  const std::string strMember = ",\n          \"" + JsonEscapedText(strDescription) +
                                "\" : \"" + Uint128DecimalText(ullUpper, ullLower) + "\"";
  if (fp != nullptr) fputs(strMember.c_str(), fp);
  if (listSubFlag == SSD_JSON_CONSOLE_FLAG) PrintJSONConsoleValues(strMember.c_str());
}
