// The namespace flows and the NVMe format of the public drive API: the
// create decisions by drive facts, the checks before a delete, the SLC
// namespace, and QPXFormatNVM's loop; then the changes as qpxcli lists them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/status.h"
#include "drive/drive_enumeration.h"
#include "drive/nvme_namespace_flows.h"
#include "drive/qpx_api.h"
#include "e2e/qpxcli_runner.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "sim_fixture.h"
#include "unit/drive/nvme_record_fixture.h"

namespace {

// A P4G10ECO on vmhba1 with namespace management: one namespace of
// 1,000,000 blocks of 512 bytes and 1,024,000,000 bytes free.
std::string Host(const std::string& strExtra = "", const std::string& strNamespaces = "") {
  return R"({"drives": [{"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNU21T9TN4-01",
     "serial": "QV4G10E0001", "firmware": "EGFK10.1",
     "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x5188", "subsystem_vendor": "0x1f31",
             "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "oacs": "0x000e", "nn": 8, "cntlid": 7, "tnvmcap": 1536000000,
     "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0, "eui64": "e83a970000001001"})" +
         strNamespaces + "]" + strExtra + "}]}";
}

std::unique_ptr<DRIVE_INFO> Record() { return nvme_fixture::Vmhba1Record(); }

// A hand-made record: formats 512 and 4,096 bytes in its one namespace.
std::unique_ptr<DRIVE_INFO> Facts(DRIVE_MODEL eModel, bool bNsManagement, unsigned long long ullFree) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = NVME;
  pDrive->eModel = eModel;
  NVME_DRIVE_INFO& nvme = pDrive->NVMEDriveInfo;
  nvme.sControllerIdentify.admin_command_capabilities.usOACS = bNsManagement ? NVME_OACS_NS_MANAGEMENT : 0;
  nvme.ullUnAllocatedSpace = ullFree;
  nvme.ucNumNamespaces = 1;
  nvme.aNamespaces[0].ucNamespaceID = 1;
  nvme.aNamespaces[0].bisValid = true;
  nvme.aNamespaces[0].ucNumLBAFormats = 2;
  nvme.aNamespaces[0].lba_formats[0].ucLBADataSize = 9;
  nvme.aNamespaces[0].lba_formats[1].ucLBADataSize = 12;
  return pDrive;
}

TEST(NvmeNamespace, CreateDecisionsBeforeAnyCommand) {
  struct Case {
    const char* strName;
    DRIVE_MODEL eModel;
    bool bNsManagement;
    unsigned long long ullFree;
    bool bSlc;
    unsigned long long ullSize;
    int nFlbas;
    int nStatus;
  } cases[] = {
      {"no namespace management", P4G10ECO, false, 1024000000, false, 0, 0, 18},
      {"no free space", P4G10ECO, true, 0, false, 0, 0, 192},
      {"SLC on another model", P4G10ECO, true, 1024000000, true, 0, 0, 193},
      {"beyond the free blocks", P4G10ECO, true, 1024000000, false, 2000001, 0, 195},
      {"4 KiB blocks beyond", P4G10ECO, true, 1024000000, false, 250001, 1, 195},
      // Free blocks are counted without multiplying: no wrap for huge sizes.
      {"huge size", P4G10ECO, true, 1024000000, false, 0x8000000000000000ull, 0, 195},
      {"granularity", P4G10ECO, true, 1024000000, false, 1001, 0, 196},
      {"format beyond the list", P4G10ECO, true, 1024000000, false, 8, 2, 197},
      {"P3H30 takes format 0 only", P3H30, true, 1024000000, false, 64, 1, 197},
      // The PCM model without support for physical capacity management.
      {"P3H30 SLC without PCM", P3H30, true, 1024000000, true, 0, 0, 64},
  };
  for (const Case& c : cases) {
    auto pDrive = Facts(c.eModel, c.bNsManagement, c.ullFree);
    EXPECT_EQ(CreateNVMeNamespace(pDrive.get(), c.bSlc, c.ullSize, c.nFlbas), c.nStatus) << c.strName;
  }
}

