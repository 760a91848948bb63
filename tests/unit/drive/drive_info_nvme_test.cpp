// The NVMe drive record filled from a simulated controller: identity, PCI
// facts and model, namespaces and capacity, host memory buffer, health log
// and write cache; the namespace count of an id list, the model of the PCI
// identifiers and the drive status of the critical warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/qpx_config.h"
#include "drive/drive_enumeration.h"
#include "drive/drive_info_nvme.h"
#include "drive/drive_status.h"
#include "drive/nvme_namespace_records.h"
#include "sim_fixture.h"
#include "unit/drive/drive_entry_edit.h"

using drive_fixture::WithMembers;

namespace {

// A P8M60PRO (maker's vendor id, device 5180h) on vmhba1 with two active
// namespaces of 1,000,000 blocks of 4,096 bytes and an inactive one.
constexpr const char* kNvmeHost =
    R"({"host": {"name": "esxi-test-07"},)"
    R"( "driver_packages": [{"name": "nvme", "version": "1.2.2.28-1vmw.670.3.73.14320388", "vendor": "VMW",)"
    R"(   "acceptance": "VMwareCertified", "install_date": "2019-08-20"}],)"
    R"( "drives": [{"id": "nvme0", "type": "nvme", "adapter": "vmhba1", "model": " QVFDNHH3T8TN0-01 ",)"
    R"( "serial": "QV8M60P21100418", "firmware": "ERFM11.1", "firmware_slots": ["ERFM11.1", "ERFM11.0"],)"
    R"( "pci": {"address": "0000:03:00.0", "vendor": "0x1f31", "device": "0x5180", "subsystem_vendor": "0x1f31",)"
    R"(   "subsystem_device": "0x0110", "revision": "0x01", "class": "0x010802"},)"
    R"( "ieee_oui": "0xe83a97", "oacs": "0x000f", "tcg": {"ssc": "opal2"}, "nn": 32, "npss": 4, "vwc": 1, "wctemp": 343, "cctemp": 353,)"
    R"( "hmpre": 8192, "hmmin": 2048, "hmminds": 1, "hmmaxd": 16,)"
    R"( "lba_formats": [{"lbads": 9, "rp": 2}, {"lbads": 12}], "tnvmcap": 3840755982336,)"
    R"( "namespaces": [{"id": 1, "blocks": 1000000, "lbaf": 1, "eui64": "e83a970000418001"},)"
    R"(   {"id": 2, "blocks": 1000000, "used_blocks": 250000, "lbaf": 1, "eui64": "e83a970000418002"},)"
    R"(   {"id": 3, "blocks": 0, "eui64": "e83a970000418003"}],)"
    R"( "smart": {"critical_warning": 0, "temperature_k": 307, "available_spare": 100, "percentage_used": 2,)"
    R"(   "power_on_hours": 8760, "power_cycles": 42}}]})";

std::unique_ptr<DRIVE_INFO> AdapterRecord() {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "vmhba1");
  pDrive->eDriveType = NVME;
  pDrive->nDriveIndex = 1;
  return pDrive;
}

