// NVMe admin commands as the simulated host's NVMe driver receives them
// through the management interface: the request record's namespace byte,
// direction and time-out, the completion, and the adapter lock.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/status.h"
#include "platform/platform.h"
#include "transport/nvme_admin.h"
#include "transport/nvme_mgmt.h"
#include "transport_test_host.h"

using transport_test::HostJson;
using transport_test::MakeDrive;
using transport_test::TraceNumber;

namespace {

// Builds admin commands with Command, sends them to adapter vmhba1 of a simulated host and checks
// what the driver received in the "nvme" trace. Results come back on two paths: the returned
// status and cmd.uiReturnCode. A successful status does not mean that the drive accepted the
// command, since the completion is left in uiReturnCode and just some Firmware Commit and Format
// outcomes are turned into a status. Loops that read the trace clear it before each send. Further
// tests cover locking, host failures and controller state.
std::unique_ptr<DRIVE_INFO> Nvme0() { return MakeDrive(NVME, "vmhba1", 1); }

NVME_ADMIN_COMMAND Command(uint8_t ucOpcode, uint32_t uiNamespaceId = 0, uint32_t uiCDW10 = 0) {
  NVME_ADMIN_COMMAND cmd;
  // Zeroing the whole record first matters: the submission entry goes out as it stands, so stray
  // stack bytes would reach the driver, and uiReturnCode would start with garbage.
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = ucOpcode;
  cmd.uiNamespaceId = uiNamespaceId;
  cmd.uiCDW10 = uiCDW10;
  return cmd;
}

// Adds faults.fail rows to the NVMe drive (entry 4 of the host).
void AddNvmeFaults(cJSON* root, const char* strRows) {
  cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 4);
  cJSON* faults = cJSON_CreateObject();
  // The tree takes ownership of each added item, so nothing is freed here. Rows that do not parse
  // give a null item, which cJSON declines to add, and the drive then runs without faults.
  cJSON_AddItemToObject(faults, "fail", cJSON_Parse(strRows));
  cJSON_AddItemToObject(drive, "faults", faults);
}

TEST(NvmeAdmin, NamespaceByte) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme0();
  // Both 0 and FFFFFFFFh have to arrive as FFh while 1 and 2 arrive as they are. The low byte of
  // the id alone would give 00h for 0.
  struct Case {
    uint32_t uiNamespaceId;
    int nByte;
  } cases[] = {{0xFFFFFFFF, 0xFF}, {0, 0xFF}, {1, 0x01}, {2, 0x02}};
  for (const Case& c : cases) {
    host.ClearTrace();
    NVME_ADMIN_COMMAND cmd = Command(0x06, c.uiNamespaceId, 0);  // Identify, CNS 0
    unsigned char buffer[4096];
    ASSERT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_SUCCESS);
    auto trace = host.Trace("nvme");
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(TraceNumber(trace[0], "namespace_byte"), c.nByte) << std::hex << c.uiNamespaceId;
    // The submission entry goes out unchanged: NSID at bytes 4-7, little-endian.
    EXPECT_EQ(trace[0].strBytes.substr(0, 16),
              c.uiNamespaceId == 0xFFFFFFFF ? "06000000ffffffff"
              : c.uiNamespaceId == 0        ? "0600000000000000"
                                            : "06000000" + std::string(c.uiNamespaceId == 1 ? "01" : "02") + "000000");
  }
}

