// The part number of SMART log B0h and the label of SMART log DFh, read from
// a simulated SATA drive whose logs come from blob files.
#include <gtest/gtest.h>

#include <string>

#include "drive/part_number_from_logs.h"
#include "unit/drive/sim_sata_fixture.h"

namespace {

// SMART log B0h, one page: bytes 28-34 hold the part number; the bytes
// around it are filler that must not be taken.
const char kLogB0[] =
    "# bytes 0-27: filler\n"
    "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41\n"
    "41 41 41 41 41 41 41 41 41 41 41 41\n"
    "# bytes 28-34: part number \"PN12345\"\n"
    "50 4E 31 32 33 34 35\n"
    "# bytes 35-37: \"XYZ\"\n"
    "58 59 5A\n";

// SMART log DFh, one page: bytes 20-49 hold the label.
const char kLogDF[] =
    "# bytes 0-19: filler\n"
    "2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D 2D\n"
    "# bytes 20-49: label \"8S1234567890ABCDEFGHIJKLMNOPQR\"\n"
    "38 53 31 32 33 34 35 36 37 38 39 30 41 42 43 44\n"
    "45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52\n"
    "# bytes 50-51: \"!!\"\n"
    "21 21\n";

const char kLogs[] =
    R"(, "logs": {"0xB0": {"pages": 1, "hex": "b0.hex"}, "0xDF": {"pages": 1, "hex": "df.hex"}})";

struct LabelCase {
  const char* strName;
  std::string strExtra;  // further members of the drive entry
  bool bDfLabel;         // Get8SLabel, else GetMPNFromLogPage
  QPX_STATUS eStatus;
  const char* strExpected;  // the output starts as "keep"
};

TEST(PartNumberFromLogs, ReadsTheLabels) {
  const LabelCase cases[] = {
      {"part number of B0h", kLogs, false, QPX_STATUS_SUCCESS, "PN12345"},
      {"label of DFh", kLogs, true, QPX_STATUS_SUCCESS, "8S1234567890ABCDEFGHIJKLMNOPQR"},
      {"no B0h log", "", false, QPX_STATUS_PAGE_NOT_FOUND, "keep"},
      // A log longer than the one page read: refused, nothing written.
      {"two-page B0h log", R"(, "logs": {"0xB0": {"pages": 2, "hex": "b0.hex"}})", false,
       QPX_STATUS_INSUFFICIENT_MEMORY, "keep"},
      {"failed SMART READ LOG",
       std::string(kLogs) + R"(, "faults": {"fail": [{"ata_opcode": "0xB0", "sub": "0xD5"}]})", true,
       QPX_STATUS_ATA_ERROR_CMD_ABORTED, "keep"},
  };
  for (const LabelCase& c : cases) {
    simtest::SimHost host(sim_sata::HostJson(c.strExtra));
    sim_sata::WriteBlob(host, "b0.hex", kLogB0);
    sim_sata::WriteBlob(host, "df.hex", kLogDF);
    auto pDrive = sim_sata::Record();
    char strText[LOG_LABEL_SIZE] = "keep";
    const QPX_STATUS eStatus = c.bDfLabel ? Get8SLabel(pDrive.get(), strText) : GetMPNFromLogPage(pDrive.get(), strText);
    EXPECT_EQ(eStatus, c.eStatus) << c.strName;
    EXPECT_STREQ(strText, c.strExpected) << c.strName;
  }
}

TEST(PartNumberFromLogs, ReadIsSmartReadLogOfOnePage) {
  simtest::SimHost host(sim_sata::HostJson(kLogs));
  sim_sata::WriteBlob(host, "b0.hex", kLogB0);
  auto pDrive = sim_sata::Record();
  char strMPN[LOG_PART_NUMBER_SIZE] = {};
  ASSERT_EQ(GetMPNFromLogPage(pDrive.get(), strMPN), QPX_STATUS_SUCCESS);
  auto smart = sim_sata::AtaCommands(host, "b0");
  ASSERT_EQ(smart.size(), 2u);
  // SMART READ LOG (D5h) of the directory (log 00h), then of log B0h; count
  // 1, LBA mid 4Fh, LBA high C2h, device A0h.
  EXPECT_EQ(smart[0].strTaskFile, "d501004fc2a0b0");
  EXPECT_EQ(smart[1].strTaskFile, "d501b04fc2a0b0");
}

TEST(PartNumberFromLogs, RefusedArguments) {
  simtest::SimHost host(sim_sata::HostJson(kLogs));
  auto pDrive = sim_sata::Record();
  char strText[LOG_LABEL_SIZE] = {};
  EXPECT_EQ(GetMPNFromLogPage(nullptr, strText), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(Get8SLabel(pDrive.get(), nullptr), QPX_STATUS_INVALID_PARAMETER);
  auto pNvme = drive_fixture::NewDrive(NVME, P4G10ECO);
  EXPECT_EQ(GetMPNFromLogPage(pNvme.get(), strText), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(Get8SLabel(pNvme.get(), strText), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_TRUE(host.Trace("ata").empty());
}

}  // namespace
