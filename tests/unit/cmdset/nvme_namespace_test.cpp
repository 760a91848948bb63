// NVMe namespace management, format, sanitize, self-test and physical
// capacity commands: the dwords and data that go out, the checks made
// before sending, and what a simulated controller does with them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_format_sanitize.h"
#include "cmdset/nvme_log_page.h"
#include "cmdset/nvme_namespace_commands.h"
#include "cmdset/nvme_physical_capacity.h"
#include "cmdset/nvme_zoned.h"
#include "cmdset_test_host.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"

using cmdset_test::Cdw;
using cmdset_test::HostJson;
using cmdset_test::Nvme;

namespace {

// The NVMe drive of the host with namespace management, 1,000,000 blocks of
// 512 bytes in use out of 1 GB, NN 4, CNTLID 3.
const char kManaged[] = R"(, "oacs": "0x000e", "nn": 4, "cntlid": 3, "tnvmcap": 1000000000)";
// With NN 1 the existing namespace 1 uses up the only id, so a create on this drive finds none
// free.
const char kManagedFull[] = R"(, "oacs": "0x000e", "nn": 1, "cntlid": 3, "tnvmcap": 1000000000)";

// Fills the record's controller identify data with a real Identify command, so a SimHost must be
// alive before the call. That Identify lands in the trace; tests that count commands therefore
// call ClearTrace afterwards.
std::unique_ptr<DRIVE_INFO> IdentifiedNvme(DRIVE_MODEL eModel = P4G10ECO) {
  auto pDrive = Nvme(eModel);
  EXPECT_EQ(NVMEIdentifyController(pDrive.get(), reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify)),
            QPX_STATUS_SUCCESS);
  return pDrive;
}

// Reads the simulated drive's own entry instead of asking through a command, so checks made with
// it leave the trace alone. Gives null when the drive or the id is not there. The reference is
// static and is refilled by each call.
const cJSON* SimNamespace(uint64_t id) {
  static sim::DRIVE_REF ref;
  if (!sim::FindDriveById("nvme0", &ref)) return nullptr;
  const cJSON* list = sim::JsonItem(ref.pEntry, "namespaces");
  for (const cJSON* ns = list ? list->child : nullptr; ns; ns = ns->next)
    if (sim::JsonU64(ns, "id") == id) return ns;
  return nullptr;
}

// Sends Identify again on every call, so the figure is the controller's present one and not what
// the record held before; this also adds a command to the trace. UNVMCAP is a 16-byte
// little-endian number, of which the low 8 bytes are enough for the 1 GB used here.
uint64_t Unallocated(PDRIVE_INFO pDrive) {
  EXPECT_EQ(NVMEIdentifyController(pDrive, reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify)),
            QPX_STATUS_SUCCESS);
  uint64_t v;
  memcpy(&v, pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucUNVMCAP, sizeof v);
  return v;
}