TEST(NvmeDriveInfo, ControllerRecord) {
  simtest::SimHost host(kNvmeHost);
  // Named by its adapter, as the public API fills it.
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, "VMHBA1");
  ASSERT_EQ(QPXGetDriveInfo(pDrive.get()), QPX_STATUS_SUCCESS);
  const DRIVE_INFO& d = *pDrive;
  const NVME_DRIVE_INFO& n = d.NVMEDriveInfo;
  EXPECT_STREQ(d.strDriveId, "vmhba1");
  EXPECT_EQ(+d.eDriveType, NVME);
  EXPECT_EQ(+d.nDriveIndex, 1);
  EXPECT_EQ(+d.eModel, P8M60PRO);
  EXPECT_EQ(+d.eDriveStatus, DRIVE_STATUS_IN_GOOD_HEALTH);
  EXPECT_STREQ(d.strSerialNumber, "QV8M60P21100418");  // SN, bytes 4-23
  EXPECT_STREQ(d.strModelNumber, "QVFDNHH3T8TN0-01");  // MN, blanks trimmed
  EXPECT_STREQ(d.strFirmwareRev, "ERFM11.1");
  EXPECT_STREQ(d.sDriver.strHostName, "esxi-test-07");
  EXPECT_STREQ(d.sDriver.strDriverName, "nvme");
  EXPECT_STREQ(d.sDriver.strDriverVersion, "1.2.2.28-1vmw.670.3.73.14320388");
  EXPECT_EQ(+n.sPCIInfo.nVendorId, 0x1F31);
  EXPECT_EQ(+n.sPCIInfo.nDeviceId, 0x5180);
  // IEEE bytes 73-75 hold 97h 3Ah E8h: kept in the order of "E83A97".
  EXPECT_EQ(std::vector<int>(n.strIEEEOUI, n.strIEEEOUI + 3), (std::vector<int>{0xE8, 0x3A, 0x97}));
  EXPECT_EQ(+n.ucNumFirmwareSlots, 2);                  // FRMW bits 3-1
  EXPECT_EQ(+n.ucNPSS, 4);
  EXPECT_EQ(+d.eTCGStatus, TCG_STATUS_DISABLED);       // OACS bit 0
  EXPECT_FALSE(n.bIsZNSSupported);

  // Namespaces 1-3 active; 3 has no blocks and adds nothing.
  ASSERT_EQ(+n.ucNumNamespaces, 3);
  const NVME_NAMESPACE& ns1 = n.aNamespaces[0];
  EXPECT_EQ(+ns1.ucNamespaceID, 1);
  EXPECT_EQ(+ns1.ullEUI, 0xE83A970000418001ull);      // EUI64 bytes 120-127, big-endian
  EXPECT_EQ(+ns1.ullTotalSize, 1000000u);
  EXPECT_EQ(+ns1.ullMaxCapacity, 1000000u);
  EXPECT_EQ(+ns1.ullAllocatedSize, 1000000u);
  EXPECT_EQ(+ns1.usLBADataSize, 4096);                 // FLBAS format 1: LBADS 12
  EXPECT_EQ(+ns1.ucNumLBAFormats, 2);                  // NLBAF 1
  EXPECT_EQ(+ns1.lba_formats[0].ucLBADataSize, 9);
  EXPECT_TRUE(ns1.bisValid);
  EXPECT_EQ(std::string(ns1.strOSDevice).compare(0, 12, "t10.NVMe____"), 0) << ns1.strOSDevice;
  EXPECT_EQ(+n.aNamespaces[1].ullAllocatedSize, 250000u);
  EXPECT_EQ(+n.aNamespaces[2].ucNamespaceID, 3);
  EXPECT_FALSE(n.aNamespaces[2].bisValid);
  EXPECT_EQ(+d.ullTotalCapacity, 8192000000ull);       // 2 x 1,000,000 x 4,096
  // Namespace management (OACS bit 3): UNVMCAP and TNVMCAP.
  EXPECT_EQ(+n.ullUnAllocatedSpace, 3840755982336ull - 8192000000ull);
  EXPECT_EQ(+n.ullLargestMediaFragment, 3840755982336ull);

  // Host memory buffer: identify HMPRE/HMMIN/HMMINDS/HMMAXD, and Get
  // Features 0Dh enabled with its attributes.
  EXPECT_TRUE(n.sHmbData.bIsHMBSupported);
  EXPECT_EQ(+n.sHmbData.uiHmpre, 8192u);
  EXPECT_EQ(+n.sHmbData.uiHmmin, 2048u);
  EXPECT_EQ(+n.sHmbData.uiHmminds, 1u);
  EXPECT_EQ(+n.sHmbData.uiHmmaxd, 16u);
  EXPECT_TRUE(n.sHmbData.bIsHMBEnabled);
  EXPECT_EQ(+n.sHmbData.uiHsize, 8192u);
  EXPECT_EQ(+n.sHmbData.uiHmdlla, 0x2F400000u);
  EXPECT_EQ(+n.sHmbData.uiHmdlua, 0x1u);
  EXPECT_EQ(+n.sHmbData.uiHmdlec, 8u);

  // Health log, with the identify thresholds in bytes 232-235.
  EXPECT_EQ(+n.sSmart.usTemperature, 307);
  EXPECT_EQ(+n.sSmart.ucPercentageUsed, 2);
  EXPECT_EQ(+n.sSmart.ullPowerOnHours.ullLower, 8760u);
  EXPECT_EQ(+n.sSmart.ullPowerCycles.ullLower, 42u);
  EXPECT_EQ(+n.sSmart.usWCTEMP, 343);
  EXPECT_EQ(+n.sSmart.usCCTEMP, 353);
  EXPECT_EQ(+n.eWriteCacheStatus, WC_ENABLED);
  EXPECT_EQ(+n.sControllerIdentify.admin_command_capabilities.usOACS, 0x000F);
}

