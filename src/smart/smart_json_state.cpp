/*
 * Holds the flags, stream and target object that the SMART displays share for JSON output, and
 * builds the members they add.
 */
#include "smart/smart_json_state.h"

#include <string>

bool IsJsonFileSet = false;
bool IsJsonConsoleSet = false;
FILE* Jsonfp = nullptr;
cJSON* gpSmartJsonObject = nullptr;

bool IsSmartJsonOutput() { return IsJsonFileSet || IsJsonConsoleSet; }

// Takes over pValue on both paths, so the caller must not free it afterwards.
void AddSmartJsonMember(cJSON* pObject, const char* strName, cJSON* pValue) {
  if (pObject && pValue)
    cJSON_AddItemToObject(pObject, strName, pValue);
  else
    cJSON_Delete(pValue);
}

void AddSmartAttributeMember(cJSON* pObject, int nId, const char* strName, const char* strUnit, cJSON* pValue) {
  if (!pObject) {
    cJSON_Delete(pValue);
    return;
  }
  cJSON* attr = cJSON_CreateObject();
  // The texts keep the blank that leads every name, unit and text value.
  cJSON_AddItemToObject(attr, "Attribute Name", cJSON_CreateString((std::string(" ") + strName).c_str()));
  cJSON_AddItemToObject(attr, "Attribute Unit", cJSON_CreateString((std::string(" ") + strUnit).c_str()));
  cJSON_AddItemToObject(attr, "Attribute Value", pValue);
  AddSmartJsonMember(pObject, ("Attribute ID " + std::to_string(nId)).c_str(), attr);
}

// Written as raw text because cJSON keeps numbers as doubles, which cannot hold every integer
// above 2^53, such as 9007199254740993.
cJSON* SmartJsonNumber(unsigned long long ullValue) { return cJSON_CreateRaw(std::to_string(ullValue).c_str()); }
