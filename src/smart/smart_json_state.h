// The SMART command's JSON output state, shared by its displays and logs:
// set by the JSON log dump and the unified SMART log display. While neither
// flag is set every display writes its text form; while one is, the JSON
// forms add their members to the object of gpSmartJsonObject, which the
// caller that set the flags prints (to Jsonfp and the console) and frees.
#pragma once

#include <cjson/cJSON.h>
#include <cstdio>

// JSON goes to Jsonfp (the open JSON file).
extern bool IsJsonFileSet;
// JSON goes to the console printer as well.
extern bool IsJsonConsoleSet;
// The JSON file, or null.
extern FILE* Jsonfp;
// The object the JSON forms fill, or null (members are then dropped).
extern cJSON* gpSmartJsonObject;

// True when the displays write their JSON forms.
bool IsSmartJsonOutput();

// Adds pValue under strName to pObject; frees pValue when there is no object.
void AddSmartJsonMember(cJSON* pObject, const char* strName, cJSON* pValue);

// Adds "Attribute ID <nId>": {"Attribute Name": " <name>", "Attribute Unit":
// " <unit>", "Attribute Value": pValue} to pObject.
void AddSmartAttributeMember(cJSON* pObject, int nId, const char* strName, const char* strUnit, cJSON* pValue);

// A JSON number written with exactly these digits (64-bit values included).
cJSON* SmartJsonNumber(unsigned long long ullValue);