TEST(NvmeDriveInfo, DriveWithoutOptionalFeatures) {
  // No HMB (HMPRE 0), no volatile write cache, no security, no namespace
  // management, HMB feature not asked for.
  simtest::SimHost host(kNvmeHost, WithMembers(R"({"hmpre": 0, "vwc": 0, "oacs": "0x0006"})"));
  auto pDrive = AdapterRecord();
  ASSERT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SUCCESS);
  const NVME_DRIVE_INFO& n = pDrive->NVMEDriveInfo;
  EXPECT_FALSE(n.sHmbData.bIsHMBSupported);
  EXPECT_FALSE(n.sHmbData.bIsHMBEnabled);
  EXPECT_EQ(+n.eWriteCacheStatus, WC_NOT_SUPPORTED);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(+n.ullUnAllocatedSpace, 0u);
  EXPECT_EQ(+n.ullLargestMediaFragment, 0u);
  for (const sim::TRACE_RECORD& r : host.Trace("nvme"))
    EXPECT_FALSE(r.nOpcode == 0x0A && r.strBytes.compare(80, 2, "0d") == 0) << "Get Features 0Dh sent";
}

TEST(NvmeDriveInfo, HostMemoryBufferNotEnabled) {
  simtest::SimHost host(kNvmeHost, WithMembers(R"({"hmb": {"enabled": false}})"));
  auto pDrive = AdapterRecord();
  ASSERT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(pDrive->NVMEDriveInfo.sHmbData.bIsHMBSupported);
  EXPECT_FALSE(pDrive->NVMEDriveInfo.sHmbData.bIsHMBEnabled);
  EXPECT_EQ(+pDrive->NVMEDriveInfo.sHmbData.uiHsize, 0u);
}

TEST(NvmeDriveInfo, CommonNamespaceFormatsWhenNoneIsActive) {
  simtest::SimHost host(kNvmeHost, WithMembers(R"({"namespaces": []})"));
  auto pDrive = AdapterRecord();
  ASSERT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SUCCESS);
  const NVME_DRIVE_INFO& n = pDrive->NVMEDriveInfo;
  EXPECT_EQ(+n.ucNumNamespaces, 0);
  EXPECT_EQ(+n.aNamespaces[0].ucNumLBAFormats, 2);
  EXPECT_EQ(+n.aNamespaces[0].lba_formats[1].ucLBADataSize, 12);
  EXPECT_EQ(+pDrive->ullTotalCapacity, 0u);
}

