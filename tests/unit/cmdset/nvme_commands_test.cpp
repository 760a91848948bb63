// NVMe identify, feature and security commands against the simulated
// controller: the completion is judged (a rejected command fails with its
// mapped status), the namespace rule of the client set, the volatile write
// cache, and the small judgements of the command set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_drive_checks.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/nvme_status.h"
#include "cmdset_test_host.h"

using cmdset_test::Cdw;
using cmdset_test::HostJson;
using cmdset_test::Nvme;

namespace {

// Checks NVMe commands from the call down to the submission entry the simulator traced, and from
// the completion back up to the returned status. Tests that send commands create a SimHost first,
// take a record from Nvme(), and read the command dwords from the trace with Cdw. The status
// mapping and the NvmeChecks tests need no host, because they work on plain values or on fields
// set in the record. The record and the simulated controller are configured separately, so a test
// can make them disagree.
TEST(NvmeCommands, RejectedCommandsFailWithTheMappedStatus) {
  struct Case {
    const char* strName;
    const char* strSimExtra;
    // Wrapping each command in one signature lets a single loop run them all; calls that need no
    // data ignore the buffer.
    std::function<int(PDRIVE_INFO, unsigned char*)> call;
    int nStatus;
  } cases[] = {
      {"identify, invalid field", R"(, "faults": {"fail": [{"nvme_opcode": 6, "sct": 0, "sc": 2}]})",
       [](PDRIVE_INFO d, unsigned char* b) { return NVMEIdentifyController(d, b); },
       QPX_STATUS_NVME_ERROR_INVALID_FIELD},
      {"identify, invalid namespace", "",
       [](PDRIVE_INFO d, unsigned char* b) { return NVMEIdentifyNamespace(d, 9, b); },
       QPX_STATUS_NVME_ERROR_INVALID_NAMESPACE},
      {"log the drive lacks", "",
       [](PDRIVE_INFO d, unsigned char* b) { return NVMEGetLogPage(d, 0xC5, b, 512, 0, 0); },
       QPX_STATUS_NVME_ERROR_INVALID_LOG_PAGE},
      // The record says MDTS 5 (128 KiB) but the controller takes 8 KiB.
      {"piece beyond the drive's MDTS", R"(, "mdts": 1)",
       [](PDRIVE_INFO d, unsigned char* b) { return NVMEGetLogPage(d, 0xC0, b, 4096 * 4, 0, 0); },
       QPX_STATUS_NVME_ERROR_INVALID_FIELD},
      {"unknown feature", "",
       [](PDRIVE_INFO d, unsigned char*) { return NVMEGetFeatures(d, 0x7F, nullptr, nullptr, 0, 0); },
       QPX_STATUS_NVME_ERROR_INVALID_FIELD},
      {"security receive, invalid opcode", R"(, "faults": {"fail": [{"nvme_opcode": 130, "sct": 0, "sc": 1}]})",
       [](PDRIVE_INFO d, unsigned char* b) { return NVMESecurityReceive(d, 0x01000100, b, 512); },
       QPX_STATUS_NVME_ERROR_INVALID_OPCODE},
      {"set features is judged as failed", "",
       [](PDRIVE_INFO d, unsigned char*) { return NVMESetFeatures(d, 0x0D, 1, true, nullptr); },
       QPX_STATUS_COMMAND_FAILED},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(c.strSimExtra));
    auto pDrive = Nvme();
    // 16,384 bytes cover the largest request in the table, the log read of 4096 * 4.
    std::vector<unsigned char> buffer(16384, 0);
    EXPECT_EQ(c.call(pDrive.get(), buffer.data()), c.nStatus) << c.strName;
    // A non-empty trace proves that the command was sent, so the failure was judged from its
    // completion and not from a check beforehand.
    EXPECT_FALSE(host.Trace("nvme").empty()) << c.strName;
  }
}

