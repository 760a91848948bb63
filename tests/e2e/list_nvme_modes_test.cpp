// qpxcli -L -P, -L -i and -L -h on the demonstration host: the PCIe facts,
// the firmware slots (and a drive that refuses the slot log) and the host
// memory buffer of each NVMe drive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Runs the command-line program against a simulated host and checks its exit status and text for
// the NVMe listing modes. Each table row gives the options, an optional change to the host
// description, and the text that must or must not appear. The test builds the host first, because
// the program run that follows works on it, and then searches the captured output. Changes to the
// host go to the drive entry that Nvme0 looks up.
struct ModeCase {
  const char* strName;
  std::function<void(cJSON* pRoot)> edit;
  std::vector<std::string> args;
  int nExitStatus;
  std::vector<std::string> aExpected;  // in this order
  std::vector<std::string> aAbsent;
};

cJSON* Nvme0(cJSON* pRoot) {
  cJSON* pDrive = nullptr;
  cJSON_ArrayForEach(pDrive, cJSON_GetObjectItemCaseSensitive(pRoot, "drives")) {
    const cJSON* pId = cJSON_GetObjectItemCaseSensitive(pDrive, "id");
    // A missing id gives a null item and a numeric id has no valuestring, so the type check has to
    // come before the std::string is built.
    if (cJSON_IsString(pId) && std::string(pId->valuestring) == "nvme0") return pDrive;
  }
  return nullptr;
}

class ListNvmeModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ListNvmeModeTest, PrintsEachNvmeDrive) {
  const ModeCase& c = GetParam();
  simtest::SimHost host("demo", c.edit);
  const e2e::RunResult result = e2e::RunQpxcli(c.args);
  EXPECT_EQ(result.nExitStatus, c.nExitStatus) << result.strOut;
  // The search position moves past each match, so a repeated piece needs a second occurrence.
  // FirmwareSlotLogRefused lists the failure line twice, and the second one must follow the vmhba2
  // heading.
  size_t nAt = 0;
  for (const std::string& piece : c.aExpected) {
    const size_t nFound = result.strOut.find(piece, nAt);
    // The assertion ends the test here, since npos plus the length of the piece would wrap round
    // to a small offset.
    ASSERT_NE(nFound, std::string::npos) << "missing or out of order: [" << piece << "]\n" << result.strOut;
    nAt = nFound + piece.size();
  }
  for (const std::string& piece : c.aAbsent) {
    EXPECT_EQ(result.strOut.find(piece), std::string::npos) << piece << "\n" << result.strOut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ListNvmeModeTest,
    ::testing::Values(
        ModeCase{"Pcie", nullptr, {"-L", "-P"}, 0,
                 {"\nDevice Name            : vmhba1\n", "VendorId               : 1F31\n",
                  "PCI Path (B:D.F)       : 03:00.0\n", "ClassCode              : 010802\n",
                  "\nDevice Name            : vmhba2\n", "PCI Path (B:D.F)       : 04:00.0\n",
                  "PCIe information is retrieved successfully\nCMD_STATUS   : Success \n"},
                 {"STATUS_CODE  : 18"}},
        ModeCase{"FirmwareSlots", nullptr, {"-L", "-i"}, 0,
                 {"\nDevice Name  : vmhba1 \nActive Slot  : 1\n", "Slot 1       : ERFM11.1 (Read-Write)\n",
                  "\nDevice Name  : vmhba2 \n", "Slot 2       : Empty (Read-Write)\n",
                  "Firmware slot information retrieved successfully"},
                 {"STATUS_CODE  : 18"}},
        // vmhba1 refuses log 03h: reported, and the listing still fails.
        ModeCase{"FirmwareSlotLogRefused",
                 [](cJSON* pRoot) {
                   // The parsed tree becomes part of pRoot and is freed with it, so it needs no
                   // cJSON_Delete.
                   cJSON_AddItemToObject(Nvme0(pRoot), "faults",
                                         cJSON_Parse(R"({"fail": [{"nvme_opcode": 2, "sub": 3}]})"));
                 },
                 {"-L", "-i"}, 47,
                 {"\nDevice Name  : vmhba1\nGetting the firmware slot information is failed\n", "STATUS_CODE  : 47 \n",
                  "\nDevice Name  : vmhba2 \n", "Getting the firmware slot information is failed\n"},
                 {"Slot 1       : ERFM11.1"}},
        ModeCase{"HostMemoryBuffer",
                 [](cJSON* pRoot) {
                   cJSON* pDrive = Nvme0(pRoot);
                   cJSON_AddNumberToObject(pDrive, "hmpre", 8192);
                   // The address is printed as two 32-bit halves in decimal: 0x180000000 has the
                   // lower half 0x80000000, which is 2147483648, and the upper half 1.
                   cJSON_AddItemToObject(pDrive, "hmb", cJSON_Parse(R"({"descriptor_address": "0x180000000"})"));
                 },
                 {"-L", "-h"}, 0,
                 {"\nDevice Name          : vmhba1 \nHMB Supported        : Yes\n", "HMB Preferred Size   : 8192\n",
                  "HMB Enabled          : Yes\n", "HMB Lower Address    : 2147483648\n",
                  "HMB Upper Address    : 1\n", "\nDevice Name          : vmhba2 \nHMB Supported        : No\n",
                  "HMB information retrieved successfully"},
                 {"STATUS_CODE  : 18"}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.strName); });

}  // namespace