TEST(NvmeDriveInfo, FailedCompletionsFailTheFill) {
  // Get Log Page 02h answered Invalid Field: the fill fails, the record's
  // health log is not a zeroed buffer taken as data.
  {
    simtest::SimHost host(kNvmeHost, WithMembers(
        R"({"faults": {"fail": [{"nvme_opcode": 2, "sub": 2, "sct": 0, "sc": 2}]}})"));
    auto pDrive = AdapterRecord();
    pDrive->NVMEDriveInfo.sSmart.usTemperature = 1234;
    EXPECT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_NVME_ERROR_INVALID_FIELD);
    EXPECT_EQ(+pDrive->NVMEDriveInfo.sSmart.usTemperature, 1234);
  }
  // Identify controller rejected: nothing of it is kept.
  {
    simtest::SimHost host(kNvmeHost, WithMembers(
        R"({"faults": {"fail": [{"nvme_opcode": 6, "sub": 1, "sct": 0, "sc": 6}]}})"));
    auto pDrive = AdapterRecord();
    EXPECT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_NVME_ERROR_INTERNAL_DEV_ERROR);
    EXPECT_STREQ(pDrive->strSerialNumber, "");
    EXPECT_STREQ(pDrive->strDriveId, "vmhba1");
  }
  // The adapter lock held by another process: busy.
  simtest::SimHost host(kNvmeHost);
  ASSERT_TRUE(host.HoldLock("nvme0"));
  auto pDrive = AdapterRecord();
  EXPECT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_EQ(+pDrive->eDriveStatus, DRIVE_STATUS_IS_BUSY);
}

TEST(NvmeDriveInfo, SelfTestInProgress) {
  // A P1X80 (device 5410h) reports its running self-test in log 06h byte 0.
  simtest::SimHost host(kNvmeHost, WithMembers(
      R"({"pci": {"vendor": "0x1f31", "device": "0x5410"}, "self_test": {"operation": 1, "completion": 30}})"));
  auto pDrive = AdapterRecord();
  EXPECT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SELFTEST_IN_PROGRESS);
  EXPECT_EQ(+pDrive->eModel, P1X80);
  EXPECT_EQ(+pDrive->eDriveStatus, DRIVE_STATUS_IS_BUSY);
}

TEST(NvmeDriveInfo, CriticalWarningsOfTheHealthLog) {
  // Temperature and read-only (0Ah): more than one warning.
  simtest::SimHost host(kNvmeHost, WithMembers(R"({"smart": {"critical_warning": 10}})"));
  auto pDrive = AdapterRecord();
  ASSERT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eDriveStatus, DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE);
}

// Identify namespace data as a hex blob: 1,000 blocks, NLBAF and format 0's
// LBADS as given.
std::string NamespaceBlob(unsigned char ucNlbaf, unsigned char ucLbads) {
  std::vector<unsigned char> n(4096, 0);
  n[0] = n[8] = n[16] = 0xE8;  // NSZE, NCAP, NUSE = 03E8h
  n[1] = n[9] = n[17] = 0x03;
  n[25] = ucNlbaf;             // NLBAF, zero-based
  n[26] = 0;                   // FLBAS: format 0
  n[130] = ucLbads;            // LBAF0 LBADS
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : n) text += std::string{kHex[b >> 4], kHex[b & 15]};
  return text + "\n";
}

TEST(NvmeDriveInfo, HostileNamespaceData) {
  simtest::SimHost host(kNvmeHost, WithMembers(
      R"({"namespaces": [{"id": 1, "blocks": 1000, "identify_hex": "ns1.hex"},)"
      R"( {"id": 2, "blocks": 1000, "identify_hex": "ns2.hex"}]})"));
  {
    std::ofstream(host.Folder() + "/ns1.hex") << NamespaceBlob(19, 9);  // 20 formats, 512-byte blocks
    std::ofstream(host.Folder() + "/ns2.hex") << NamespaceBlob(0, 40);  // 2^40-byte blocks
  }
  auto pDrive = AdapterRecord();
  ASSERT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SUCCESS);
  const NVME_DRIVE_INFO& n = pDrive->NVMEDriveInfo;
  ASSERT_EQ(+n.ucNumNamespaces, 2);
  EXPECT_EQ(+n.aNamespaces[0].ucNumLBAFormats, 16);  // no more than the record holds
  EXPECT_EQ(+n.aNamespaces[0].usLBADataSize, 512);
  EXPECT_EQ(+n.aNamespaces[1].usLBADataSize, 0);     // cannot be held in 16 bits
  EXPECT_EQ(+pDrive->ullTotalCapacity, 512000u);
}

