// Host checks that no command uses yet, over small simulated hosts: drive
// counts of the host listings, the driver-presence check, adapter names of
// NVMe device names, device-name lists, USB bridges of SATA drives, the
// certificate folder and the fixed answers of the boot-partition registers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "drive/device_names.h"
#include "drive/drive_enumeration.h"
#include "drive/host_facts.h"
#include "drive/host_programs.h"
#include "drive/nvme_discovery.h"
#include "drive/sata_sas_discovery.h"
#include "unit/drive/discovery_hosts.h"

namespace {

using namespace discovery_hosts;

constexpr unsigned kMaker = 0x1F31;  // the maker's PCI vendor id (configured value)
constexpr unsigned kBrand = 0x1F32;  // the consumer brand's PCI vendor id (configured value)

// A SAS drive, the maker's and another maker's SATA drive behind a SAS
// adapter, a directly attached SATA drive, and four NVMe drives: the maker's
// 5180h, the brand's 5402h, the maker's 5191h (listed, not counted) and
// another maker's.
std::string MixedHost(const std::string& strMembers = "") {
  return Host({SasDrive("sas0", "5e83a97300045b20"), SataDrive("sata0", "naa.5e83a97100a1c3f2"),
               SataDrive("other", "naa.5e83a97100a1c3f3", kOtherSataModel),
               SataDrive("t10", "t10.ATA_____Bellwin_WK480RK590SSD1_______S1"),
               NvmeDrive("nvme0", "vmhba1", kMaker, 0x5180, "0000:03:00.0"),
               NvmeDrive("nvme1", "vmhba2", kBrand, 0x5402, "0000:04:00.0"),
               NvmeDrive("nvme2", "vmhba3", kMaker, 0x5191, "0000:05:00.0"),
               NvmeDrive("nvme3", "vmhba4", 0x144D, 0xA808, "0000:06:00.0")},
              strMembers);
}

TEST(DriveCounts, ByTypeFilter) {
  simtest::SimHost host(MixedHost());
  struct {
    int nType;
    QPX_STATUS eStatus;
    int nCount;
  } const cases[] = {
      {0, QPX_STATUS_SUCCESS, 5},  // 2 NVMe + 2 naa. SATA (another maker's too) + 1 SAS; t10.ATA not counted
      {1, QPX_STATUS_SUCCESS, 1},  // another maker's SATA drive left out
      {2, QPX_STATUS_SUCCESS, 1},
      {3, QPX_STATUS_SUCCESS, 2},  // 5180h and the brand's 5402h
      {4, QPX_STATUS_INVALID_PARAMETER, -1},
      {-1, QPX_STATUS_INVALID_PARAMETER, -1},
  };
  for (const auto& c : cases) {
    int nCount = -1;
    EXPECT_EQ(GetActualDriveCount(c.nType, &nCount), c.eStatus) << c.nType;
    EXPECT_EQ(nCount, c.nCount) << c.nType;
  }
  int nCount = -1;
  EXPECT_EQ(GetSASDriveCount(&nCount, SAS), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCount, 1);
  EXPECT_EQ(GetClientDriveCount(&nCount, static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCount, 2);
  EXPECT_EQ(GetDriveCountNVME(), 4);  // every adapter of the driver's list
}

TEST(DriveCounts, ListingFailures) {
  simtest::SimHost host(MixedHost(R"( "faults": {"esxcli_fail": ["storage core device list"],)"
                                  R"( "nvme_mgmt_unavailable": true},)"));
  int nCount = -1;
  // A device list that runs but fails counts as one that cannot be run.
  EXPECT_EQ(GetActualDriveCount(0, &nCount), QPX_STATUS_IO_ERROR);
  EXPECT_EQ(GetActualDriveCount(NVME, &nCount), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nCount, 2);  // "lspci -p" still answers
  EXPECT_EQ(GetDriveCountNVME(), 0);  // no adapter list
  EXPECT_EQ(GetActualDriveCount(0, nullptr), QPX_STATUS_INVALID_PARAMETER);
}

TEST(DriverPresence, Answers) {
  const std::string strNvme = NvmeDrive("nvme0", "vmhba1", kMaker, 0x5180, "0000:03:00.0");
  const std::string strLoaded = R"( "kernel_modules": [{"name": "nvme", "version": "1.2.2.28"}],)";
  struct {
    std::string strHost;
    int nType;
    QPX_STATUS eStatus;
  } const cases[] = {
      {Host({strNvme}, strLoaded), NVME, QPX_STATUS_SUCCESS},
      {Host({strNvme}, strLoaded), SAS, QPX_STATUS_NO_DRIVES_PRESENT},
      {Host({strNvme, SasDrive("sas0", "5e83a97300045b20")}, strLoaded), SAS, QPX_STATUS_COMMAND_NOT_SUPPORTED},
      {Host({strNvme}, R"( "kernel_modules": [],)"), NVME, QPX_STATUS_DRIVER_NOT_FOUND},
      {Host({strNvme}, strLoaded + R"( "faults": {"nvme_mgmt_unavailable": true},)"), NVME,
       QPX_STATUS_DEVICE_NOT_READY},
      {Host({SasDrive("sas0", "5e83a97300045b20")}, R"( "faults": {"esxcli_fail": ["storage core device list"]},)"),
       SAS, QPX_STATUS_IO_ERROR},
  };
  for (const auto& c : cases) {
    ForgetHostProgramOutputs();
    simtest::SimHost host(c.strHost);
    EXPECT_EQ(CheckIsDriverPresent(c.nType), c.eStatus) << c.strHost;
  }
}

TEST(NvmeHbaName, FromThePciAddressOfTheDeviceName) {
  struct {
    const char* strRelease;
    const char* strDevice;
    QPX_STATUS eStatus;
    const char* strHba;
  } const cases[] = {
      {"6.7.0", "/dev/nvme0000030000", QPX_STATUS_SUCCESS, "vmhba1"},  // 0000:03:00.0
      {"6.7.0", "/dev/nvme00003c0000", QPX_STATUS_SUCCESS, "vmhba2"},  // 0000:3c:00.0
      {"6.7.0", "/dev/nvme0000070000", QPX_STATUS_DEVICE_ERROR, ""},   // no such function
      {"5.0.0", "/dev/nvme0000030000", QPX_STATUS_DEVICE_ERROR, ""},   // "000:003:00.0" is not how this host lists it
      {"6.7.0", "/dev/sda", QPX_STATUS_INVALID_PARAMETER, ""},
      {"6.7.0", nullptr, QPX_STATUS_INVALID_PARAMETER, ""},
  };
  for (const auto& c : cases) {
    ForgetHostProgramOutputs();
    std::string strHost = Host({NvmeDrive("nvme0", "vmhba1", kMaker, 0x5180, "0000:03:00.0"),
                                NvmeDrive("nvme1", "vmhba2", kMaker, 0x5181, "0000:3c:00.0")});
    const std::string strName = R"("name": "esxi-disc-01")";
    strHost.replace(strHost.find(strName), strName.size(), strName + R"(, "release": ")" + c.strRelease + "\"");
    simtest::SimHost host(strHost);
    char strHba[32] = {};
    EXPECT_EQ(GetVMwareHBAName(c.strDevice, strHba, sizeof strHba), c.eStatus) << (c.strDevice ? c.strDevice : "null");
    EXPECT_STREQ(strHba, c.strHba);
  }
}

TEST(DutList, EveryNameMustBeARowOfTheTable) {
  std::unique_ptr<ALL_DRIVE_INFO> pTable = NewTable();
  pTable->nDriveCount = 2;
  snprintf(pTable->aDriveInfo[0].strDriveId, sizeof pTable->aDriveInfo[0].strDriveId, "vmhba1");
  snprintf(pTable->aDriveInfo[1].strDriveId, sizeof pTable->aDriveInfo[1].strDriveId, "%s", "/vmfs/devices/disks/naa.5");
  struct {
    const char* strList;
    QPX_STATUS eStatus;
  } const cases[] = {
      {"vmhba1", QPX_STATUS_SUCCESS},
      {"/vmfs/devices/disks/naa.5,vmhba1", QPX_STATUS_SUCCESS},
      {"vmhba1,vmhba2", QPX_STATUS_INVALID_PARAMETER},
      {"vmhba", QPX_STATUS_INVALID_PARAMETER},  // a prefix of a name is no name
      {"vmhba1,,vmhba1", QPX_STATUS_INVALID_PARAMETER},
      {"", QPX_STATUS_INVALID_PARAMETER},
      {nullptr, QPX_STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDUTListValid(c.strList, pTable.get()), c.eStatus) << (c.strList ? c.strList : "null");
  }
  EXPECT_EQ(IsDUTListValid("vmhba1", nullptr), QPX_STATUS_INVALID_PARAMETER);
}

TEST(DeviceNames, LinuxDiskLetters) {
  struct {
    int nIndex;
    const char* strLetters;
  } const cases[] = {{0, "a"}, {1, "b"}, {25, "z"}, {26, "aa"}, {27, "ab"}, {701, "zz"}, {702, "aaa"}};
  for (const auto& c : cases) {
    char strLetters[8] = {};
    EXPECT_TRUE(LinuxDiskLetters(c.nIndex, strLetters, sizeof strLetters)) << c.nIndex;
    EXPECT_STREQ(strLetters, c.strLetters) << c.nIndex;
  }
  char strSmall[2];
  EXPECT_FALSE(LinuxDiskLetters(26, strSmall, sizeof strSmall));  // "aa" and the end mark need 3 bytes
  EXPECT_FALSE(LinuxDiskLetters(-1, strSmall, sizeof strSmall));
}

TEST(UsbSata, FromTheBlockDeviceLink) {
  simtest::SimHost host(Host({}));
  // sdb links straight to a USB device; sdaa is a folder whose device link
  // names a USB device; sdc is an AHCI disk.
  ASSERT_EQ(symlink("../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/block/sdb",
                    host.MappedPath("/sys/block/sdb").c_str()), 0);
  ASSERT_EQ(mkdir(host.MappedPath("/sys/block/sdaa").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../../../usb3/3-2/3-2:1.0/host7/target7:0:0/7:0:0:0",
                    host.MappedPath("/sys/block/sdaa/device").c_str()), 0);
  ASSERT_EQ(symlink("../devices/pci0000:00/0000:00:17.0/ata1/host0/block/sdc",
                    host.MappedPath("/sys/block/sdc").c_str()), 0);
  struct {
    DRIVE_TYPE eType;
    int nIndex;
    bool bRaid;
    QPX_STATUS eStatus;
    bool bUsb;
  } const cases[] = {
      {SATA, 1, false, QPX_STATUS_SUCCESS, true},
      {SATA, 26, false, QPX_STATUS_SUCCESS, true},
      {SATA, 2, false, QPX_STATUS_SUCCESS, false},
      {SATA, 0, false, QPX_STATUS_SYSTEM_ERROR, false},  // no sda
      {SATA, -1, false, QPX_STATUS_INVALID_PARAMETER, false},
      {SATA, 1, true, QPX_STATUS_SUCCESS, false},  // behind a RAID controller: not looked at
      {NVME, 1, false, QPX_STATUS_SUCCESS, false},
  };
  for (const auto& c : cases) {
    DRIVE_INFO drive = {};
    drive.eDriveType = c.eType;
    drive.nDriveIndex = c.nIndex;
    drive.sAvagoRaidInfo.bIsMegaRAID = c.bRaid;
    EXPECT_EQ(CheckIsDriveUSB(&drive), c.eStatus) << c.nIndex;
    EXPECT_EQ(drive.SataDriveInfo.bUSBSATADevice, c.bUsb) << c.nIndex;
  }
}

TEST(TssCertificates, AllFourFilesInTheFolder) {
  simtest::SimHost host(Host({}));
  bool bInstalled = true;
  EXPECT_EQ(CheckForTSSCert(&bInstalled), QPX_STATUS_SYSTEM_ERROR);  // no folder
  EXPECT_FALSE(bInstalled);
  const std::vector<std::string> files = {"client.cer", "client.pem", "client.pfx"};
  for (const std::string& strFile : files) std::ofstream(host.MappedPath(("/root/.tss/" + strFile).c_str())) << "x";
  bInstalled = true;
  EXPECT_EQ(CheckForTSSCert(&bInstalled), QPX_STATUS_SYSTEM_ERROR);  // quvera.cer missing
  EXPECT_FALSE(bInstalled);
  std::ofstream(host.MappedPath("/root/.tss/quvera.cer")) << "x";
  EXPECT_EQ(CheckForTSSCert(&bInstalled), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(bInstalled);
}

TEST(BootPartitionRegisters, NotOfferedByThisHost) {
  simtest::SimHost host(Host({NvmeDrive("nvme0", "vmhba1", kMaker, 0x5180, "0000:03:00.0")}));
  std::unique_ptr<DRIVE_INFO> pDrive = NamedRecord("vmhba1");
  pDrive->eDriveType = NVME;
  unsigned int nRegister = 7;
  void* pBuffer = nullptr;
  unsigned long long ullAddress = 9;
  EXPECT_EQ(SetBPRSelRegister(pDrive.get(), 0x80000401u), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(GetBPInfoReg(pDrive.get(), &nRegister), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(GetPhysicalMemory(pDrive.get(), 4096, &pBuffer, &ullAddress), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(ReleasePhysicalMemory(pDrive.get(), pBuffer, 4096), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(SetBPMBLRegister(pDrive.get(), 0x100000ull), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(nRegister, 7u);
  EXPECT_EQ(pBuffer, nullptr);
  EXPECT_EQ(ullAddress, 9ull);
  EXPECT_EQ(DriveCommands(host), 0u);
}

}  // namespace