TEST(NvmeAdmin, DirectionFollowsTheOpcodeTransferBits) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme0();
  // NVMe standard: opcode bits 1:0 are the data transfer, 01b host
  // to device, 10b device to host; 00b and 11b with data read from the drive.
  struct Case {
    // Worked from the low two bits: 11h & 3 = 1 gives "out", 0Ah & 3 = 2 gives "in", while C4h & 3
    // = 0 and CFh & 3 = 3 fall to "in" as well.
    uint8_t ucOpcode;
    const char* strDirection;
  } cases[] = {
      {0x02, "in"},   // Get Log Page
      {0x06, "in"},   // Identify
      {0x09, "out"},  // Set Features with data
      {0x0A, "in"},   // Get Features
      {0x0D, "out"},  // Namespace Management (create data)
      {0x11, "out"},  // Firmware Image Download
      {0x15, "out"},  // Namespace Attachment (controller list)
      {0x81, "out"},  // Security Send
      {0x82, "in"},   // Security Receive
      {0xC1, "out"},  // vendor request write
      {0xC2, "in"},   // vendor response read
      {0xC4, "in"},   // vendor, 00b
      {0xC5, "out"},  // vendor write
      {0xCF, "in"},   // vendor, 11b
      {0xFA, "in"},   // vendor read
      {0xFD, "out"},  // vendor write
  };
  for (const Case& c : cases) {
    host.ClearTrace();
    NVME_ADMIN_COMMAND cmd = Command(c.ucOpcode);
    unsigned char buffer[512] = {};
    SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10);
    auto trace = host.Trace("nvme");
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].strDirection, c.strDirection) << "opcode " << std::hex << int(c.ucOpcode);
    EXPECT_EQ(trace[0].ullLength, 512u);
  }
  // Without data the direction byte stays that of a zeroed record (0, host
  // to device) and the length is 0.
  host.ClearTrace();
  // 14h ends in 00b, which with data would mean "in". The expected "out" shows that the opcode
  // bits count only when there is data.
  NVME_ADMIN_COMMAND cmd = Command(0x14, 1, 1);  // Device Self-test, short
  SendNVMEAdminCommand(pDrive.get(), &cmd, nullptr, 0, 10);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strDirection, "out");
  EXPECT_EQ(trace[0].ullLength, 0u);
}

TEST(NvmeAdmin, TimeOutReachesTheDriverInMicroseconds) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme0();
  for (int nSeconds : {1, 60, 1200}) {
    host.ClearTrace();
    NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
    unsigned char buffer[4096];
    SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, nSeconds);
    auto trace = host.Trace("nvme");
    ASSERT_EQ(trace.size(), 1u);
    // The cast makes the product 64 bits wide. 1200 s become 1,200,000,000 us; the SCSI path
    // counts in ms, where the same time would be 1,200,000.
    EXPECT_EQ(trace[0].ullTimeout, static_cast<uint64_t>(nSeconds) * 1000000u);
  }
}

TEST(NvmeAdmin, CompletionIsLeftForTheCaller) {
  // Get Log Page answered with SCT 1, SC 09h (Invalid Log Page).
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    AddNvmeFaults(root, R"([{"nvme_opcode": 2, "sct": 1, "sc": 9, "dnr": true}])");
  });
  auto pDrive = Nvme0();
  // CDW10 bits 31:16 hold the dword count less one: 7Fh + 1 = 128 dwords of 4 bytes, the 512 bytes
  // of the buffer. Bits 7:0 pick log page C0h.
  NVME_ADMIN_COMMAND cmd = Command(0x02, 0xFFFFFFFF, 0x007F00C0);
  unsigned char buffer[512];
  EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_SUCCESS);
  // 1 * 256 + 9 = 265 = 109h. The dnr flag of the fault row does not show up in the value.
  EXPECT_EQ(cmd.uiReturnCode, 0x109u);  // SCT * 256 + SC
}

TEST(NvmeAdmin, IdentifyControllerResultAndSuccess) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme0();
  NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
  // Command has already zeroed the field, so without a preset the check for 0 would pass even if
  // the call never wrote it.
  cmd.uiReturnCode = 0xDEAD;  // stale results of an earlier command
  unsigned char buffer[4096] = {};
  ASSERT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_SUCCESS);
  EXPECT_EQ(cmd.uiReturnCode, 0u);
  // Identify Controller: serial number at bytes 4-23.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 4), 7), "SERIAL3");
}

struct JudgedCase {
  const char* strName;
  uint8_t ucOpcode;
  // The low byte has to differ between rows of one opcode, or the wrong fault row could answer.
  // 0Ah = 001 010b is action 1, slot 2; 1Bh = 011 011b is action 3, slot 3.
  uint32_t uiCDW10;
  int nModel;
  // The same completion can map differently: 111h is a restart status for commit action 1 but
  // success for action 3, and 10Ah is an I/O error for Format on P8M60MAX but success on another
  // model.
  int nExpected;
  uint32_t uiReturnCode;
};

