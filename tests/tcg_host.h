// The demonstration host with TPers added, for the tests of the TCG layer:
// sata0 (RK590) Opal, locking enabled and locked; nvme0 (vmhba1) Opal with
// locking enabled; nvme1 (vmhba2) Pyrite 2.0; sas0 (naa.5e83a97300045b20)
// Enterprise, locked, base ComID 0FFFh. Every TPer has the PSID kTcgPsid.
#pragma once

#include <cstring>
#include <string>

#include <cjson/cJSON.h>

namespace tcgtest {

constexpr const char* kTcgPsid = "PSID0123456789ABCDEFGHIJKLMNOPQR";

inline cJSON* DriveById(cJSON* pRoot, const char* strId) {
  cJSON* drives = cJSON_GetObjectItemCaseSensitive(pRoot, "drives");
  for (cJSON* d = drives ? drives->child : nullptr; d; d = d->next) {
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(d, "id");
    if (cJSON_IsString(id) && strcmp(id->valuestring, strId) == 0) return d;
  }
  return nullptr;
}

inline void SetMember(cJSON* pObject, const char* strKey, cJSON* pValue) {
  if (cJSON_GetObjectItemCaseSensitive(pObject, strKey)) {
    cJSON_ReplaceItemInObjectCaseSensitive(pObject, strKey, pValue);
  } else {
    cJSON_AddItemToObject(pObject, strKey, pValue);
  }
}

// Sets a drive's "tcg" member to the JSON text strTcg.
inline void AddTper(cJSON* pRoot, const char* strId, const std::string& strTcg) {
  cJSON* d = DriveById(pRoot, strId);
  if (d) SetMember(d, "tcg", cJSON_Parse(strTcg.c_str()));
}

// Adds the four TPers; strExtra holds further members of every "tcg" (JSON
// text beginning with a comma).
inline void AddTpers(cJSON* pRoot, const std::string& strExtra = "") {
  const std::string psid = std::string(R"("psid": ")") + kTcgPsid + "\"";
  cJSON* sata = DriveById(pRoot, "sata0");
  cJSON* features = cJSON_GetObjectItemCaseSensitive(sata, "features");
  SetMember(features, "tcg", cJSON_CreateTrue());
  AddTper(pRoot, "sata0", R"({"ssc": "opal2", "locking_enabled": true, "locked": true, )" + psid + strExtra + "}");
  for (const char* id : {"nvme0", "nvme1"}) SetMember(DriveById(pRoot, id), "oacs", cJSON_CreateString("0x000f"));
  AddTper(pRoot, "nvme0", R"({"ssc": "opal2", "locking_enabled": true, )" + psid + strExtra + "}");
  AddTper(pRoot, "nvme1", R"({"ssc": "pyrite2", )" + psid + strExtra + "}");
  cJSON* sas = DriveById(pRoot, "sas0");
  cJSON* inquiry = cJSON_CreateObject();
  cJSON_AddStringToObject(inquiry, "114", "6");  // the TCG Enterprise mark of the part number
  SetMember(sas, "inquiry_text", inquiry);
  AddTper(pRoot, "sas0",
          R"({"ssc": "enterprise", "locking_enabled": true, "locked": true, "base_comid": "0x0FFF", )" + psid +
              strExtra + "}");
}

}  // namespace tcgtest