TEST(NvmeCommands, StatusMapping) {
  struct Case {
    // The low 8 bits are the status code and the next 3 the status code type: 0x106 is type 1,
    // code 06h. With the higher bits masked off, 0x802 becomes 0x002 and maps to 44 like the row
    // above.
    uint32_t uiStatus;
    int nStatus;
  } cases[] = {
      {0x001, 43}, {0x002, 44}, {0x004, 45}, {0x00B, 49}, {0x015, 183}, {0x106, 41}, {0x109, 51},
      {0x11D, 77}, {0x703, 200}, {0x7C1, 65}, {0x7FF, 163},
      {0x1FF, QPX_STATUS_IO_ERROR},   // no row of its own
      {0x802, 44},                    // bits above the 11 of SCT and SC do not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetQPXStatusFromNVMEStatusCode("test", "vmhba1", 0x06, c.uiStatus), c.nStatus) << std::hex << c.uiStatus;
}

// The three identify calls are traced in the order sent, so trace[0] to trace[2] match the
// controller, zoned and namespace list calls. Another command added between them would shift these
// indexes.
TEST(NvmeCommands, IdentifyData) {
  simtest::SimHost host(HostJson(R"(, "zns": {"zasl": 3}, "oacs": "0x0016")"));
  auto pDrive = Nvme();
  NVME_IDD_CNTL_DATA controller;
  ASSERT_EQ(NVMEIdentifyController(pDrive.get(), reinterpret_cast<unsigned char*>(&controller)), QPX_STATUS_SUCCESS);
  // The serial number is a fixed-width field padded with spaces and without a terminator, so the
  // length is given explicitly.
  EXPECT_EQ(std::string(controller.controller_capabilities.strSerialNumber, 8), "NVME0001");
  // The braces make a temporary copy, so EXPECT_EQ does not bind a reference to the structure's
  // field.
  EXPECT_EQ(int{controller.admin_command_capabilities.usOACS}, 0x0016);
  NVME_ZNS_IDD_CNTL_DATA zoned;
  ASSERT_EQ(NVMEIdentify(pDrive.get(), reinterpret_cast<unsigned char*>(&zoned), 0, NVME_CNS_CSI_CONTROLLER,
                         NVME_IDENTIFY_CSI_ZONED),
            QPX_STATUS_SUCCESS);
  EXPECT_EQ(zoned.zasl, 3);
  unsigned char ids[4096];
  ASSERT_EQ(NVMEIdentifyNamespaceIDs(pDrive.get(), ids), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ids[0], 1);  // namespace 1, little-endian
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(Cdw(trace[0], 10), 1u);  // CNS 01h
  EXPECT_EQ(Cdw(trace[1], 10), 6u);
  EXPECT_EQ(Cdw(trace[1], 11), 0x02000000u);  // command set 2 in bits 31:24
  EXPECT_EQ(Cdw(trace[2], 10), 2u);
}

TEST(NvmeCommands, FeaturesAndWriteCache) {
  simtest::SimHost host(HostJson());
  // The client set always names namespace 1.
  auto pClient = Nvme(P1X80);
  uint32_t uiValue = 0;
  ASSERT_EQ(NVMEGetFeatures(pClient.get(), 0x02, &uiValue, nullptr, 0, 0), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  // Dword 1 of a submission entry is the namespace id.
  EXPECT_EQ(Cdw(trace[0], 1), 1u);
  EXPECT_EQ(Cdw(trace[0], 10), 0x02u);

  auto pDrive = Nvme();
  // Switching the cache off and then on checks both results, so a status left over from the
  // earlier read cannot pass for the new one.
  for (uint32_t uiEnable : {0u, 1u}) {
    ASSERT_EQ(NVMESetFeatures(pDrive.get(), 0x06, uiEnable, false, nullptr), QPX_STATUS_SUCCESS);
    ASSERT_EQ(NVMEGetVolatileWriteCache(pDrive.get()), QPX_STATUS_SUCCESS);
    // NVMEGetVolatileWriteCache returns only a status; the cache state it read is stored in the
    // drive record.
    EXPECT_EQ(WRITE_CACHE_STATUS{pDrive->NVMEDriveInfo.eWriteCacheStatus}, uiEnable ? WC_ENABLED : WC_DISABLED);
  }
  // Feature 0Dh (host memory buffer) reads 4,096 bytes of attributes.
  host.ClearTrace();
  std::vector<unsigned char> attributes(4096);
  ASSERT_EQ(NVMEGetFeatures(pDrive.get(), 0x0D, &uiValue, attributes.data(), 0, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(host.Trace("nvme")[0].ullLength, 4096u);
  // This feature returns a data block, so a null buffer is refused, whereas feature 02h above was
  // read without one.
  EXPECT_EQ(NVMEGetFeatures(pDrive.get(), 0x0D, &uiValue, nullptr, 0, 0), QPX_STATUS_INVALID_PARAMETER);
}

// The decision rests on the critical warning already held in the record, where bit 2 (0x04)
// reports degraded reliability. Callers therefore need SMART data in the record before this check
// can take effect.
TEST(NvmeCommands, SecurityRefusedWhileReliabilityDegraded) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme(P4L60PRO);
  pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw = 0x04;
  unsigned char buffer[512];
  EXPECT_EQ(NVMESecuritySend(pDrive.get(), 0x01000100, buffer, 512), QPX_STATUS_DRIVE_RELIABILITY_TRIP);
  EXPECT_EQ(NVMESecurityReceive(pDrive.get(), 0x01000100, buffer, 512), QPX_STATUS_DRIVE_RELIABILITY_TRIP);
  // An empty trace shows that both calls were refused before anything reached the controller.
  EXPECT_TRUE(host.Trace("nvme").empty());
}

// Bit 4 of OACS (0x0010) announces the device self-test. The rows show that the bit alone is not
// enough: P8M60MAX refuses both tests with it set, P1X80 takes only the short one, and an
// unsuitable driver gives a status of its own.
TEST(NvmeChecks, SelfTestSupport) {
  struct Case {
    DRIVE_MODEL eModel;
    uint16_t usOacs;
    NVME_DRIVER_TYPE eDriver;
    // Expected results for the short and the vendor self-test; 0 means supported.
    int nShort, nVendor;
  } cases[] = {
      {P4J30ECO, 0x0010, QUVERA_NVME_DRIVER, 0, 0},
      {P1X80, 0x0010, QUVERA_NVME_DRIVER, 0, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {P1X80, 0x0000, QUVERA_NVME_DRIVER, QPX_STATUS_COMMAND_NOT_SUPPORTED, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {P8M60MAX, 0x0010, QUVERA_NVME_DRIVER, QPX_STATUS_COMMAND_NOT_SUPPORTED, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {P4J30ECO, 0x0010, INTEL_RST_DRIVER, QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER, QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER},
  };
  for (const Case& c : cases) {
    auto pDrive = Nvme(c.eModel);
    // Nvme() leaves this field zero, so the capability has to be set before the check.
    pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.usOACS = c.usOacs;
    pDrive->NVMEDriveInfo.eDriverType = c.eDriver;
    EXPECT_EQ(ISCommandSupported(pDrive.get(), NVME_SHORT_SELF_TEST), c.nShort) << c.eModel;
    EXPECT_EQ(ISCommandSupported(pDrive.get(), NVME_VU_SELF_TEST), c.nVendor) << c.eModel;
  }
}

TEST(NvmeChecks, Temperature) {
  auto pDrive = Nvme();
  // A reading of 0 is passed through as 0 and is not converted to -273.
  EXPECT_EQ(GetActualNVMeTemperature(pDrive.get(), 0), 0);
  // Readings are in kelvin and 273 is subtracted: 300 gives 27, and 250 gives -23, so the result
  // must be signed.
  EXPECT_EQ(GetActualNVMeTemperature(pDrive.get(), 300), 27);
  EXPECT_EQ(GetActualNVMeTemperature(pDrive.get(), 250), -23);
  pDrive->NVMEDriveInfo.eDriverType = WINDOWS81_INBOX_DRIVER;
  // With this driver the reading is returned unchanged; subtracting 273 would turn 45 into -228.
  EXPECT_EQ(GetActualNVMeTemperature(pDrive.get(), 45), 45);
}

}  // namespace
