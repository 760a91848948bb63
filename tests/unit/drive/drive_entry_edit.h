// Edits of a simulated host's description for the drive-information tests:
// members put into (or over) the first drive entry.
#pragma once

#include <functional>
#include <string>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

namespace drive_fixture {

// The members of a JSON object text put over those of drives[0].
inline std::function<void(cJSON*)> WithMembers(const std::string& strMembers) {
  return [strMembers](cJSON* pRoot) {
    cJSON* pDrive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), 0);
    cJSON* pMembers = cJSON_Parse(strMembers.c_str());
    ASSERT_NE(pMembers, nullptr) << strMembers;
    while (cJSON* pItem = pMembers->child) {
      cJSON_DetachItemViaPointer(pMembers, pItem);
      cJSON_DeleteItemFromObjectCaseSensitive(pDrive, pItem->string);
      cJSON_AddItemToObject(pDrive, pItem->string, pItem);
    }
    cJSON_Delete(pMembers);
  };
}

}  // namespace drive_fixture