// ---- The namespace count of an active namespace id list --------------------------

struct ListCase {
  std::vector<uint32_t> ids;  // the list's first ids, zeroes after them
  unsigned int uiNN;
  unsigned int uiExpected;
};

TEST(NvmeNamespaceCount, LeadingIncreasingRun) {
  const ListCase cases[] = {
      {{1, 2, 0}, 32, 2},
      {{1, 0}, 32, 1},
      {{}, 32, 0},              // empty list
      {{1, 2, 3, 4}, 32, 4},
      {{1, 2, 3, 4}, 2, 2},     // no drop within NN ids: NN of them
      {{1, 2, 3}, 300, 3},      // NN beyond one byte
      {{1, 0}, 256, 1},
      {{3, 5, 2}, 32, 2},
      {{7}, 1, 1},
  };
  for (const ListCase& c : cases) {
    std::vector<unsigned char> list(NVME_NAMESPACE_LIST_SIZE, 0);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      list[4 * i] = static_cast<unsigned char>(c.ids[i]);  // little-endian ids
      list[4 * i + 1] = static_cast<unsigned char>(c.ids[i] >> 8);
    }
    EXPECT_EQ(CountActiveNamespaces(list.data(), list.size(), c.uiNN), c.uiExpected)
        << "first id " << (c.ids.empty() ? 0 : c.ids[0]) << ", NN " << c.uiNN;
  }
  // A full list of increasing ids with NN beyond it: only the ids read count.
  std::vector<unsigned char> full(16);
  for (int i = 0; i < 4; ++i) full[4 * i] = static_cast<unsigned char>(i + 1);
  EXPECT_EQ(CountActiveNamespaces(full.data(), full.size(), 255), 4u);
  // 256 ids and NN 256 (low byte 0): all of them.
  std::vector<unsigned char> many(NVME_NAMESPACE_LIST_SIZE, 0);
  for (int i = 0; i < 256; ++i) {
    many[4 * i] = static_cast<unsigned char>(i + 1);
    many[4 * i + 1] = static_cast<unsigned char>((i + 1) >> 8);
  }
  EXPECT_EQ(CountActiveNamespaces(many.data(), many.size(), 256), 256u);
  EXPECT_EQ(CountActiveNamespaces(many.data(), many.size(), 4096), 256u);
}

// The record of a controller with NN and its attached namespaces as given.
struct RecordCase {
  unsigned int uiNN;
  unsigned int uiNamespaces;  // ids 1 to this
  unsigned int uiExpected;
};

TEST(NvmeNamespaceCount, RecordOfControllerNN) {
  const RecordCase cases[] = {
      {256, 256, 256},  // NN's low byte is 0
      {300, 3, 3},      // low byte 44
      {2, 3, 2},        // NN below the ids listed
      {1024, 300, 256}, // no more than the table holds
  };
  for (const RecordCase& c : cases) {
    std::string strMembers = "{\"nn\": " + std::to_string(c.uiNN) + ", \"namespaces\": [";
    for (unsigned int id = 1; id <= c.uiNamespaces; ++id)
      strMembers += (id > 1 ? ", " : "") + std::string("{\"id\": ") + std::to_string(id) + ", \"blocks\": 1000}";
    simtest::SimHost host(kNvmeHost, WithMembers(strMembers + "]}"));
    auto pDrive = AdapterRecord();
    ASSERT_EQ(GetDriveInfoNVME(pDrive.get()), QPX_STATUS_SUCCESS) << "NN " << c.uiNN;
    const NVME_DRIVE_INFO& n = pDrive->NVMEDriveInfo;
    ASSERT_EQ(+n.ucNumNamespaces, c.uiExpected) << "NN " << c.uiNN;
    // Ids above 255 do not fit the record's one-byte id and stay empty.
    for (unsigned int i = 0; i < c.uiExpected; ++i) {
      const unsigned int uiId = i + 1;
      EXPECT_EQ(+n.aNamespaces[i].ucNamespaceID, uiId <= 255 ? uiId : 0u) << "NN " << c.uiNN << ", row " << i;
      EXPECT_EQ(n.aNamespaces[i].bisValid, uiId <= 255) << "NN " << c.uiNN << ", row " << i;
    }
    if (c.uiExpected < 256) {
      EXPECT_EQ(+n.aNamespaces[c.uiExpected].ucNamespaceID, 0u);  // none beyond the count
    }
  }
}

