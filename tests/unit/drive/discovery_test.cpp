// Host discovery of SATA, SAS and NVMe drives over small simulated hosts:
// which listed devices become rows, the NVMe adapter checks, the PCI facts
// of an adapter and the host paths of its namespaces.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drive/host_programs.h"
#include "drive/nvme_discovery.h"
#include "drive/nvme_namespace_paths.h"
#include "drive/nvme_pci_info.h"
#include "drive/sata_sas_discovery.h"
#include "unit/drive/discovery_hosts.h"

namespace {

using namespace discovery_hosts;

// Runs the discovery code against simulated hosts and checks the resulting tables and records. The
// first tests list whole hosts by interface and check adapter names; the later ones start from a
// record that already names an adapter and fill in its PCI facts or look up its namespaces. A host
// must be alive while the code under test runs, because the device lists, configuration space and
// program outputs come from it. Results are checked in the records, in the log file and in the
// trace of programs run.
constexpr unsigned kMaker = 0x1F31;  // the maker's PCI vendor id (configured value)
constexpr unsigned kBrand = 0x1F32;  // the consumer brand's PCI vendor id (configured value)

TEST(SataSasDiscovery, EachDeviceIsListedByItsInterface) {
  // The SAS drive comes first and also has a naa. name, so the SATA listing cannot tell it apart
  // by name and has to go by how the device answers.
  simtest::SimHost host(Host({SasDrive("sas0", "5e83a97300045b20"), SataDrive("sata0", "naa.5e83a97100a1c3f2"),
                              SataDrive("sata1", "t10.ATA_____DIRECT")}));
  auto pSata = NewTable();
  // Type 0 stands for no restriction to one interface; the listing still returns just its own
  // kind.
  ASSERT_EQ(GetAllSataDriveInfo(pSata.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  // The SATA listing names t10.ATA and naa. devices in the host's list order;
  // the naa. device that answers as SAS is left to the SAS listing.
  EXPECT_EQ(RowNames(*pSata), (std::vector<std::string>{std::string(kDisks) + "naa.5e83a97100a1c3f2",
                                                          std::string(kDisks) + "t10.ATA_____DIRECT"}));
  auto pSas = NewTable();
  ASSERT_EQ(GetAllSASDriveInfo(pSas.get(), SAS), QPX_STATUS_SUCCESS);
  // ASSERT rather than EXPECT, because the lines below read row 0.
  ASSERT_EQ(RowNames(*pSas), std::vector<std::string>{std::string(kDisks) + "naa.5e83a97300045b20"});
  EXPECT_EQ(+pSas->aDriveInfo[0].eDriveType, SAS);
  EXPECT_EQ(+pSas->aDriveInfo[0].eModel, W736DC);
}

TEST(SataSasDiscovery, VanishedDeviceIsSkipped) {
  // The host's list still shows the device whose file is gone.
  simtest::SimHost host(Host({SataDrive("sata0", "t10.ATA_____GONE", kMakersSataModel, R"(, "faults": {"vanished": true})"),
                              SataDrive("sata1", "t10.ATA_____HERE")}));
  auto pTable = NewTable();
  ASSERT_EQ(GetAllSataDriveInfo(pTable.get(), SATA), QPX_STATUS_SUCCESS);
  ASSERT_EQ(RowNames(*pTable), std::vector<std::string>{std::string(kDisks) + "t10.ATA_____HERE"});
  // The index counts the rows kept, not the devices listed: the second device gets 0 because the
  // vanished one before it took no row.
  EXPECT_EQ(+pTable->aDriveInfo[0].nDriveIndex, 0);
}

// ---- NVMe adapters ----------------------------------------------------------------

TEST(NvmeDiscovery, AcceptedIdentitiesMatchedByWholeAdapterName) {
  // Both identifiers have to be accepted: "other" fails by its vendor, "unlisted" has the maker's
  // vendor but a device id that is not taken.
  simtest::SimHost host(Host({NvmeDrive("other", "vmhba1", 0x144D, 0xA808, "0000:03:00.0"),  // another maker
                              NvmeDrive("makers", "vmhba10", kMaker, 0x5180, "0000:04:00.0"),
                              NvmeDrive("brand", "vmhba4", kBrand, 0x5402, "0000:05:00.0"),
                              NvmeDrive("unlisted", "vmhba5", kMaker, 0x51C1, "0000:06:00.0")}));
  auto pTable = NewTable();
  ASSERT_EQ(GetAllNVMEDriveInfo(pTable.get(), static_cast<DRIVE_TYPE>(0)), QPX_STATUS_SUCCESS);
  // vmhba1 is not accepted by the line of vmhba10.
  ASSERT_EQ(RowNames(*pTable), (std::vector<std::string>{"vmhba10", "vmhba4"}));
  // For NVMe the index is the number in the adapter name, 10 here, not the row, which is 0.
  EXPECT_EQ(+pTable->aDriveInfo[0].nDriveIndex, 10);
  EXPECT_EQ(+pTable->aDriveInfo[1].eDriveType, NVME);

  // Asking the NVMe listing for another interface is no error: it succeeds and adds no rows.
  auto pSata = NewTable();
  EXPECT_EQ(GetAllNVMEDriveInfo(pSata.get(), SATA), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pSata->nDriveCount, 0);
}

TEST(NvmeDiscovery, NamedAdapterChecks) {
  simtest::SimHost host(Host({NvmeDrive("nvme0", "vmhba3", kMaker, 0x5180, "0000:03:00.0")}));
  // The cases separate a bad name from an absent adapter. Numbers up to 64 are well formed, so
  // vmhba64 is merely not found, while vmhba65 is an invalid parameter. The index is stored even
  // when the adapter is not found, as vmhba30 shows, and vmhba30 must not match the host's vmhba3
  // by its prefix.
  const struct {
    const char* strName;
    QPX_STATUS eStatus;
    int nIndex;  // -1: not checked
  } cases[] = {
      {"VMHBA3", QPX_STATUS_SUCCESS, 3}, {"vmhba3", QPX_STATUS_SUCCESS, 3},
      {"vmhba30", QPX_STATUS_DRIVE_NOT_FOUND, 30}, {"vmhba64", QPX_STATUS_DRIVE_NOT_FOUND, 64},
      {"vmhba65", QPX_STATUS_INVALID_PARAMETER, -1}, {"vmhba123", QPX_STATUS_INVALID_PARAMETER, -1},
      {"vmhbax", QPX_STATUS_INVALID_PARAMETER, -1}, {"hba3", QPX_STATUS_INVALID_PARAMETER, -1},
  };
  for (const auto& c : cases) {
    auto pDrive = NamedRecord(c.strName);
    EXPECT_EQ(+CheckIsDriveValidNVME(pDrive.get()), +c.eStatus) << c.strName;
    if (c.nIndex >= 0) {
      EXPECT_EQ(+pDrive->nDriveIndex, c.nIndex) << c.strName;
    }
  }
}

// ---- PCI facts ----------------------------------------------------------------------

std::unique_ptr<DRIVE_INFO> NvmeRecord(const char* strAdapter) {
  // NamedRecord zero-initialises the record, so fields not set here or by the code under test read
  // as 0.
  auto pDrive = NamedRecord(strAdapter);
  pDrive->eDriveType = NVME;
  return pDrive;
}

// Returns the program's log as the simulated host stored it; if the file does not exist the text
// is empty, and a search for a message then fails the test.
std::string ReadLog(const simtest::SimHost& host) {
  std::ifstream file(host.MappedPath("/scratch/log/qpxcli.log"));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NvmePciInfo, IdentifiersLinkAndAddress) {
  const std::string strLink = R"(, "pci": {"address": "0000:3b:00.1", "vendor": "0x1f31", "device": "0x5180",)"
                              R"( "subsystem_vendor": "0x1f31", "subsystem_device": "0x0110", "revision": 2,)"
                              R"( "class": "0x010802", "link_speed": 4, "link_width": 8, "current_link_speed": 3,)"
                              R"( "current_link_width": 4, "port": 7})";
  std::string strDrive = NvmeDrive("nvme0", "vmhba1", kMaker, 0x5180, "0000:3b:00.1");
  // Cuts the entry just before its "pci" member and appends the one above. The cut also removes
  // the closing brace, hence the added "}".
  strDrive = strDrive.substr(0, strDrive.find(R"(, "pci")")) + strLink + "}";
  simtest::SimHost host(Host({strDrive, NvmeDrive("brand", "vmhba2", kBrand, 0x5402, "0000:3c:00.0")}));

  auto pDrive = NvmeRecord("vmhba1");  // the maker's 5180h: capability taken at 70h
  ASSERT_EQ(GetDrivePCIInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  // The address 0000:3b:00.1 splits into domain 0, bus 3Bh, device 0 and function 1, checked at
  // the end of this group.
  const PCI_INFO& p = pDrive->NVMEDriveInfo.sPCIInfo;
  EXPECT_EQ(+p.nVendorId, 0x1F31);
  EXPECT_EQ(+p.nDeviceId, 0x5180);
  EXPECT_EQ(+p.nRevisionId, 2);
  EXPECT_EQ(+p.nClassCode, 0x010802u);
  EXPECT_EQ(+p.nSubsystemVendorId, 0x1F31);
  EXPECT_EQ(+p.nSubsystemDeviceId, 0x0110);
  EXPECT_EQ(+p.nSupportedLinkSpeed, 4);   // link capabilities bits 3:0
  EXPECT_EQ(+p.nMaximumLinkWidth, 8);     // bits 9:4
  EXPECT_EQ(+p.nPCISlot, 7);              // bits 31:24, the port number
  EXPECT_EQ(+p.nCurrentLinkSpeed, 3);     // link status bits 3:0
  EXPECT_EQ(+p.nNegotiatedLinkWidth, 4);  // bits 9:4
  EXPECT_EQ(+p.nDomain, 0);
  EXPECT_EQ(+p.nBus, 0x3B);
  EXPECT_EQ(+p.nDevice, 0);
  EXPECT_EQ(+p.nFunction, 1);

  auto pBrand = NvmeRecord("vmhba2");  // found by walking the list from 40h
  ASSERT_EQ(GetDrivePCIInfo(pBrand.get()), QPX_STATUS_SUCCESS);
  // The brand entry names no link members, so width 4 and speed 3 are the simulated drive's
  // defaults.
  EXPECT_EQ(+pBrand->NVMEDriveInfo.sPCIInfo.nMaximumLinkWidth, 4);
  EXPECT_EQ(+pBrand->NVMEDriveInfo.sPCIInfo.nSupportedLinkSpeed, 3);
}

TEST(NvmePciInfo, NoExpressCapabilityLeavesLinkFactsZero) {
  std::string strDrive = NvmeDrive("brand", "vmhba2", kBrand, 0x5402, "0000:3c:00.0");
  // A replace of length 0 is an insertion: the new member goes in front of "class", inside the pci
  // object.
  strDrive.replace(strDrive.find(R"("class")"), 0, R"("pcie_capability": false, )");
  simtest::SimHost host(Host({strDrive}));
  auto pDrive = NvmeRecord("vmhba2");
  // A missing capability does not fail the call: the identifiers are still filled, the link facts
  // stay 0 and the log gets an error line.
  ASSERT_EQ(GetDrivePCIInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId, 0x5402);
  EXPECT_EQ(+pDrive->NVMEDriveInfo.sPCIInfo.nMaximumLinkWidth, 0);
  EXPECT_EQ(+pDrive->NVMEDriveInfo.sPCIInfo.nCurrentLinkSpeed, 0);
  EXPECT_NE(ReadLog(host).find("ERROR: GetDrivePCIInfo: Failed to find the PCI capabilities"), std::string::npos);

  auto pAbsent = NvmeRecord("vmhba7");  // the host shows no configuration space for it
  EXPECT_EQ(GetDrivePCIInfo(pAbsent.get()), QPX_STATUS_IO_ERROR);
}

// ---- Namespace paths -----------------------------------------------------------------

// Namespaces 3 and 1 of vmhba1, in that order in the record.
std::string NamespaceHost(const std::string& strNs1Extra = "") {
  // strNs1Extra lands inside namespace 1's object, after its eui64, so it has to start with a
  // comma.
  return Host({NvmeDrive("nvme0", "vmhba1", kMaker, 0x5180, "0000:03:00.0",
                         R"(, "namespaces": [{"id": 1, "blocks": 1000000, "eui64": "e83a970000418001")" + strNs1Extra +
                             R"(}, {"id": 3, "blocks": 1000000, "eui64": "e83a970000418003"}])")});
}

std::unique_ptr<DRIVE_INFO> NamespaceRecord() {
  auto pDrive = NvmeRecord("vmhba1");
  pDrive->nDriveIndex = 1;
  NVME_DRIVE_INFO& n = pDrive->NVMEDriveInfo;
  n.ucNumNamespaces = 2;
  // The rows are deliberately out of id order: id 1 sits in row 1 and id 3 in row 0, so code that
  // used the id or the LUN as a row number would pick the wrong EUI-64.
  n.aNamespaces[0].ucNamespaceID = 3;
  n.aNamespaces[0].ullEUI = 0xE83A970000418003ull;
  n.aNamespaces[1].ucNamespaceID = 1;
  n.aNamespaces[1].ullEUI = 0xE83A970000418001ull;
  return pDrive;
}

// The host's name of a namespace device: the model (16 characters) padded to
// 40 with "_" and its "-" written "2D", then "____" and the EUI-64.
const char kNs1Device[] = "t10.NVMe____QVFDNHH3T8TN02D01" "________________________" "____" "E83A970000418001";

TEST(NvmeNamespacePaths, DeviceAndPathFoundByNamespaceId) {
  simtest::SimHost host(NamespaceHost());
  auto pDrive = NamespaceRecord();
  char strDevice[256] = "";
  ASSERT_EQ(GetNamespaceOSDevice(pDrive.get(), 1, strDevice), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strDevice, kNs1Device);
  char strRuntime[NVME_RUNTIME_NAME_LEN] = "";
  ASSERT_EQ(GetVMwareRuntimeName(pDrive.get(), "vmhba1", 1, strRuntime), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strRuntime, "vmhba1:C0:T0:L0");  // LUN 0 is namespace 1
  // The LUN is the namespace id minus one, so id 3 gives L2 although it is row 0 of the record.
  ASSERT_EQ(GetVMwareRuntimeName(pDrive.get(), "vmhba1", 3, strRuntime), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strRuntime, "vmhba1:C0:T0:L2");
  EXPECT_EQ(GetVMwareRuntimeName(pDrive.get(), "vmhba1", 2, strRuntime), QPX_STATUS_DRIVE_NOT_FOUND);
  // The adapter is compared as a whole name; vmhba10 must not be served by the path of vmhba1.
  EXPECT_EQ(GetVMwareRuntimeName(pDrive.get(), "vmhba10", 1, strRuntime), QPX_STATUS_DRIVE_NOT_FOUND);
  // An id the record does not hold is an invalid parameter here, while the runtime name lookup
  // above reports it as not found.
  EXPECT_EQ(GetNamespaceOSDevice(pDrive.get(), 2, strDevice), QPX_STATUS_INVALID_PARAMETER);
}

// Picks the path releases out of the programs run. In "esxcli storage core claiming unclaim" the
// verb is argument 4, and the size check keeps shorter command lines from being indexed past their
// end.
std::vector<sim::TRACE_RECORD> Unclaims(const simtest::SimHost& host) {
  std::vector<sim::TRACE_RECORD> out;
  for (const sim::TRACE_RECORD& r : host.Trace("program"))
    if (r.argv.size() > 4 && r.argv[4] == "unclaim") out.push_back(r);
  return out;
}

TEST(NvmeNamespacePaths, FreeingANamespacePath) {
  {
    // Each case has its own scope, so one host is gone before the next is built.
    simtest::SimHost host(NamespaceHost(R"(, "attached": false)"));  // namespace 1 has no host path
    auto pDrive = NamespaceRecord();
    EXPECT_EQ(CheckIsVMwareNSBusy(pDrive.get(), 1), QPX_STATUS_SUCCESS);
    EXPECT_TRUE(Unclaims(host).empty());
  }
  // The next host must be asked afresh: output kept from this one would still show namespace 1
  // without a path, and no unclaim would be sent.
  ForgetHostProgramOutputs();
  {
    simtest::SimHost host(NamespaceHost());
    auto pDrive = NamespaceRecord();
    // Success covers both a namespace without a path and one whose path was just released, so the
    // trace is needed to tell them apart.
    EXPECT_EQ(CheckIsVMwareNSBusy(pDrive.get(), 1), QPX_STATUS_SUCCESS);
    ASSERT_EQ(Unclaims(host).size(), 1u);
    EXPECT_EQ(Unclaims(host)[0].argv, (std::vector<std::string>{"esxcli", "storage", "core", "claiming", "unclaim",
                                                                 "-t", "path", "-p", "vmhba1:C0:T0:L0"}));
  }
  ForgetHostProgramOutputs();
  {
    simtest::SimHost host(NamespaceHost(R"(, "in_use": true)"));
    auto pDrive = NamespaceRecord();
    // Compares the bare number, so a renumbered status would show up here.
    EXPECT_EQ(+CheckIsVMwareNSBusy(pDrive.get(), 1), 165);  // "Namespace is in use. Please poweroff the VM"
  }
}

}  // namespace
