// The names and descriptions of NVMe statuses.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "manage/nvme_status_names.h"

namespace {

// Checks the lookup from an NVMe status to its "NAME: description" text. The first test fixes how
// the key is cut from the status, for example FFFF0123h & 3FFh = 123h, and the second walks the
// whole key range to check the form of each text.
TEST(NvmeStatusNames, LookupUsesTheLowTenBits) {
  EXPECT_STREQ(nvme_status_to_string(0x000), "SUCCESS: The command completed successfully");
  EXPECT_EQ(std::string(nvme_status_to_string(0x002)).rfind("INVALID_FIELD: ", 0), 0u);
  // SCT bit 10 (a vendor-specific type 4 on the wire) is outside the key.
  EXPECT_STREQ(nvme_status_to_string(0x402), nvme_status_to_string(0x002));
  EXPECT_STREQ(nvme_status_to_string(0xFFFF0123), nvme_status_to_string(0x123));
  EXPECT_STREQ(nvme_status_to_string(0x123),
               "Sanitize Prohibited While Persistent Memory Region is Enabled: A sanitize operation is prohibited "
               "while the Persistent Memory Region is enabled.");
  EXPECT_STREQ(nvme_status_to_string(0x11E),
               "BOOT PARTITION WRITE PROHIBITED: The command is trying to modify a Boot Partition while it is locked");
  for (unsigned int uiUnknown : {0x017u, 0x0FFu, 0x117u, 0x300u, 0x304u, 0x3FFu}) {
    EXPECT_STREQ(nvme_status_to_string(uiUnknown), "Unknown") << std::hex << uiUnknown;
  }
}

TEST(NvmeStatusNames, EveryEntryIsNameColonDescription) {
  int nNamed = 0;
  std::set<std::string> names;
  // 3FFh is the last key, as higher bits are dropped before the lookup.
  for (unsigned int uiKey = 0; uiKey <= 0x3FF; ++uiKey) {
    const std::string text = nvme_status_to_string(uiKey);
    if (text == "Unknown") continue;
    ++nNamed;
    const size_t nColon = text.find(": ");
    ASSERT_NE(nColon, std::string::npos) << std::hex << uiKey;
    EXPECT_GT(nColon, 0u) << std::hex << uiKey;
    // Two of the ten characters are the colon and space, so a description needs at least nine.
    EXPECT_GT(text.size(), nColon + 10) << std::hex << uiKey;
    EXPECT_TRUE(names.insert(text.substr(0, nColon)).second) << "name twice: " << text;
  }
  // Adding or removing a named status changes this count, so both must be updated together.
  EXPECT_EQ(nNamed, 86);
}

}  // namespace