TEST(NvmeNamespace, CreateOfTheFreeSpaceThenListed) {
  struct Case {
    int nFlbas;
    uint64_t ullBlocks;
  } cases[] = {
      {0, 2000000},
      // FLBAS 10h: format 0 with the extended-metadata bit.
      {0x10, 2000000},
      {1, 250000},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(Host());
    auto pDrive = Record();
    const uint64_t ullFree = pDrive->NVMEDriveInfo.ullUnAllocatedSpace;  // a packed field: copied
    ASSERT_EQ(ullFree, 1024000000u);
    host.ClearTrace();
    ASSERT_EQ(CreateNVMeNamespace(pDrive.get(), false, 0, c.nFlbas), QPX_STATUS_SUCCESS) << c.nFlbas;
    sim::DRIVE_REF ref;
    ASSERT_TRUE(sim::FindDriveById("nvme0", &ref));
    const cJSON* ns = cJSON_GetArrayItem(sim::JsonItem(ref.pEntry, "namespaces"), 1);
    EXPECT_EQ(sim::JsonU64(ns, "blocks"), c.ullBlocks) << c.nFlbas;
    EXPECT_TRUE(sim::JsonFlag(ns, "attached", false));
  }
  simtest::SimHost host(Host());
  auto pDrive = Record();
  ASSERT_EQ(CreateNVMeNamespace(pDrive.get(), false, 0, 0), QPX_STATUS_SUCCESS);
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d", "-n", "vmhba1"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  size_t nDevices = 0;
  for (size_t at = result.strOut.find("OS Device"); at != std::string::npos; at = result.strOut.find("OS Device", at + 1))
    ++nDevices;
  EXPECT_EQ(nDevices, 2u) << result.strOut;
}

TEST(NvmeNamespace, RejectedCreateIsNotAttached) {
  // The controller counts only 1,000 bytes free: the create fails.
  simtest::SimHost host(Host(R"(, "faults": {"fail": [{"nvme_opcode": 13, "sct": 1, "sc": 21}]})"));
  auto pDrive = Record();
  host.ClearTrace();
  EXPECT_EQ(CreateNVMeNamespace(pDrive.get(), false, 8, 0), QPX_STATUS_NVME_ERROR_INSUFFICIENT_NS_CAPACITY);
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) EXPECT_NE(r.nOpcode, 0x15);
}

void SetOnline(const simtest::SimHost& host, bool bOnline) {
  host.Edit([&](cJSON* root) {
    sim::JsonSet(cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0), "online", cJSON_CreateBool(bOnline));
  });
}

TEST(NvmeNamespace, DeleteChecks) {
  {
    simtest::SimHost host(Host());
    auto pDrive = Record();
    SetOnline(host, false);
    unsigned long long ullEui = 0;
    host.ClearTrace();
    EXPECT_EQ(ValidateDeleteNamespace(pDrive.get(), 300, &ullEui), 198);
    EXPECT_TRUE(host.Trace("nvme").empty());
    EXPECT_EQ(ValidateDeleteNamespace(pDrive.get(), 5, &ullEui), 199);
    ASSERT_EQ(ValidateDeleteNamespace(pDrive.get(), 1, &ullEui), QPX_STATUS_SUCCESS);
    const unsigned long long ullRecordEui = pDrive->NVMEDriveInfo.aNamespaces[0].ullEUI;
    EXPECT_EQ(ullEui, ullRecordEui);
    EXPECT_NE(ullEui, 0u);
    EXPECT_EQ(ValidateDeleteNamespace(pDrive.get(), -1, &ullEui), QPX_STATUS_SUCCESS);
  }
  simtest::SimHost host(Host());
  auto pDrive = Record();
  unsigned long long ullEui = 0;
  EXPECT_EQ(ValidateDeleteNamespace(pDrive.get(), 1, &ullEui), 106);
}

TEST(NvmeNamespace, SlcNamespaceOfThePhysicalCapacity) {
  // Physical capacity management unlocked; the record taken as a P3H30.
  simtest::SimHost pcm(Host(R"(, "pcm": {"supported": true, "state": 1})"));
  auto pDrive = Record();
  pDrive->eModel = P3H30;
  ASSERT_EQ(CreateNVMESLCNamespace(pDrive.get(), 10, true), QPX_STATUS_SUCCESS);
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("nvme0", &ref));
  EXPECT_EQ(sim::JsonU64(sim::JsonItem(ref.pEntry, "pcm"), "state"), 0u);  // locked afterwards
  const cJSON* ns = cJSON_GetArrayItem(sim::JsonItem(ref.pEntry, "namespaces"), 1);
  // 10 % of 1,536,000,000 bytes in 512-byte blocks.
  EXPECT_EQ(sim::JsonU64(ns, "blocks"), 153600000u / 512);
  EXPECT_TRUE(sim::JsonFlag(ns, "slc", false));
  // Read again, the drive reports its capacity locked.
  pDrive = Record();
  pDrive->eModel = P3H30;
  EXPECT_EQ(CreateNVMESLCNamespace(pDrive.get(), 10, true), QPX_STATUS_PCM_LOCKED);
}