// ---- The model of the PCI identifiers ---------------------------------------------

struct PciCase {
  uint16_t usVendor;
  uint16_t usDevice;
  const char* strModelNumber;
  DRIVE_MODEL eExpected;
};

TEST(NvmeModel, FromPciIdentifiers) {
  using namespace qpxconfig;
  const PciCase cases[] = {
      {kPciVendorIdMaker, 0x5180, "", P8M60PRO},
      {kPciVendorIdMaker, 0x5000, "", P4J30ECO},
      {kPciVendorIdMaker, 0x5410, "Quvera 1X80S 1TB", P1X80S},
      {kPciVendorIdMaker, 0x5410, "Quvera 1X80 1TB", P1X80},
      {kPciVendorIdBrand, 0x5410, "Quvera 1X80S 1TB", Y8},
      {kPciVendorIdPartner, 0x0557, "", P8S90PRO},
      {kPciVendorIdUsbBridge, 0x5600, "", R7},
      {kPciVendorIdBrand, 0x1234, "", UNKNOWN_QUVERA_MODEL},
      {kPciVendorIdMaker, 0x1234, "", UNKNOWN_QUVERA_MODEL},
      {kPciVendorIdPartner, 0x5180, "", UNSUPPORTED_MODEL},
      {0x144D, 0xA808, "", UNSUPPORTED_MODEL},
  };
  for (const PciCase& c : cases) {
    auto pDrive = AdapterRecord();
    pDrive->NVMEDriveInfo.sPCIInfo.nVendorId = c.usVendor;
    pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = c.usDevice;
    strcpy(pDrive->strModelNumber, c.strModelNumber);
    GetNVMEDriveModel(pDrive.get(), &pDrive->NVMEDriveInfo.sControllerIdentify);
    EXPECT_EQ(+pDrive->eModel, c.eExpected) << std::hex << c.usVendor << ":" << c.usDevice;
  }
}

// ---- Drive status of the critical-warning byte -------------------------------------

TEST(NvmeDriveStatus, CriticalWarningBits) {
  const struct {
    uint8_t ucWarning;
    DRIVE_STATUS eExpected;
  } cases[] = {
      {0x01, DRIVE_STATUS_READ_ONLY_LOW_FREE_SPACE},
      {0x02, DRIVE_STATUS_TEMPERATURE_TRIP},
      {0x04, DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED},
      {0x08, DRIVE_STATUS_IN_WRITE_PROTECT},
      {0x10, DRIVE_STATUS_BACKUPCAP_FAILED},
      {0x0A, DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE},
      {0x1F, DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE},
      {0x20, DRIVE_STATUS_NEAR_TBW},   // bits 5-7 are not looked at: unchanged
      {0x00, DRIVE_STATUS_NEAR_TBW},
      {0x22, DRIVE_STATUS_TEMPERATURE_TRIP},
  };
  for (const auto& c : cases) {
    auto pDrive = AdapterRecord();
    pDrive->eDriveStatus = DRIVE_STATUS_NEAR_TBW;
    pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw = c.ucWarning;
    EXPECT_EQ(DetermineDriveStatusNVME(pDrive.get()), QPX_STATUS_SUCCESS);
    EXPECT_EQ(+pDrive->eDriveStatus, c.eExpected) << "warning " << std::hex << int(c.ucWarning);
  }
}

}  // namespace
