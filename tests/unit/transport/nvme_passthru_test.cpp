// The raw NVMe entries on a host whose driver carries them (host member
// "nvme_passthru"): the admin command addressed by adapter name with the
// caller's direction, and the I/O command, as the simulated driver receives
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/status.h"
#include "transport/nvme_admin.h"
#include "transport_test_host.h"

using transport_test::HostJson;
using transport_test::MakeDrive;
using transport_test::TraceNumber;

using simtest::TraceText;

namespace {

void CarryPassthru(cJSON* root) { cJSON_AddBoolToObject(root, "nvme_passthru", true); }

// Adds faults.fail rows to the NVMe drive (entry 4 of the host).
void CarryWithFaults(cJSON* root, const char* strRows) {
  CarryPassthru(root);
  cJSON* faults = cJSON_CreateObject();
  cJSON_AddItemToObject(faults, "fail", cJSON_Parse(strRows));
  cJSON_AddItemToObject(cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 4), "faults", faults);
}

NVME_ADMIN_COMMAND Command(uint8_t ucOpcode, uint32_t uiCDW10) {
  NVME_ADMIN_COMMAND cmd;
  memset(&cmd, 0, sizeof cmd);
  cmd.ucOpcode = ucOpcode;
  cmd.uiCDW10 = uiCDW10;
  return cmd;
}

TEST(NvmePassthru, AdminCommandByAdapterName) {
  simtest::SimHost host(HostJson(), CarryPassthru);
  NVME_ADMIN_COMMAND cmd = Command(0x06, 1);  // Identify, CNS 01h
  unsigned char buffer[4096];
  memset(buffer, 0xEE, sizeof buffer);
  unsigned char* pBuffer = buffer;
  int nLength = sizeof buffer;
  ASSERT_EQ(SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nLength, 10, true), QPX_STATUS_SUCCESS);
  // Identify Controller bytes 24-63: the model number, blank padded.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 24), 9), "NVMEMODEL");
  EXPECT_EQ(pBuffer, buffer);
  EXPECT_EQ(nLength, 4096);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strDevice, "vmhba1");
  EXPECT_EQ(trace[0].strDirection, "in");
  EXPECT_EQ(trace[0].ullLength, 4096u);
  EXPECT_EQ(trace[0].ullTimeout, 10000000u);
  EXPECT_EQ(trace[0].strBytes.substr(80, 8), "01000000");  // CDW10 at bytes 40-43
}

TEST(NvmePassthru, DirectionIsTheCallers) {
  simtest::SimHost host(HostJson(), CarryPassthru);
  // Set Features (09h) with 16 bytes from the host: the bytes reach the drive.
  NVME_ADMIN_COMMAND cmd = Command(0x09, 0x7F);
  unsigned char data[16];
  memset(data, 0xA5, sizeof data);
  unsigned char* pBuffer = data;
  int nLength = sizeof data;
  SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nLength, 10, false);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strDirection, "out");
  EXPECT_EQ(TraceText(trace[0], "data"), std::string("a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5"));

  // Identify sent as a write is refused by the driver: nothing completes.
  host.ClearTrace();
  cmd = Command(0x06, 1);
  unsigned char buffer[4096];
  pBuffer = buffer;
  nLength = sizeof buffer;
  EXPECT_EQ(SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nLength, 10, false), QPX_STATUS_IO_ERROR);
  EXPECT_EQ(host.Trace("nvme").at(0).strResult, "driver 16");
}

TEST(NvmePassthru, CompletionStatusAndDeviceWords) {
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    CarryWithFaults(root, R"([{"nvme_opcode": 6, "sct": 0, "sc": 2}, {"nvme_opcode": 2, "sct": 1, "sc": 9}])");
  });
  unsigned char buffer[4096];
  unsigned char* pBuffer = buffer;
  int nLength = sizeof buffer;
  NVME_ADMIN_COMMAND cmd = Command(0x06, 1);
  EXPECT_EQ(SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nLength, 10, true), QPX_STATUS_NVME_ERROR);
  EXPECT_EQ(cmd.uiReturnCode, 0x002u);
  cmd = Command(0x02, 0x007F0002);
  EXPECT_EQ(SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nLength, 10, true), QPX_STATUS_NVME_ERROR);
  EXPECT_EQ(cmd.uiReturnCode, 0x109u);  // SCT in bits 8-10

  // Only a listed adapter name is accepted; nothing else is opened or sent.
  host.ClearTrace();
  for (const char* strWord : {"vmhba9", "vmhba1x", "VMHBA1", "vmhba", "/vmfs/devices/disks/vmhba1", ""}) {
    cmd = Command(0x06, 1);
    EXPECT_EQ(SendNVMEAdminCommand1(strWord, &cmd, &pBuffer, &nLength, 10, true), QPX_STATUS_DRIVE_NOT_FOUND)
        << strWord;
  }
  EXPECT_TRUE(host.Trace("nvme").empty());

  // A length without a buffer is refused before anything is sent.
  pBuffer = nullptr;
  EXPECT_EQ(SendNVMEAdminCommand1("vmhba1", &cmd, &pBuffer, &nLength, 10, true), QPX_STATUS_INVALID_PARAMETER);
}

TEST(NvmePassthru, IoCommand) {
  simtest::SimHost host(HostJson(), CarryPassthru);
  auto pDrive = MakeDrive(NVME, "vmhba1", 1);
  NVME_ADMIN_COMMAND cmd = Command(0x00, 0);  // Flush
  cmd.uiNamespaceId = 1;
  EXPECT_EQ(SendNVMEIOCommand(pDrive.get(), &cmd, nullptr, 0, 10), QPX_STATUS_SUCCESS);
  EXPECT_EQ(cmd.uiReturnCode, 0u);
  cmd = Command(0x7C, 0);  // an I/O opcode the controller does not serve
  EXPECT_EQ(SendNVMEIOCommand(pDrive.get(), &cmd, nullptr, 0, 10), QPX_STATUS_SUCCESS);
  EXPECT_EQ(cmd.uiReturnCode, 0x001u);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(TraceText(trace[0], "queue"), "io");
  EXPECT_EQ(TraceNumber(trace[0], "namespace_byte"), 1);
}

}  // namespace