TEST(NvmeNamespace, CreateAttachDeleteRestoresTheFreeSpace) {
  simtest::SimHost host(HostJson(kManaged));
  auto pDrive = IdentifiedNvme();
  // 1,000,000 blocks of 512 bytes take 512,000,000 bytes of the 1,000,000,000, which leaves
  // 488,000,000.
  EXPECT_EQ(Unallocated(pDrive.get()), 1000000000u - 512000000u);
  uint32_t uiId = 0;
  // Drops the Identify commands sent so far, so that trace[0] is the create and trace[1] the
  // attach.
  host.ClearTrace();
  ASSERT_EQ(NVMECreateNamespace(pDrive.get(), 0, 800000, 0, 0, 0, &uiId, false), QPX_STATUS_SUCCESS);
  EXPECT_EQ(uiId, 2u);
  ASSERT_EQ(NVMENamespaceAttach(pDrive.get(), uiId, true), QPX_STATUS_SUCCESS);
  // Taken before the next Unallocated call, whose Identify would make it three commands.
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].nOpcode, 0x0D);
  EXPECT_EQ(Cdw(trace[0], 10), 0u);  // select: create
  EXPECT_EQ(trace[0].ullLength, 4096u);
  EXPECT_EQ(trace[1].nOpcode, 0x15);
  EXPECT_EQ(Cdw(trace[1], 1), 2u);   // NSID
  EXPECT_EQ(Cdw(trace[1], 10), 0u);  // attach
  ASSERT_NE(SimNamespace(2), nullptr);
  EXPECT_EQ(sim::JsonU64(SimNamespace(2), "blocks"), 800000u);
  EXPECT_TRUE(sim::JsonFlag(SimNamespace(2), "attached", false));
  // The new namespace takes 800,000 * 512 = 409,600,000 bytes, so 78,400,000 stay free. Attaching
  // costs no space.
  EXPECT_EQ(Unallocated(pDrive.get()), 1000000000u - 512000000u - 409600000u);
  // Attached again, or detached twice: the controller refuses.
  EXPECT_EQ(NVMENamespaceAttach(pDrive.get(), 2, true), QPX_STATUS_NVME_ERROR_NS_ALREADY_ATTACHED);
  ASSERT_EQ(NVMENamespaceAttach(pDrive.get(), 2, false), QPX_STATUS_SUCCESS);
  EXPECT_EQ(NVMENamespaceAttach(pDrive.get(), 2, false), QPX_STATUS_NVME_ERROR_NS_NOT_ATTACHED);
  // Deleting gives back the whole 409,600,000 bytes, and the free space is again what it was
  // before the create.
  ASSERT_EQ(NVMEDeleteNamespace(pDrive.get(), 2), QPX_STATUS_SUCCESS);
  EXPECT_EQ(SimNamespace(2), nullptr);
  EXPECT_EQ(Unallocated(pDrive.get()), 1000000000u - 512000000u);
  // Id 7 lies above NN 4, so it can never name a namespace of this drive.
  EXPECT_EQ(NVMEDeleteNamespace(pDrive.get(), 7), QPX_STATUS_NVME_ERROR_INVALID_NAMESPACE);
  // FFFFFFFFh stands for all namespaces: namespace 1 goes too, and the full 1,000,000,000 bytes
  // become free.
  ASSERT_EQ(NVMEDeleteNamespace(pDrive.get(), 0xFFFFFFFFu), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Unallocated(pDrive.get()), 1000000000u);
}

// The same request leaves the host differently by model. P3H30 sends FLBAS 10h and the SLC mark as
// given. P4G10ECO loses bit 4 and the SLC mark, while the format index in the low bits stays: 11h
// goes out as 01h.
TEST(NvmeNamespace, CreationDataByModel) {
  struct Case {
    DRIVE_MODEL eModel;
    unsigned char ucFlbas;
    bool bSlc;
    uint64_t ullSentFlbas;
    bool bSlcMarked;
  } cases[] = {
      {P3H30, 0x10, true, 0x10, true},
      {P4G10ECO, 0x10, true, 0x00, false},
      {P4G10ECO, 0x11, false, 0x01, false},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(kManaged));
    auto pDrive = IdentifiedNvme(c.eModel);
    uint32_t uiId = 0;
    ASSERT_EQ(NVMECreateNamespace(pDrive.get(), 0, 8000, c.ucFlbas, 0x0F, 1, &uiId, c.bSlc), QPX_STATUS_SUCCESS);
    // Checked in the simulated drive's entry, which shows what the controller received and not
    // what the caller passed.
    EXPECT_EQ(sim::JsonU64(SimNamespace(uiId), "flbas"), c.ullSentFlbas) << c.eModel;
    EXPECT_EQ(sim::JsonFlag(SimNamespace(uiId), "slc", false), c.bSlcMarked) << c.eModel;
  }
  auto pDrive = Nvme();
  // Without a place to store the new id the call is refused as a bad parameter; no simulated host
  // exists at this point.
  EXPECT_EQ(NVMECreateNamespace(pDrive.get(), 0, 8, 0, 0, 0, nullptr, false), QPX_STATUS_INVALID_PARAMETER);
}

