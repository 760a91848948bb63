// The mount check over small simulated hosts: a drive carries a mounted
// datastore when one of its VMFS extents belongs to a file system the host
// lists as mounted; a listing that fails never counts as "not mounted".
#include <gtest/gtest.h>

#include <string>

#include "drive/host_programs.h"
#include "drive/mount_check.h"
#include "unit/drive/discovery_hosts.h"

namespace {

using namespace discovery_hosts;

// The device of the drive under test; the rows name it by its drive id, sata0.
constexpr const char kDevice[] = "t10.ATA_____QVNA_DISK";  // holds "NA"
// Begins with the whole of kDevice. A check that compares only the beginning of names would take
// an extent on this device for one on the first.
constexpr const char kLongerDevice[] = "t10.ATA_____QVNA_DISK2";

struct MountCase {
  const char* strName;
  // Text placed into the JSON object ahead of other members, which is why each non-empty fragment
  // ends in a comma and an empty one needs none.
  const char* strMembers;  // top-level host.json members
  QPX_STATUS eStatus;
};

// An extent on the drive is not enough: the datastore marked as unmounted gives success. When the
// rescan or either listing fails, the result is DEVICE_ERROR, so a caller cannot mistake missing
// information for an unused drive.
TEST(MountCheck, SataDriveDatastores) {
  const MountCase cases[] = {
      {"no datastore", "", QPX_STATUS_SUCCESS},
      {"mounted extent",
       R"( "datastores": [{"name": "datastore1", "extents": [{"drive": "sata0", "partition": 3}]}],)",
       QPX_STATUS_DRIVE_IS_MOUNTED},
      {"unmounted datastore",
       R"( "datastores": [{"name": "old", "mounted": false, "extents": [{"drive": "sata0"}]}],)", QPX_STATUS_SUCCESS},
      {"volume name with blanks",
       R"( "datastores": [{"name": "VM store 2", "extents": [{"drive": "sata0"}]}],)", QPX_STATUS_DRIVE_IS_MOUNTED},
      {"file system listed twice",
       R"( "datastores": [{"name": "a", "uuid": "5d5b9c7e-5a1c2f8e-0a3b-a0369f1c2d3e", "extents": [{"drive": "sata0"}]},)"
       R"( {"name": "b", "uuid": "5d5b9c7e-5a1c2f8e-0a3b-a0369f1c2d3e", "extents": [{"drive": "sata1"}]}],)",
       QPX_STATUS_DRIVE_IS_MOUNTED},
      {"extent on a device whose name begins with this one's",
       R"( "datastores": [{"name": "other", "extents": [{"drive": "sata1"}]}],)", QPX_STATUS_SUCCESS},
      {"extent list fails", R"( "faults": {"esxcli_fail": ["storage vmfs extent list"]},)", QPX_STATUS_DEVICE_ERROR},
      {"file system list fails",
       R"( "datastores": [{"name": "datastore1", "extents": [{"drive": "sata0"}]}],)"
       R"( "faults": {"esxcli_fail": ["storage filesystem list"]},)",
       QPX_STATUS_DEVICE_ERROR},
      {"rescan fails", R"( "faults": {"esxcli_fail": ["storage filesystem rescan"]},)", QPX_STATUS_DEVICE_ERROR},
  };
  for (const MountCase& c : cases) {
    // The listener that drops kept outputs runs once per test, but this loop builds a new host for
    // each row. Without this call a row could be judged by the listings of the host before it.
    ForgetHostProgramOutputs();
    simtest::SimHost host(Host({SataDrive("sata0", kDevice), SataDrive("sata1", kLongerDevice)}, c.strMembers));
    auto pDrive = NamedRecord(std::string(kDisks) + kDevice);
    pDrive->eDriveType = SATA;
    // A SATA drive has no namespaces and is checked with -1. The NVMe test below shows the same
    // value being refused.
    EXPECT_EQ(+CheckIsDriveMounted(pDrive.get(), -1), +c.eStatus) << c.strName;
  }
}

// Only namespace 2 carries the datastore, so the answer has to depend on the namespace asked for
// and not on the drive as a whole.
TEST(MountCheck, NvmeNamespaceByItsHostDevice) {
  simtest::SimHost host(Host({NvmeDrive("nvme0", "vmhba1", 0x1F31, 0x5180, "0000:03:00.0",
                                        R"(, "namespaces": [{"id": 1, "blocks": 1000, "device": "t10.NVMe____NS1"},)"
                                        R"( {"id": 2, "blocks": 1000, "device": "t10.NVMe____NS2"}])")},
                             R"( "datastores": [{"name": "nvmestore", "extents": [{"drive": "nvme0", "namespace": 2}]}],)"));
  auto pDrive = NamedRecord("vmhba1");
  pDrive->eDriveType = NVME;
  NVME_DRIVE_INFO& n = pDrive->NVMEDriveInfo;
  n.ucNumNamespaces = 3;
  // The entries are deliberately out of step with their index: ID 2 is in slot 0, ID 1 in slot 1.
  // Namespaces have to be found by ID; 3 is refused below although there are three entries.
  n.aNamespaces[0].ucNamespaceID = 2;
  snprintf(n.aNamespaces[0].strOSDevice, sizeof n.aNamespaces[0].strOSDevice, "t10.NVMe____NS2");
  n.aNamespaces[1].ucNamespaceID = 1;
  snprintf(n.aNamespaces[1].strOSDevice, sizeof n.aNamespaces[1].strOSDevice, "t10.NVMe____NS1");
  n.aNamespaces[2].ucNamespaceID = 4;  // no host device

  EXPECT_EQ(CheckIsDriveMounted(pDrive.get(), 2), QPX_STATUS_DRIVE_IS_MOUNTED);
  EXPECT_EQ(CheckIsDriveMounted(pDrive.get(), 1), QPX_STATUS_SUCCESS);
  EXPECT_EQ(CheckIsDriveMounted(pDrive.get(), 3), QPX_STATUS_INVALID_PARAMETER);   // no such namespace
  EXPECT_EQ(CheckIsDriveMounted(pDrive.get(), -1), QPX_STATUS_INVALID_PARAMETER);  // none is matched
  // Drops the program runs of the calls above, so the trace checked at the end belongs to
  // namespace 4 alone. Having no host device, it cannot hold a datastore and is answered without
  // starting a program.
  host.ClearTrace();
  EXPECT_EQ(CheckIsDriveMounted(pDrive.get(), 4), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(host.Trace("program").empty());
}

}  // namespace
