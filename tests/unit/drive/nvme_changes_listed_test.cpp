// NVMe drive changes made in-process through the drive layer and then seen
// by qpxcli or by a listing in the same run: a firmware image committed to a
// slot, namespaces created, attached and detached; and the boot-partition
// operations this host does not offer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/nvme_firmware.h"
#include "cmdset/nvme_namespace_commands.h"
#include "drive/drive_enumeration.h"
#include "drive/nvme_boot_partition.h"
#include "drive/nvme_namespace_flows.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"
#include "transport/run_scope.h"
#include "unit/drive/nvme_record_fixture.h"

namespace {

// A P4G10ECO (maker's vendor id, device 5188h) on vmhba1 with two slots and
// one namespace of 1,000,000 512-byte blocks in 1 TB.
std::string Host(const std::string& strExtra = "") {
  return R"({"drives": [{"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": "QVFDNU21T9TN4-01",
     "serial": "QV4G10E0001", "firmware": "EGFK10.1", "firmware_slots": ["EGFK10.1", "EGFK10.0"], "active_slot": 1,
     "pci": {"address": "0000:04:00.0", "vendor": "0x1f31", "device": "0x5188", "subsystem_vendor": "0x1f31",
             "subsystem_device": "0x0120", "revision": "0x02", "class": "0x010802"},
     "oacs": "0x000e", "nn": 8, "cntlid": 7, "tnvmcap": 1000000000000,
     "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 0, "eui64": "e83a970000001001"}])" +
         strExtra + "}]}";
}

std::unique_ptr<DRIVE_INFO> Record() { return nvme_fixture::Vmhba1Record(); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(NvmeListedChanges, FirmwareCommittedToSlot2IsListed) {
  simtest::SimHost host(Host(R"(, "microcode": {"size": 10000, "firmware": "EGFK11.0"})"));
  auto pDrive = Record();
  ASSERT_EQ(pDrive->eModel, P4G10ECO);
  std::vector<unsigned char> image(10000, 0xA5);
  host.ClearTrace();
  ASSERT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 10000, 2), QPX_STATUS_SUCCESS);
  EXPECT_EQ(NVMEFirmwareActivate(pDrive.get(), 2, 1, 0, -1), QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED);
  std::vector<uint64_t> lengths;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    if (r.nOpcode == 0x11) lengths.push_back(r.ullLength);
  EXPECT_EQ(lengths, (std::vector<uint64_t>{4096, 4096, 1808}));
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", "vmhba1"});
  EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
  EXPECT_TRUE(Contains(result.strOut, "FW-Rev               : EGFK11.0")) << result.strOut;
}

// The namespaces a record lists (valid rows), as "id:blocks" texts.
std::vector<std::string> ListedNamespaces(const DRIVE_INFO& drive) {
  std::vector<std::string> listed;
  for (int i = 0; i < drive.NVMEDriveInfo.ucNumNamespaces && i < MAX_NVME_NAMESPACES; ++i) {
    const NVME_NAMESPACE& ns = drive.NVMEDriveInfo.aNamespaces[i];
    if (ns.bisValid) listed.push_back(std::to_string(ns.ucNamespaceID) + ":" + std::to_string(ns.ullTotalSize));
  }
  return listed;
}

// Where in the trace the adapter list was read (callback 16 of the global
// instance), and where the namespace attachments (15h) went.
struct ADAPTER_LIST_READS {
  std::vector<size_t> lists;
  std::vector<size_t> attachments;
};

ADAPTER_LIST_READS ListReads(simtest::SimHost& host) {
  ADAPTER_LIST_READS reads;
  const std::vector<sim::TRACE_RECORD> trace = host.Trace();
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].strKind == "mgmt" && trace[i].strResult.compare(0, 9, "adapters ") == 0) reads.lists.push_back(i);
    if (trace[i].strKind == "nvme" && trace[i].nOpcode == 0x15) reads.attachments.push_back(i);
  }
  return reads;
}

// Within one run the adapter list is read once, and again after a namespace
// attach or detach: a listing after either sees the drive as it is now.
TEST(NvmeListedChanges, ListingAfterAttachAndDetachInTheSameRun) {
  simtest::SimHost host(Host());
  const TRANSPORT_RUN_SCOPE run;
  auto pDrive = Record();
  EXPECT_EQ(ListedNamespaces(*pDrive), (std::vector<std::string>{"1:1000000"}));
  host.ClearTrace();
  Record();  // nothing changed: the kept list serves
  EXPECT_TRUE(ListReads(host).lists.empty());

  // Create (kept list) and attach, then a listing: one list read, after the attachment.
  host.ClearTrace();
  ASSERT_EQ(CreateNVMeNamespace(pDrive.get(), false, 250000, 0), QPX_STATUS_SUCCESS);
  auto pAttached = Record();
  EXPECT_EQ(ListedNamespaces(*pAttached), (std::vector<std::string>{"1:1000000", "2:250000"}));
  ADAPTER_LIST_READS reads = ListReads(host);
  ASSERT_EQ(reads.attachments.size(), 1u);
  ASSERT_EQ(reads.lists.size(), 1u);
  EXPECT_GT(reads.lists[0], reads.attachments[0]);

  // A detach, also one the drive refuses, drops the kept list as well.
  host.ClearTrace();
  ASSERT_EQ(NVMENamespaceAttach(pAttached.get(), 2, false), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ListedNamespaces(*Record()), (std::vector<std::string>{"1:1000000"}));
  EXPECT_NE(NVMENamespaceAttach(pAttached.get(), 2, false), QPX_STATUS_SUCCESS);  // not attached
  Record();
  reads = ListReads(host);
  ASSERT_EQ(reads.attachments.size(), 2u);
  ASSERT_EQ(reads.lists.size(), 2u);
  EXPECT_GT(reads.lists[0], reads.attachments[0]);
  EXPECT_GT(reads.lists[1], reads.attachments[1]);
}

TEST(NvmeListedChanges, BootPartitionsAreNotOfferedOnThisHost) {
  simtest::SimHost host(Host());
  auto pDrive = Record();
  bool bSupported = true;
  EXPECT_EQ(NVMEChecKBPSupport(pDrive.get(), bSupported), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  pDrive->eModel = P3H30;
  EXPECT_EQ(NVMEChecKBPSupport(pDrive.get(), bSupported), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  host.ClearTrace();
  EXPECT_EQ(NVMEBPReplace(pDrive.get(), 0xFF), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(NVMEBPActivate(pDrive.get(), 2), QPX_STATUS_INVALID_BP_SLOT);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

}  // namespace