// Firmware Commit CDW10: slot bits 2:0, commit action bits 5:3. Rows are
// told apart by CDW10 bits 7:0 (the fault's "sub").
const JudgedCase kJudgedCases[] = {
    {"commit_action1_success", 0x10, 0x09, 0, QPX_STATUS_SUCCESS, 0x000},
    {"commit_action1_conventional_reset", 0x10, 0x0A, 0, QPX_STATUS_SUCCESS, 0x10B},
    {"commit_action1_requires_reset", 0x10, 0x0B, 0, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, 0x111},
    {"commit_action1_invalid_slot", 0x10, 0x0C, 0, QPX_STATUS_IO_ERROR, 0x106},
    {"commit_action2_conventional_reset", 0x10, 0x11, 0, QPX_STATUS_SUCCESS, 0x10B},
    {"commit_action2_invalid_image_left_to_caller", 0x10, 0x12, 0, QPX_STATUS_SUCCESS, 0x107},
    {"commit_action3_requires_reset_left_to_caller", 0x10, 0x1B, 0, QPX_STATUS_SUCCESS, 0x111},
    {"format_p8m60max_invalid_format", 0x80, 0x01, P8M60MAX, QPX_STATUS_IO_ERROR, 0x10A},
    {"format_p8m60pro_conventional_reset", 0x80, 0x02, P8M60PRO, QPX_STATUS_SUCCESS, 0x10B},
    {"format_other_model_left_to_caller", 0x80, 0x03, 0, QPX_STATUS_SUCCESS, 0x10A},
};

TEST(NvmeAdmin, FirmwareCommitAndFormatStatusMapping) {
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    std::string rows = "[";
    for (const JudgedCase& c : kJudgedCases) {
      if (rows.size() > 1) rows += ",";
      // The code is split again for the fault row: 10Bh >> 8 = 1 is the SCT, 10Bh & FFh = 11 the
      // SC.
      rows += "{\"nvme_opcode\": " + std::to_string(c.ucOpcode) + ", \"sub\": " + std::to_string(c.uiCDW10) +
              ", \"sct\": " + std::to_string(c.uiReturnCode >> 8) + ", \"sc\": " +
              std::to_string(c.uiReturnCode & 0xFF) + "}";
    }
    AddNvmeFaults(root, (rows + "]").c_str());
  });
  for (const JudgedCase& c : kJudgedCases) {
    auto pDrive = Nvme0();
    pDrive->eModel = static_cast<DRIVE_MODEL>(c.nModel);
    NVME_ADMIN_COMMAND cmd = Command(c.ucOpcode, c.ucOpcode == 0x80 ? 1 : 0, c.uiCDW10);
    EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, nullptr, 0, 120), c.nExpected) << c.strName;
    EXPECT_EQ(cmd.uiReturnCode, c.uiReturnCode) << c.strName;
  }
}

TEST(NvmeAdmin, AdapterNotListedTakesAndReleasesItsLock) {
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(NVME, "vmhba7", 7);
  NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
  unsigned char buffer[4096];
  EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_DRIVE_NOT_FOUND);
  const std::string path = host.MappedPath("/tmp/.vmhba7");
  struct stat st;
  // The lock is taken before the adapter is looked up, so even this failure leaves a lock file
  // behind, unlike a missing SATA device, which leaves none.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // released again
  close(fd);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