TEST(NvmeNamespace, RejectedCreatesReportTheControllersStatus) {
  struct Case {
    const char* strHost;
    // 2,000,000 blocks of 512 bytes are 1,024,000,000 bytes, more than the 488,000,000 free. The
    // 8,000 blocks of the other rows need only 4,096,000, so those rows fail on the format or the
    // id and not on space.
    unsigned long long ullBlocks;
    unsigned char ucFlbas;
    int nStatus;
  } cases[] = {
      {kManaged, 2000000, 0, QPX_STATUS_NVME_ERROR_INSUFFICIENT_NS_CAPACITY},
      {kManaged, 8000, 5, QPX_STATUS_NVME_ERROR_INVALID_FORMAT},
      // NN 1: every id in use.
      {kManagedFull, 8000, 0, QPX_STATUS_NVME_ERROR_NS_ID_UNAVAILABLE},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(c.strHost));
    auto pDrive = IdentifiedNvme();
    // A value no create here would return, so that any write to the id on a failed create shows
    // up.
    uint32_t uiId = 77;
    EXPECT_EQ(NVMECreateNamespace(pDrive.get(), 0, c.ullBlocks, c.ucFlbas, 0, 0, &uiId, false), c.nStatus);
    EXPECT_EQ(uiId, 77u) << "the id is left alone";
  }
}

// Two formats are duplicates only when both data size and metadata size agree. Of (9,0), (12,0),
// (9,0), (12,8) the third is dropped, but the fourth stays although its data size was seen before.
// After that, list positions no longer equal the drive's format indexes: entry 2 is the drive's
// format 3.
TEST(NvmeNamespace, CommonFormatsWithAndWithoutDuplicates) {
  simtest::SimHost host(HostJson(R"(, "lba_formats": [{"lbads": 9}, {"lbads": 12}, {"lbads": 9}, {"lbads": 12, "ms": 8}])"));
  auto pDrive = Nvme();
  NVME_LBA_META_INFO info;
  ASSERT_EQ(NVMEGetLBAIndexAndMetaData(pDrive.get(), &info, true), QPX_STATUS_SUCCESS);
  EXPECT_EQ(info.count, 4);
  ASSERT_EQ(NVMEGetLBAIndexAndMetaData(pDrive.get(), &info, false), QPX_STATUS_SUCCESS);
  ASSERT_EQ(info.count, 3);
  EXPECT_EQ(info.lbaMetaInfo[1].ucLBADataSize, 12);
  EXPECT_EQ(info.lbaMetaInfo[2].usMetadataSize, 8);
}

TEST(NvmeFormatSanitize, SanitizeDwordsAndRefusals) {
  struct Case {
    const char* strExtra;
    NVME_SANITIZE_OPS eOp;
    int nStatus;
    // For the overwrite, 133h is action 3, three passes in bits 7:4 (30h) and the invert flag in
    // bit 8 (100h), with the pattern in CDW11. Block erase (2) and crypto erase (4) get the same
    // arguments but send neither passes, flag nor pattern.
    uint32_t uiCdw10, uiCdw11;
  } cases[] = {
      {R"(, "sanicap": 7, "version": "0x10200")", NVME_SANITIZE_BLOCKERASE, QPX_STATUS_COMMAND_NOT_SUPPORTED, 0, 0},
      {R"(, "sanicap": 7)", NVME_OVERWRITE, 0, 0x133, 0x5A5A5A5A},
      {R"(, "sanicap": 2)", NVME_SANITIZE_BLOCKERASE, 0, 0x2, 0},
      {R"(, "sanicap": 1)", NVME_CRYPTO_SCRAMBLE, 0, 0x4, 0},
      {R"(, "sanicap": 1)", NVME_OVERWRITE, QPX_STATUS_COMMAND_NOT_SUPPORTED, 0, 0},
      {R"(, "sanicap": 7)", static_cast<NVME_SANITIZE_OPS>(3), QPX_STATUS_COMMAND_NOT_SUPPORTED, 0, 0},
  };
  // SANICAP bit 0 stands for crypto erase, bit 1 for block erase and bit 2 for overwrite, so
  // overwrite with SANICAP 1 is refused. Version 10200h (NVMe 1.2) is refused even with all three
  // bits set, and so is operation value 3.
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(c.strExtra));
    auto pDrive = IdentifiedNvme();
    host.ClearTrace();
    EXPECT_EQ(NVMESanitize(pDrive.get(), 3, true, 0x5A5A5A5A, c.eOp), c.nStatus) << c.strExtra;
    auto trace = host.Trace("nvme");
    // Refusals are made from the identify data alone, so nothing may reach the controller. The
    // test relies on success being 0.
    ASSERT_EQ(trace.size(), c.nStatus ? 0u : 1u) << c.strExtra;
    if (c.nStatus) continue;
    EXPECT_EQ(trace[0].nOpcode, 0x84);
    EXPECT_EQ(Cdw(trace[0], 10), c.uiCdw10);
    EXPECT_EQ(Cdw(trace[0], 11), c.uiCdw11);
  }
}

