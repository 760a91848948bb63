// Drive enumeration over small simulated hosts: the discovery order and the
// sort by device name, the typing of a named device, the stop at 64 rows, a
// busy drive, another maker's drive, and the per-type caches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drive/drive_enumeration.h"
#include "drive/host_programs.h"
#include "unit/drive/discovery_hosts.h"

namespace {

using namespace discovery_hosts;

const std::string kSata0 = std::string(kDisks) + "t10.ATA_____SATA_ZERO";
const std::string kSata1 = std::string(kDisks) + "t10.ATA_____SATA_ONE";
const std::string kSas0 = std::string(kDisks) + "naa.5e83a97300045b20";

// SATA t10 names are discovered first, then naa. SAS devices, then adapters
// in the driver's list order (vmhba2 before vmhba10).
std::string MixedHost() {
  return Host({SataDrive("sata1", "t10.ATA_____SATA_ONE"), SataDrive("sata0", "t10.ATA_____SATA_ZERO"),
               SasDrive("sas0", "5e83a97300045b20"), NvmeDrive("nvme2", "vmhba2", 0x1F31, 0x5180, "0000:04:00.0"),
               NvmeDrive("nvme10", "vmhba10", 0x1F31, 0x5181, "0000:05:00.0")});
}

TEST(Enumeration, RowsAreSortedByDeviceNameWithTheirStatus) {
  simtest::SimHost host(MixedHost());
  ASSERT_TRUE(host.HoldLock("sata1"));  // its row is listed busy: status 33 must move with it
  auto pTable = NewTable();
  ASSERT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS);
  // Byte order: "/vmfs/devices/disks/naa." < ".../t10.ATA" < "vmhba10" < "vmhba2".
  EXPECT_EQ(RowNames(*pTable), (std::vector<std::string>{kSas0, kSata1, kSata0, "vmhba10", "vmhba2"}));
  EXPECT_EQ(+pTable->aDriveInfo[0].eDriveType, SAS);
  EXPECT_EQ(+pTable->aDriveStatus[1], QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_EQ(+pTable->aDriveInfo[1].eDriveStatus, DRIVE_STATUS_IS_BUSY);
  EXPECT_EQ(+pTable->aDriveInfo[3].eDriveType, NVME);
  EXPECT_EQ(+pTable->aDriveInfo[3].nDriveIndex, 10);  // the adapter number
}

TEST(Enumeration, BusyDriveIsListedUnfilled) {
  simtest::SimHost host(Host({SataDrive("sata0", "t10.ATA_____SATA_ZERO")}));
  ASSERT_TRUE(host.HoldLock("sata0"));
  auto pTable = NewTable();
  ASSERT_EQ(QPXGetAllDriveInfo(pTable.get(), SATA, false), QPX_STATUS_SUCCESS);
  ASSERT_EQ(+pTable->nDriveCount, 1);
  EXPECT_EQ(+pTable->aDriveStatus[0], QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_EQ(+pTable->aDriveInfo[0].eDriveStatus, DRIVE_STATUS_IS_BUSY);
  EXPECT_EQ(+pTable->aDriveInfo[0].eDriveType, SATA);
  EXPECT_STREQ(pTable->aDriveInfo[0].strModelNumber, "");  // not filled
  EXPECT_EQ(DriveCommands(host), 0u);                      // nothing got through the held lock
}

TEST(Enumeration, AnotherMakersDriveOnlyForAllTypes) {
  simtest::SimHost host(Host({SataDrive("sata0", "t10.ATA_____OTHER", kOtherSataModel),
                              SataDrive("sata1", "t10.ATA_____MAKERS")}));
  auto pAll = NewTable();
  ASSERT_EQ(GetAllOSDriveInfo(pAll.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  ASSERT_EQ(+pAll->nDriveCount, 2);
  EXPECT_EQ(pAll->aDriveInfo[0].strDriveId, std::string(kDisks) + "t10.ATA_____OTHER");
  EXPECT_EQ(+pAll->aDriveInfo[0].eModel, UNSUPPORTED_MODEL);
  EXPECT_EQ(+pAll->aDriveInfo[1].eModel, RK590);
  // Discovery keeps the identify data it read for the fill.
  EXPECT_NE(+pAll->aDriveInfo[1].SataDriveInfo.usIdentifyData[27], 0);

  auto pSata = NewTable();
  ASSERT_EQ(GetAllOSDriveInfo(pSata.get(), SATA), QPX_STATUS_SUCCESS);
  EXPECT_EQ(RowNames(*pSata), std::vector<std::string>{std::string(kDisks) + "t10.ATA_____MAKERS"});
}

TEST(Enumeration, KeepsThe64RowsAndCountsTheDrivesBeyond) {
  std::vector<std::string> drives;
  for (int i = 0; i < 66; ++i) {
    char strDevice[64];
    snprintf(strDevice, sizeof strDevice, "t10.ATA_____DRIVE_%02d", i);
    drives.push_back(SataDrive("sata" + std::to_string(i), strDevice));
  }
  simtest::SimHost host(Host(drives));
  auto pTable = NewTable();
  ASSERT_EQ(GetAllOSDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  ASSERT_EQ(+pTable->nDriveCount, 64);
  EXPECT_EQ(pTable->nDrivesFound, 66);  // the two that do not fit are counted, not dropped unseen
  for (int i = 0; i < 64; ++i) EXPECT_EQ(+pTable->aDriveInfo[i].nDriveIndex, i);
  EXPECT_EQ(pTable->aDriveInfo[63].strDriveId, std::string(kDisks) + "t10.ATA_____DRIVE_63");
  EXPECT_EQ(DriveCommands(host, "sata63"), 2u);  // INQUIRY and IDENTIFY DEVICE
  EXPECT_EQ(DriveCommands(host, "sata65"), 2u);  // probed to be counted
}

TEST(Enumeration, CachedEnumerationSendsNothing) {
  simtest::SimHost host(MixedHost());
  auto pFirst = NewTable();
  ASSERT_EQ(QPXGetAllDriveInfo(pFirst.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS);
  EXPECT_GT(DriveCommands(host), 0u);
  host.ClearTrace();
  auto pSecond = NewTable();
  ASSERT_EQ(QPXGetAllDriveInfo(pSecond.get(), static_cast<DRIVE_TYPE>(0), true), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(host.Trace().empty());  // no drive command, no host program, no adapter listing
  EXPECT_EQ(memcmp(pFirst.get(), pSecond.get(), sizeof(ALL_DRIVE_INFO)), 0);
}

TEST(Enumeration, HostProgramsDoNotGrowWithTheDrives) {
  auto programsFor = [](int nDrives) {
    std::vector<std::string> drives;
    for (int i = 0; i < nDrives; ++i) {
      drives.push_back(SataDrive("sata" + std::to_string(i), "t10.ATA_____DRIVE_" + std::to_string(i)));
      drives.push_back(SasDrive("sas" + std::to_string(i), "5e83a9730004500" + std::to_string(i)));
    }
    simtest::SimHost host(Host(drives, R"( "pci_devices": [{"address": "0000:02:00.0", "vendor": "0x1000",)"
                                       R"( "device": "0x0097", "class": "0x0107", "adapter": "vmhba3"}],)"));
    ForgetHostProgramOutputs();  // a new run for each host
    auto pTable = NewTable();
    EXPECT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_SUCCESS);
    EXPECT_EQ(+pTable->nDriveCount, 2 * nDrives);
    return ProgramRuns(host);
  };
  const size_t nOne = programsFor(1);
  EXPECT_GT(nOne, 0u);
  EXPECT_EQ(programsFor(8), nOne);
}

TEST(Enumeration, DiscoveryAsksEachDeviceOnceWhetherItIsSas) {
  // The SATA pass and the SAS pass of one discovery classify the same listed
  // devices; each device gets one standard INQUIRY (12h, EVPD 0) for it.
  simtest::SimHost host(MixedHost());
  auto pTable = NewTable();
  ASSERT_EQ(GetAllOSDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  size_t nSasInquiries = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("scsi"))
    if (r.strDrive == "sas0" && r.nOpcode == 0x12 && r.strBytes.compare(2, 2, "00") == 0) ++nSasInquiries;
  EXPECT_EQ(nSasInquiries, 1u);
  EXPECT_EQ(+pTable->nDriveCount, 5);
}

TEST(Enumeration, RefusedRequests) {
  simtest::SimHost host(Host({}));
  auto pTable = NewTable();
  EXPECT_EQ(QPXGetAllDriveInfo(nullptr, SATA, false), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(4), false), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(QPXGetAllDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0), false), QPX_STATUS_NO_DRIVES_PRESENT);
  EXPECT_EQ(QPXGetDriveInfo(nullptr), QPX_STATUS_INVALID_PARAMETER);
  auto pDrive = NamedRecord("vmhba1");
  pDrive->eDriveType = static_cast<DRIVE_TYPE>(0);
  EXPECT_EQ(IsDriveValid(pDrive.get(), true), QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

// ---- Typing a named device --------------------------------------------------------

struct NamedCase {
  const char* strName;
  QPX_STATUS eStatus;
  int nType;                // eDriveType afterwards (0: not checked)
  const char* strStoredAs;  // strDriveId afterwards (null: not checked)
};

TEST(Enumeration, TypesANamedDevice) {
  simtest::SimHost host(Host({SataDrive("sata0", "t10.ATA_____SATA_ZERO"),
                              SataDrive("sata1", "naa.5e83a97100a1c3f2"),  // SATA behind a SAS adapter
                              SataDrive("sata2", "t10.ATA_____BUSY"), SasDrive("sas0", "5e83a97300045b20"),
                              NvmeDrive("nvme0", "vmhba3", 0x1F31, 0x5180, "0000:03:00.0")}));
  ASSERT_TRUE(host.HoldLock("sata2"));
  const NamedCase cases[] = {
      {"/vmfs/devices/disks/t10.ATA_____SATA_ZERO", QPX_STATUS_SUCCESS, SATA, "/vmfs/devices/disks/t10.ATA_____SATA_ZERO"},
      {"/vmfs/devices/disks/naa.5e83a97100a1c3f2", QPX_STATUS_SUCCESS, SATA, nullptr},
      {"/VMFS/DEVICES/DISKS/NAA.5E83A97300045B20", QPX_STATUS_SUCCESS, SAS, "/vmfs/devices/disks/naa.5e83a97300045b20"},
      {"VMHBA3", QPX_STATUS_SUCCESS, NVME, "vmhba3"},
      {"vmhba9", QPX_STATUS_DRIVE_NOT_FOUND, NVME, nullptr},                  // no such adapter
      {"vmhba65", QPX_STATUS_INVALID_PARAMETER, 0, nullptr},
      {"vmhba123", QPX_STATUS_INVALID_PARAMETER, 0, nullptr},
      {"vmhbax", QPX_STATUS_INVALID_PARAMETER, 0, nullptr},
      {"/vmfs/devices/disks/naa.0000000000000001", QPX_STATUS_DRIVE_NOT_FOUND, SAS, nullptr},  // path missing
      {"/vmfs/devices/disks/t10.ATA_____BUSY", QPX_STATUS_DRIVE_IS_BUSY, SAS, nullptr},
      {"MRAID1:300", QPX_STATUS_DRIVE_NOT_VALID, 0, "mraid1:300"},
      {"mraid1:3", QPX_STATUS_SYSTEM_ERROR, 0, nullptr},  // no RAID library on this host
      // Only plain device names directly under the disk folder.
      {"/vmfs/devices/disks/../../../etc/passwd", QPX_STATUS_INVALID_PARAMETER, 0, nullptr},
      {"/vmfs/devices/disks/t10.ATA_____SATA_ZERO/../naa.x", QPX_STATUS_INVALID_PARAMETER, 0, nullptr},
      {"/tmp/vmfs/devices/disks/t10.ATA_____SATA_ZERO", QPX_STATUS_INVALID_PARAMETER, 0, nullptr},
  };
  for (const NamedCase& c : cases) {
    auto pDrive = NamedRecord(c.strName);
    EXPECT_EQ(+DetermineDriveType(pDrive.get()), +c.eStatus) << c.strName;
    if (c.nType != 0) {
      EXPECT_EQ(+pDrive->eDriveType, c.nType) << c.strName;
    }
    if (c.strStoredAs != nullptr) {
      EXPECT_STREQ(pDrive->strDriveId, c.strStoredAs) << c.strName;
    }
  }
}

}  // namespace