TEST(NvmeAdmin, AdapterLockHeldElsewhereGivesBusy) {
  simtest::SimHost host(HostJson());
  ASSERT_TRUE(host.HoldLock("nvme0"));
  auto pDrive = Nvme0();
  NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
  unsigned char buffer[4096];
  const uint64_t ullStart = PlatformMonotonicMs();
  EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_GE(PlatformMonotonicMs() - ullStart, 2000u);
  EXPECT_TRUE(host.Trace("nvme").empty());
  VMWARE_CONTROLLER_STATUS eStatus = CONTROLLER_ONLINE;
  // Changing the state needs the same adapter lock, reading it does not. The refused change has to
  // leave the controller online.
  EXPECT_EQ(SetVMwareControllerStatus(pDrive.get(), CONTROLLER_OFFLINE), QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_EQ(GetVMwareControllerStatus(pDrive.get(), eStatus), QPX_STATUS_SUCCESS);  // takes no lock
  EXPECT_EQ(eStatus, CONTROLLER_ONLINE);
}

TEST(NvmeAdmin, PlantedLinkAtTheAdapterLockIsNotFollowed) {
  simtest::SimHost host(HostJson());
  // The link points at an existing file, which must stay untouched.
  const std::string victim = host.Folder() + "/victim";
  FILE* pVictim = fopen(victim.c_str(), "w");
  ASSERT_NE(pVictim, nullptr);
  fputs("keep", pVictim);
  fclose(pVictim);
  ASSERT_EQ(symlink(victim.c_str(), host.MappedPath("/tmp/.vmhba1").c_str()), 0);
  auto pDrive = Nvme0();
  NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
  unsigned char buffer[4096];
  EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_IO_ERROR);
  struct stat victimStat;
  ASSERT_EQ(stat(victim.c_str(), &victimStat), 0);
  EXPECT_EQ(victimStat.st_size, 4);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

TEST(NvmeAdmin, HostFailures) {
  {
    // Each block builds its own host, and the first is gone before the second starts. This fault
    // sits at the root and hits the whole management interface; the one in the second block
    // belongs to drive entry 4.
    simtest::SimHost host(HostJson(), [](cJSON* root) {
      cJSON_AddItemToObject(root, "faults", cJSON_Parse(R"({"nvme_mgmt_unavailable": true})"));
    });
    auto pDrive = Nvme0();
    NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
    unsigned char buffer[4096];
    EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10),
              QPX_STATUS_INSUFFICIENT_RESOURCES);
    nvme_adapter_list list;
    EXPECT_EQ(GetAdapterInfoList(&list), QPX_STATUS_INSUFFICIENT_RESOURCES);
    // The null pointer is refused even while the interface is down, so the argument check comes
    // first.
    EXPECT_EQ(GetAdapterInfoList(nullptr), QPX_STATUS_INVALID_PARAMETER);
  }
  {
    simtest::SimHost host(HostJson(), [](cJSON* root) {
      cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 4);
      cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"transport_fail": true})"));
    });
    auto pDrive = Nvme0();
    NVME_ADMIN_COMMAND cmd = Command(0x06, 0, 1);
    unsigned char buffer[4096];
    EXPECT_EQ(SendNVMEAdminCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_IO_ERROR);
  }
}

TEST(NvmeAdmin, ControllerOnlineAndOffline) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme0();
  // Starts as the opposite of the first expected answer, so the call has to write it.
  VMWARE_CONTROLLER_STATUS eStatus = CONTROLLER_OFFLINE;
  ASSERT_EQ(GetVMwareControllerStatus(pDrive.get(), eStatus), QPX_STATUS_SUCCESS);
  EXPECT_EQ(eStatus, CONTROLLER_ONLINE);
  ASSERT_EQ(SetVMwareControllerStatus(pDrive.get(), CONTROLLER_OFFLINE), QPX_STATUS_SUCCESS);
  ASSERT_EQ(GetVMwareControllerStatus(pDrive.get(), eStatus), QPX_STATUS_SUCCESS);
  EXPECT_EQ(eStatus, CONTROLLER_OFFLINE);
  ASSERT_EQ(SetVMwareControllerStatus(pDrive.get(), CONTROLLER_ONLINE), QPX_STATUS_SUCCESS);
  ASSERT_EQ(GetVMwareControllerStatus(pDrive.get(), eStatus), QPX_STATUS_SUCCESS);
  EXPECT_EQ(eStatus, CONTROLLER_ONLINE);
  int nRequests = 0;
  for (const auto& r : host.Trace("mgmt")) {
    const double request = TraceNumber(r, "request");
    // Records with a negative number are passed over. The three status reads thus add no counted
    // request: 10 and 9 belong to the two changes.
    if (request >= 0) {
      EXPECT_EQ(request, nRequests == 0 ? 10 : 9);  // offline, then online
      ++nRequests;
    }
  }
  // Without this count an empty trace would skip the loop and pass.
  EXPECT_EQ(nRequests, 2);

  auto pUnlisted = MakeDrive(NVME, "vmhba9", 9);
  // The two calls report the same missing adapter with different statuses, so a caller cannot test
  // for a single code.
  EXPECT_EQ(GetVMwareControllerStatus(pUnlisted.get(), eStatus), QPX_STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(SetVMwareControllerStatus(pUnlisted.get(), CONTROLLER_ONLINE), QPX_STATUS_DRIVE_NOT_FOUND);
}

TEST(NvmeAdmin, IoCommandsAndTheSecondEntryAreNotAvailable) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme0();
  NVME_ADMIN_COMMAND cmd = Command(0x02);
  unsigned char buffer[512];
  unsigned char* pBuffer = buffer;
  int nSize = sizeof buffer;
  EXPECT_EQ(SendNVMEIOCommand(pDrive.get(), &cmd, buffer, sizeof buffer, 10), QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER);
  EXPECT_EQ(SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nSize, 10, true), QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER);
  EXPECT_TRUE(host.Trace().empty());
}

}  // namespace
