// The SMBus lines of the detailed listing on the demonstration host, whose two
// NVMe drives (a P8M60PRO and a P8S90PRO) answer the SMBus state queries:
// the listing ends with status 0, and a state switched off in the drive's
// entry shows as "Disabled".
#include <gtest/gtest.h>

#include <string>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// The lines of one drive's block, from its "Device Name" line to the next.
std::string BlockOf(const std::string& output, const std::string& adapter) {
  const size_t begin = output.find("\nDevice Name          : " + adapter + "\n");
  if (begin == std::string::npos) return std::string();
  const size_t end = output.find("\nDevice Name", begin + 1);
  return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void SetSmbusState(cJSON* pRoot, int nDrive, const char* strMember, int nState) {
  cJSON* pDrive = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(pRoot, "drives"), nDrive);
  cJSON* pSmbus = cJSON_AddObjectToObject(pDrive, "smbus");
  cJSON_AddNumberToObject(pSmbus, strMember, nState);
}

TEST(NvmeSmbusListTest, DemonstrationHostShowsTheStatesAndSucceeds) {
  simtest::SimHost host("demo");
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d"});
  for (const char* adapter : {"vmhba1", "vmhba2"}) {
    const std::string block = BlockOf(result.strOut, adapter);
    ASSERT_FALSE(block.empty()) << adapter << "\n" << result.strOut;
    EXPECT_NE(block.find("\nVPD SMBUS            : Enabled\nNVME SMBUS           : Enabled\n"), std::string::npos)
        << block;
    EXPECT_EQ(block.find("failed"), std::string::npos) << block;
  }
  EXPECT_NE(result.strOut.find("\nListing the detailed drive information is retrieved successfully\n"
                               "CMD_STATUS   : Success \nSTATUS_CODE  : 0 \n"),
            std::string::npos)
      << result.strOut;
  EXPECT_EQ(result.nExitStatus, 0);
}

TEST(NvmeSmbusListTest, SwitchedOffStatesShowAsDisabled) {
  // Drives 4 and 5 of the template are the NVMe drives on vmhba1 and vmhba2.
  simtest::SimHost host("demo", [](cJSON* pRoot) {
    SetSmbusState(pRoot, 4, "vpd", 0xFF);
    SetSmbusState(pRoot, 5, "nvme_mi", 0xFF);
  });
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d"});
  EXPECT_NE(BlockOf(result.strOut, "vmhba1").find("\nVPD SMBUS            : Disabled\nNVME SMBUS           : Enabled\n"),
            std::string::npos)
      << result.strOut;
  EXPECT_NE(BlockOf(result.strOut, "vmhba2").find("\nVPD SMBUS            : Enabled\nNVME SMBUS           : Disabled\n"),
            std::string::npos)
      << result.strOut;
  EXPECT_EQ(result.nExitStatus, 0);
}

}  // namespace