TEST(NvmeFormatSanitize, SanitizeRunsOnTheClockAndHoldsOffMediaCommands) {
  // The long duration keeps the sanitize running through every check below.
  simtest::SimHost host(HostJson(R"(, "sanicap": 2, "sanitize_duration_s": 100000)"));
  auto pDrive = IdentifiedNvme();
  ASSERT_EQ(NVMESanitize(pDrive.get(), 0, false, 0, NVME_SANITIZE_BLOCKERASE), QPX_STATUS_SUCCESS);
  unsigned char log[512];
  ASSERT_EQ(NVMEGetLogPage(pDrive.get(), 0x81, log, 512, 0, 0), QPX_STATUS_SUCCESS);
  // SPROG is little-endian, and FFFFh is its value when no sanitize is under way.
  EXPECT_NE(log[0] | log[1] << 8, 0xFFFF);  // SPROG
  EXPECT_EQ(log[2] & 0x7, 2);                // SSTAT: in progress
  // The simulated media counts as erased from the start of the sanitize, not from its end.
  EXPECT_EQ(sim::JsonText(SimNamespace(1), "media"), "erased");
  // Format, self-test and a second sanitize must each fail while the first one runs; which status
  // they return is left open.
  EXPECT_NE(NVMEFormatNVM(pDrive.get(), 1, 0), QPX_STATUS_SUCCESS);
  EXPECT_NE(NVMERunSelfTest(pDrive.get(), 1, 0), QPX_STATUS_SUCCESS);
  EXPECT_NE(NVMESanitize(pDrive.get(), 0, false, 0, NVME_SANITIZE_BLOCKERASE), QPX_STATUS_SUCCESS);
}

