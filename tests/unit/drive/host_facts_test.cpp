// Host facts over small simulated hosts: host name and system description,
// the host check, the driver facts of NVMe, SAS and SATA drives, and the
// fixed answers of this host.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "drive/host_facts.h"
#include "drive/host_programs.h"
#include "drive/sata_sas_discovery.h"
#include "unit/drive/discovery_hosts.h"

namespace {

using namespace discovery_hosts;

TEST(HostFacts, HostNameIsCutWithItsEndMark) {
  simtest::SimHost host(R"({"host": {"name": "esxi-host-12"}})");  // 12 characters
  char strName[16];
  // Filling the buffer with x makes a write behind the given size visible; in a zeroed buffer a
  // stray end mark would go unnoticed.
  memset(strName, 'x', sizeof strName);
  GetHostName(strName, 8);
  EXPECT_STREQ(strName, "esxi-ho");  // 7 characters and the end mark within the 8 bytes
  EXPECT_EQ(strName[8], 'x');        // nothing written behind the size
  // With all 16 bytes offered, the 12 characters and the end mark fit, so nothing is cut.
  GetHostName(strName, sizeof strName);
  EXPECT_STREQ(strName, "esxi-host-12");
}

TEST(HostFacts, SystemDescription) {
  {
    simtest::SimHost host(R"({"host": {"release": "6.7.0", "machine": "x86_64"}})");
    char strText[128];
    GetOSString(strText, sizeof strText);
    EXPECT_STREQ(strText, "VMkernel 6.7.0 x86_64");
    EXPECT_EQ(IsVMware(), 1);
    EXPECT_EQ(IsVMware(), 1);
    // The trace covers GetOSString and both IsVMware calls, so they share one kept output of the
    // program.
    EXPECT_EQ(host.Trace("program").size(), 1u);  // uname ran once
  }
  // Program outputs are kept beyond the life of a simulated host. Without this call the next block
  // would still be answered with the first host's system.
  ForgetHostProgramOutputs();
  {
    simtest::SimHost host(R"({"host": {"os": "Linux", "machine": "aarch64"}})");
    // The file goes to the path the simulated host maps /etc/os-release to, so the host must exist
    // first. It holds NAME as well, and the expected text shows that PRETTY_NAME is the one used,
    // without its quotes and with the machine added.
    std::ofstream(host.MappedPath("/etc/os-release")) << "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n";
    char strText[128];
    GetOSString(strText, sizeof strText);
    EXPECT_STREQ(strText, "Debian GNU/Linux 12 aarch64");
    EXPECT_EQ(IsVMware(), 0);
  }
  ForgetHostProgramOutputs();
  {
    simtest::SimHost host(R"({"host": {"os": "Linux"}})");
    char strText[128];
    GetOSString(strText, sizeof strText);
    // With neither release nor machine known, the name stands alone with no trailing blank.
    EXPECT_STREQ(strText, "Linux");  // no release file
  }
}

// The same drive is asked on two hosts that differ in their package list. Without an nvme package
// the call still succeeds and fills in the host name and system, but the driver's name and version
// stay empty.
TEST(HostFacts, NvmeDriverFromThePackageList) {
  const std::string strNvme = NvmeDrive("nvme0", "vmhba1", 0x1F31, 0x5180, "0000:03:00.0");
  {
    simtest::SimHost host(Host({strNvme}, R"( "driver_packages": [{"name": "vmw-ahci", "version": "1.2.8-1vmw"}],)"));
    auto pDrive = NamedRecord("vmhba1");
    pDrive->eDriveType = NVME;
    ASSERT_EQ(GetDriverInfo(pDrive.get()), QPX_STATUS_SUCCESS);
    EXPECT_STREQ(pDrive->sDriver.strHostName, "esxi-disc-01");
    EXPECT_STREQ(pDrive->sDriver.strOperatingSystem, "VMkernel 6.7.0");
    EXPECT_STREQ(pDrive->sDriver.strDriverName, "");
    EXPECT_STREQ(pDrive->sDriver.strDriverVersion, "");
  }
  // The first host's package list would otherwise be used again, and the driver would stay missing
  // on the second host.
  ForgetHostProgramOutputs();
  {
    simtest::SimHost host(Host({strNvme}, R"( "driver_packages": [{"name": "vmw-ahci", "version": "1.2.8-1vmw"},)"
                                          R"( {"name": "nvme", "version": "1.2.2.28-1vmw.670.3.73.14320388"}],)"));
    auto pDrive = NamedRecord("vmhba1");
    pDrive->eDriveType = NVME;
    ASSERT_EQ(GetDriverInfo(pDrive.get()), QPX_STATUS_SUCCESS);
    EXPECT_STREQ(pDrive->sDriver.strDriverName, "nvme");
    EXPECT_STREQ(pDrive->sDriver.strDriverVersion, "1.2.2.28-1vmw.670.3.73.14320388");
  }
}

TEST(HostFacts, SataAndSasDriverVersions) {
  // Both drives sit on one host with two adapters and two packages, so each answer also shows that
  // the right adapter was matched. The driver's name is not the package's: package lsi-msgpt3
  // belongs to lsi_msgpt3, and sata-ahci to ahci. The versions are cut differently as well: the
  // SAS one ends before its hyphen, the SATA one keeps the part behind it.
  simtest::SimHost host(Host(
      {SataDrive("sata0", "t10.ATA_____DIRECT"), SasDrive("sas0", "5e83a97300045b20")},
      R"( "pci_devices": [{"address": "0000:00:17.0", "vendor": "0x8086", "device": "0xa352", "class": "0x0106",)"
      R"( "adapter": "vmhba0", "name": "SATA AHCI Controller"}, {"address": "0000:02:00.0", "vendor": "0x1000",)"
      R"( "device": "0x0097", "class": "0x0107", "adapter": "vmhba3", "name": "SAS3008"}],)"
      R"( "driver_packages": [{"name": "sata-ahci", "version": "3.0-26vmw.670.0.0.8169922"},)"
      R"( {"name": "lsi-msgpt3", "version": "17.00.02.00-1vmw.670.3.73.14320388"}],)"));
  auto pSas = NamedRecord(std::string(kDisks) + "naa.5e83a97300045b20");
  pSas->eDriveType = SAS;
  ASSERT_EQ(GetDriverInfo(pSas.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pSas->sDriver.strDriverName, "lsi_msgpt3");   // the adapter's driver
  EXPECT_STREQ(pSas->sDriver.strDriverVersion, "17.00.02.00");  // first version-like token

  auto pSata = NamedRecord(std::string(kDisks) + "t10.ATA_____DIRECT");
  pSata->eDriveType = SATA;
  ASSERT_EQ(GetDriverInfo(pSata.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pSata->sDriver.strDriverName, "ahci");
  EXPECT_STREQ(pSata->sDriver.strDriverVersion, "3.0-26vmw.670.0.0.8169922");  // "Version 3.0-...," less its comma
}

TEST(HostFacts, FixedAnswersOfThisHost) {
  simtest::SimHost host(Host({NvmeDrive("nvme0", "vmhba1", 0x1F31, 0x5180, "0000:03:00.0")}));
  auto pDrive = NamedRecord("vmhba1");
  pDrive->eDriveType = NVME;
  pDrive->nDriveIndex = 1;
  bool bSupported = true;
  EXPECT_EQ(IsBootPartitionSupported(pDrive.get(), &bSupported), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(GetBootPartitionInfo(pDrive.get()), QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(ResetNVMEController(pDrive.get()), QPX_STATUS_DRIVE_NOT_FOUND);  // an adapter names no device file
  // The calls above must be answered without an NVMe command, the controller reset included.
  EXPECT_TRUE(host.Trace("nvme").empty());
  // Starting from true shows that the call itself writes the false.
  bool bBoot = true;
  EXPECT_EQ(IsBootDrive(pDrive.get(), 1, &bBoot), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(bBoot);
  EXPECT_EQ(CheckIsSupportedOS(), QPX_STATUS_SUCCESS);
  EXPECT_EQ(IsScsiDiskDriver(pDrive.get()), 1);
}

}  // namespace

namespace {

// A listing runs once per run; a program that changes the host runs every
// time and makes the next listing run again.
TEST(HostPrograms, ActionsRunEachTimeAndRefreshListings) {
  // Five calls leave four program runs. The second listing is answered from the kept output, both
  // actions run, and the last listing runs again because an action came before it.
  simtest::SimHost host(R"({"drives": []})");
  const std::vector<std::string> listing = {"esxcli", "storage", "nmp", "path", "list"};
  const std::vector<std::string> action = {"esxcli", "storage", "core", "claimrule", "run"};
  RunHostProgram(listing);
  RunHostProgram(listing);
  RunHostAction(action);
  RunHostAction(action);
  RunHostProgram(listing);
  std::vector<std::string> ran;
  // The fourth word tells the two commands apart: "path" for the listing and "claimrule" for the
  // action.
  for (const sim::TRACE_RECORD& r : host.Trace("program")) ran.push_back(r.argv[3]);
  EXPECT_EQ(ran, (std::vector<std::string>{"path", "claimrule", "claimrule", "path"}));
}

}  // namespace