// An SLC namespace whose attach fails is said to be left unattached.
TEST(NvmeNamespace, SlcNamespaceWhoseAttachFailsIsNamed) {
  simtest::SimHost pcm(Host(R"(, "pcm": {"supported": true, "state": 1},
      "faults": {"fail": [{"nvme_opcode": "0x15", "sub": 0}]})"));
  auto pDrive = Record();
  pDrive->eModel = P3H30;
  testing::internal::CaptureStdout();
  EXPECT_NE(CreateNVMESLCNamespace(pDrive.get(), 10, false), QPX_STATUS_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Namespace 2 was created but not attached.\n");
}

TEST(NvmeNamespace, TemporarilyLockedCapacityIsClearedFirst) {
  simtest::SimHost host(Host(R"(, "pcm": {"supported": true, "state": 2})"));
  auto pDrive = Record();
  pDrive->eModel = P3H30;
  host.ClearTrace();
  ASSERT_EQ(CreateNVMESLCNamespace(pDrive.get(), 20, false), QPX_STATUS_SUCCESS);
  std::string ops;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) ops += std::to_string(r.nOpcode) + " ";
  // Format all (80h), detach 1 (15h), delete all (0Dh), identify, set (C0h),
  // identify, create (0Dh), attach (15h).
  EXPECT_EQ(ops, "128 21 13 6 192 6 13 21 ");
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("nvme0", &ref));
  const cJSON* list = sim::JsonItem(ref.pEntry, "namespaces");
  ASSERT_EQ(cJSON_GetArraySize(list), 1);
  EXPECT_TRUE(sim::JsonFlag(list->child, "slc", false));
}

TEST(NvmeFormatSanitize, QPXFormatNVMOverTheRecords) {
  const std::string kSecond = R"(, {"id": 2, "blocks": 8000, "lbaf": 0, "eui64": "e83a970000001002"})";
  {
    // Namespace 1 alone; its media is erased.
    simtest::SimHost host(Host("", kSecond));
    auto pDrive = Record();
    const int nRecords = pDrive->NVMEDriveInfo.ucNumNamespaces;
    ASSERT_EQ(nRecords, 2);
    host.ClearTrace();
    ASSERT_EQ(QPXFormatNVM(pDrive.get(), 1, 1, 0, 0, 0, 0), QPX_STATUS_SUCCESS);
    ASSERT_EQ(host.Trace("nvme").size(), 1u);
    sim::DRIVE_REF ref;
    ASSERT_TRUE(sim::FindDriveById("nvme0", &ref));
    EXPECT_EQ(sim::JsonText(cJSON_GetArrayItem(sim::JsonItem(ref.pEntry, "namespaces"), 0), "media"), "erased");
    EXPECT_EQ(sim::JsonText(cJSON_GetArrayItem(sim::JsonItem(ref.pEntry, "namespaces"), 1), "media"), "");
    // Values out of range take no record: nothing is sent.
    host.ClearTrace();
    EXPECT_EQ(QPXFormatNVM(pDrive.get(), 1, 3, 0, 0, 0, 0), QPX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(QPXFormatNVM(pDrive.get(), 1, 0, 0, 0, 0, 2), QPX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(QPXFormatNVM(pDrive.get(), 9, 0, 0, 0, 0, 0), QPX_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(host.Trace("nvme").empty());
  }
  // All namespaces, the first command failing: the second still goes, and
  // the first failure is the result.
  simtest::SimHost host(Host(R"(, "faults": {"format_failures": 1})", kSecond));
  auto pDrive = Record();
  host.ClearTrace();
  EXPECT_EQ(QPXFormatNVM(pDrive.get(), 0xFFFFFFFFu, 1, 0, 0, 0, 0), QPX_STATUS_NVME_ERROR_INTERNAL_DEV_ERROR);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 2u);
  // NSID (submission bytes 4-7) of the second command: all namespaces.
  EXPECT_EQ(trace[1].strBytes.substr(8, 8), "ffffffff");
  // A single namespace stops at its failure.
  host.Edit([](cJSON* root) {
    cJSON* d = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0);
    sim::JsonSet(sim::JsonChildObject(d, "faults"), "format_failures", cJSON_CreateNumber(1));
  });
  EXPECT_EQ(QPXFormatNVM(pDrive.get(), 2, 1, 0, 0, 0, 0), QPX_STATUS_NVME_ERROR_INTERNAL_DEV_ERROR);
  EXPECT_EQ(QPXFormatNVM(pDrive.get(), 2, 1, 0, 0, 0, 0), QPX_STATUS_SUCCESS);
  auto pSata = Record();
  pSata->eDriveType = SATA;
  EXPECT_EQ(QPXFormatNVM(pSata.get(), 1, 0, 0, 0, 0, 0), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

}  // namespace