TEST(NvmeFormatSanitize, FormatChangesTheFormatAndErases) {
  simtest::SimHost host(HostJson(""));
  auto pDrive = IdentifiedNvme();
  host.ClearTrace();
  // LBAF 1 (4 KiB), SES 1: CDW10 = 1 | 1 << 9.
  ASSERT_EQ(NVMEFormatNVM(pDrive.get(), 1, 0x201), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(Cdw(trace[0], 1), 1u);
  EXPECT_EQ(Cdw(trace[0], 10), 0x201u);
  EXPECT_EQ(sim::JsonU64(SimNamespace(1), "lbaf"), 1u);
  // The capacity in bytes stays the same: 1,000,000 * 512 / 4,096 = 125,000 blocks.
  EXPECT_EQ(sim::JsonU64(SimNamespace(1), "blocks"), 125000u);
  EXPECT_EQ(sim::JsonText(SimNamespace(1), "media"), "erased");
  // 007h selects format index 7, which this drive refuses. 600h puts 3 into the erase setting
  // (bits 11:9), a reserved value, hence the different status.
  EXPECT_EQ(NVMEFormatNVM(pDrive.get(), 1, 0x007), QPX_STATUS_NVME_ERROR_INVALID_FORMAT);
  EXPECT_EQ(NVMEFormatNVM(pDrive.get(), 1, 0x600), QPX_STATUS_NVME_ERROR_INVALID_FIELD);
  // The vendor resize: new maximum LBA 99999 in CDW11/CDW12.
  host.ClearTrace();
  ASSERT_EQ(NVMEResizeTOSK(pDrive.get(), 1, 0x001, 99999), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Cdw(host.Trace("nvme")[0], 11), 99999u);
  EXPECT_EQ(Cdw(host.Trace("nvme")[0], 12), 0u);
  // The command carries the last address, not a count, so 99,999 gives 100,000 blocks.
  EXPECT_EQ(sim::JsonU64(SimNamespace(1), "blocks"), 100000u);
}

TEST(NvmeFormatSanitize, SelfTestWhileOneRuns) {
  simtest::SimHost host(HostJson(""));
  auto pDrive = IdentifiedNvme();
  host.ClearTrace();
  // Code 2 is the extended test, and FFFFFFFFh includes all namespaces.
  ASSERT_EQ(NVMERunSelfTest(pDrive.get(), 2, 0xFFFFFFFFu), QPX_STATUS_SUCCESS);
  EXPECT_EQ(NVMERunSelfTest(pDrive.get(), 1, 0xFFFFFFFFu), QPX_STATUS_SELFTEST_IN_PROGRESS);
  // The self-test log is a 4-byte header and 20 results of 28 bytes, 564 in all. Its first byte
  // holds the running operation.
  unsigned char log[564];
  ASSERT_EQ(NVMEGetLogPage(pDrive.get(), 0x06, log, 564, 0, 0), QPX_STATUS_SUCCESS);
  EXPECT_EQ(log[0], 2);  // extended test running
  // Code 15 aborts the running test; without it the next start would meet the extended test still
  // in progress.
  ASSERT_EQ(NVMERunSelfTest(pDrive.get(), 15, 0xFFFFFFFFu), QPX_STATUS_SUCCESS);
  // Argument 3 is not sent as it stands: the command carries 0Eh instead.
  ASSERT_EQ(NVMERunSelfTest(pDrive.get(), 3, 0), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  EXPECT_EQ(Cdw(trace.back(), 10), 0x0Eu);  // the vendor test's code
  EXPECT_EQ(NVMERunSelfTest(pDrive.get(), 1, 9), QPX_STATUS_NVME_ERROR_INVALID_NAMESPACE);
}

TEST(NvmeFormatSanitize, PhysicalCapacityRules) {
  struct Case {
    DRIVE_MODEL eModel;
    const char* strPcm;
    short sPercent;
    // Expected statuses for set, lock and unlock, where 0 is success. P4G10ECO gives 18 even
    // though the drive reports support, so the model decides first. P3H30 in state 1 accepts 100
    // percent but answers 25 and -10 with 6; in state 0 only unlock succeeds.
    int nSet, nLock, nUnlock;
  } cases[] = {
      {P4G10ECO, R"({"supported": true})", 10, 18, 18, 18},
      {P3H30, R"({"supported": false})", 10, 64, 64, 64},
      {P3H30, R"({"supported": true, "state": 1})", 25, 6, 0, 63},
      {P3H30, R"({"supported": true, "state": 1})", -10, 6, 0, 63},
      {P3H30, R"({"supported": true, "state": 1})", 100, 0, 0, 63},
      {P3H30, R"({"supported": true, "state": 0})", 10, 62, 62, 0},
      {P1U70IT, R"({"supported": true, "state": 2})", 10, 65, 0, 65},
      {P1U70IT, R"({"supported": true, "state": 3})", 50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(std::string(R"(, "pcm": )") + c.strPcm));
    auto pDrive = IdentifiedNvme(c.eModel);
    host.ClearTrace();
    EXPECT_EQ(NVMEPhysicalCapacityManagement(pDrive.get(), c.sPercent), c.nSet) << c.strPcm << " " << c.sPercent;
    if (c.nSet == 0) {
      // The percentage goes into CDW10 unchanged, 100 as 64h. It is looked at only after an
      // accepted set, since a refused one need not have left a command in the trace.
      EXPECT_EQ(Cdw(host.Trace("nvme")[0], 10), static_cast<uint32_t>(c.sPercent));
    }
    // Lock and unlock judged from the same identify data.
    EXPECT_EQ(NVMEPhysicalCapacityLock(pDrive.get()), c.nLock) << c.strPcm;
    EXPECT_EQ(NVMEPhysicalCapacityUnlock(pDrive.get()), c.nUnlock) << c.strPcm;
  }
}

TEST(NvmeNamespace, ZonedCommandsNeedTheIoTransport) {
  simtest::SimHost host(HostJson());
  auto pDrive = Nvme();
  unsigned char buffer[4096];
  EXPECT_EQ(NVMEReportZones(pDrive.get(), 1, 0, 0, 0, false, buffer, sizeof buffer), QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER);
  EXPECT_EQ(NVMEZoneMgmtSend(pDrive.get(), 1, 0, true, 4, nullptr, 0), QPX_STATUS_CMD_NOT_SUPRT_BY_DRIVER);
  // A null drive is reported as a bad parameter, not as a missing transport.
  EXPECT_EQ(NVMEReportZones(nullptr, 1, 0, 0, 0, false, buffer, sizeof buffer), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
