#include "smart/smart_json_layout.h"

#include "cli/json_layout.h"

namespace {

// The directory: "[{", one object per address, the pairs at 12, "}," and
// "{" at 8, closed with "}]" at 4.
const JSON_LAYOUT kDirectoryLayout = {12, ": ", 8, 4, -1, false, nullptr, 0};

// The member of a controller not in AHCI mode holds one empty object here.
const JSON_LAYOUT kCommandStructuresLayout = {28, ": ", 28, 20, -1, false, nullptr, 0};
const JSON_MEMBER_LAYOUT kDataStructureMembers[] = {
    {"commandDataStructures", nullptr, -1, &kCommandStructuresLayout},
};

// The error logs' data structures: each object opened, filled and closed
// at 20; the array closes at 12.
const JSON_LAYOUT kDataStructuresLayout = {20, ": ", 20, 20, 12, true, kDataStructureMembers, 1};
const JSON_MEMBER_LAYOUT kErrorLogMembers[] = {{"logDataStructures", nullptr, -1, &kDataStructuresLayout}};
const JSON_LAYOUT kErrorLogLayout = {12, ": ", 0, 4, -1, false, kErrorLogMembers, 1};

// The self-test descriptors: pairs at 20, "}," and "{" at 20 (log 06h) or
// 16 (log 07h), the last object closed with "}]" at 12.
const JSON_LAYOUT kDescriptorsLayout = {20, ": ", 20, 12, -1, false, nullptr, 0};
const JSON_LAYOUT kExtDescriptorsLayout = {20, ": ", 16, 12, -1, false, nullptr, 0};
const JSON_MEMBER_LAYOUT kSelfTestMembers[] = {{"logDescriptors", nullptr, -1, &kDescriptorsLayout}};
const JSON_MEMBER_LAYOUT kExtSelfTestMembers[] = {{"logDescriptors", nullptr, -1, &kExtDescriptorsLayout}};
const JSON_LAYOUT kSelfTestLayout = {12, ": ", 0, 4, -1, false, kSelfTestMembers, 1};
const JSON_LAYOUT kExtSelfTestLayout = {12, ": ", 0, 4, -1, false, kExtSelfTestMembers, 1};

const JSON_MEMBER_LAYOUT kLogMembers[] = {
    {"smartLogDirectory", nullptr, -1, &kDirectoryLayout},   {"smartSummaryErrorLog", nullptr, -1, &kErrorLogLayout},
    {"smartCompErrorLog", nullptr, -1, &kErrorLogLayout},    {"smartExtErrorLog", nullptr, -1, &kErrorLogLayout},
    {"smartSelfTestLog", nullptr, -1, &kSelfTestLayout},     {"smartExtSelfTestLog", nullptr, -1, &kExtSelfTestLayout},
};
const JSON_LAYOUT kDocumentLayout = {4, ": ", 0, 0, -1, false, kLogMembers, sizeof(kLogMembers) / sizeof(kLogMembers[0])};

}  // namespace

std::string PrintSmartLogJson(const cJSON* pDocument) {
  const std::string strMembers = JsonMembersText(pDocument, kDocumentLayout);
  return strMembers.empty() ? "{}" : "{\n" + strMembers + "\n}";
}
