// The SAS drive record filled from a simulated drive: identity, capacity,
// native maximum address and the health values of the log pages; the page
// files; the portable drive behind its USB bridge.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_enumeration.h"
#include "drive/drive_info_sas.h"
#include "drive/sas_log_pages.h"
#include "sim_fixture.h"
#include "unit/drive/drive_entry_edit.h"

using drive_fixture::WithMembers;

namespace {

constexpr const char* kDevicePath = "/vmfs/devices/disks/naa.5e83a97300045b20";

constexpr const char* kSasHost =
    R"({"host": {"name": "esxi-test-07"}, "drives": [{"id": "sas0", "type": "sas", "vendor": "QUVERA",)"
    R"( "model": "W736DC-1600", "serial": "QV7D1C0045B2", "firmware": "C3A0", "sectors": 3125627568,)"
    R"( "sector_size": 512, "physical_sector_size": 4096, "wwn": "5e83a97300045b20",)"
    R"( "smart": {"power_on_hours": 20311, "power_cycles": 17, "temperature_c": 31, "percent_used": 6}}]})";

std::unique_ptr<DRIVE_INFO> NamedRecord() {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, kDevicePath);
  pDrive->eDriveType = SAS;
  return pDrive;
}

// The record of the drive named by its device path, as the public API fills it.
std::unique_ptr<DRIVE_INFO> FillNamed(QPX_STATUS* pStatus) {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  strcpy(pDrive->strDriveId, kDevicePath);
  *pStatus = QPXGetDriveInfo(pDrive.get());
  return pDrive;
}

// The SCSI operation codes and CDB byte 2 (LOG SENSE page) the drive received.
std::vector<std::string> ScsiOps(const simtest::SimHost& host) {
  std::vector<std::string> ops;
  for (const sim::TRACE_RECORD& r : host.Trace("scsi")) ops.push_back(r.strBytes.substr(0, 2) + r.strBytes.substr(4, 2));
  return ops;
}

TEST(SasDriveInfo, MakersDriveRecord) {
  simtest::SimHost host(kSasHost);
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  const DRIVE_INFO& d = *pDrive;
  const SAS_DRIVE_INFO& s = d.SASDriveInfo;
  EXPECT_STREQ(d.strDriveId, kDevicePath);
  EXPECT_EQ(+d.eDriveType, SAS);
  EXPECT_EQ(+d.eModel, W736DC);
  EXPECT_EQ(+d.eDriveStatus, DRIVE_STATUS_IN_GOOD_HEALTH);
  EXPECT_STREQ(d.strSerialNumber, "QV7D1C0045B2");
  EXPECT_STREQ(d.strFirmwareRev, "C3A0");
  EXPECT_STREQ(d.strModelNumber, "QUVERA  W736DC-1600");
  EXPECT_FALSE(d.bIsBootDevice);
  EXPECT_STREQ(d.sDriver.strHostName, "esxi-test-07");
  EXPECT_STREQ(d.sDriver.strOperatingSystem, "VMkernel 6.7.0");
  // READ CAPACITY(16): last LBA 3,125,627,567, 512-byte blocks.
  EXPECT_EQ(+s.uiBlockSize, 512u);
  EXPECT_EQ(+d.ullTotalCapacity, 3125627568ull * 512);
  // 1600 GB of the model number: 1600 x 1,953,504 + 21,168 blocks.
  EXPECT_EQ(+s.ullNativeMaxAddress, 3125627568ull);
  // Log pages 2Fh (bytes 10, 12), 0Eh (36-39), 11h (11), 18h (17), 3Eh (8-11 minutes).
  EXPECT_EQ(+s.sSmart.ucTemperature, 31);
  EXPECT_EQ(+s.sSmart.ucWorstTemperature, 36);
  EXPECT_EQ(+s.sSmart.uiPowerCycleCount, 17u);
  EXPECT_EQ(+s.sSmart.ucLifetimeUsed, 6);
  EXPECT_EQ(+s.sSmart.ucLinkSpeed, 12);
  EXPECT_EQ(+s.sSmart.uiPowerOnHours, 20311u);
}

TEST(SasDriveInfo, CapacityFromReadCapacity) {
  simtest::SimHost host(kSasHost, WithMembers(R"({"sectors": 937703088})"));
  auto pDrive = NamedRecord();
  ASSERT_EQ(GetCapacity(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->ullTotalCapacity, 480103981056ull);  // (937,703,087 + 1) x 512
}

TEST(SasDriveInfo, FailedReadCapacity16FallsBackToReadCapacity10) {
  // READ CAPACITY(16) (9Eh) answers NOT READY, LOGICAL UNIT NOT READY (a
  // check condition, which this host's transport reports as 7).
  simtest::SimHost host(kSasHost, WithMembers(
      R"({"sectors": 937703088, "faults": {"fail": [{"scsi_opcode": "0x9E", "sense_key": 2, "asc": 4, "ascq": 0}]}})"));
  auto pDrive = NamedRecord();
  host.ClearTrace();
  ASSERT_EQ(GetCapacity(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ScsiOps(host), (std::vector<std::string>{"9e00", "2500"}));
  EXPECT_EQ(+pDrive->SASDriveInfo.uiBlockSize, 512u);
  EXPECT_EQ(+pDrive->ullTotalCapacity, 480103981056ull);
}

TEST(SasDriveInfo, RaidVolumeGetsNoHealthValues) {
  simtest::SimHost host(kSasHost, WithMembers(R"({"vendor": "AVAGO", "model": "MR9460-8i"})"));
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eModel, UNSUPPORTED_MODEL);
  for (const std::string& op : ScsiOps(host)) EXPECT_NE(op.substr(0, 2), "4d") << "no LOG SENSE";
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.uiPowerOnHours, 0u);
}

TEST(SasDriveInfo, HealthValueEdges) {
  // Port 1 reports no negotiated rate, port 2 6 Gbit/s (code Ah); 600 minutes on.
  simtest::SimHost host(kSasHost, WithMembers(R"({"sas_link_rates": [0, 10], "smart": {"power_on_hours": 10}})"));
  auto pDrive = NamedRecord();
  ASSERT_EQ(GetNegotiatedLinkSpeed(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.ucLinkSpeed, 6);
  ASSERT_EQ(GetPowerOnHours(pDrive.get(), nullptr), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.uiPowerOnHours, 10u);
}

TEST(SasDriveInfo, PageFailures) {
  // LOG SENSE of page 0Eh (CDB byte 2 = 4Eh) fails: only logged.
  {
    simtest::SimHost host(kSasHost, WithMembers(
        R"({"faults": {"fail": [{"scsi_opcode": "0x4D", "sub": "0x4E", "sense_key": 5, "asc": "0x24", "ascq": 0}]}})"));
    auto pDrive = NamedRecord();
    EXPECT_EQ(GetSASSMARTData(pDrive.get()), QPX_STATUS_SUCCESS);
    EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.uiPowerCycleCount, 0u);
    EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.uiPowerOnHours, 20311u);  // the pages after it were read
  }
  // The media page (11h, byte 2 = 51h) fails: the fill fails with it.
  simtest::SimHost host(kSasHost, WithMembers(
      R"({"faults": {"fail": [{"scsi_opcode": "0x4D", "sub": "0x51", "sense_key": 5, "asc": "0x24", "ascq": 0}]}})"));
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  EXPECT_NE(status, QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.ucTemperature, 31);   // read before
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.uiPowerOnHours, 0u);  // not reached
}

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SasDriveInfo, PageFilesHoldThePagesRead) {
  simtest::SimHost host(kSasHost);
  auto pDrive = NamedRecord();
  const std::string dir = host.Folder() + "/pages";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(GetDriveTemperature(pDrive.get(), dir.c_str()), QPX_STATUS_SUCCESS);
  ASSERT_EQ(GetPercentLifeUsed(pDrive.get(), dir.c_str()), QPX_STATUS_SUCCESS);
  ASSERT_EQ(GetPowerOnHours(pDrive.get(), dir.c_str()), QPX_STATUS_SUCCESS);
  // 2Fh, 16 bytes read of a 16-byte page: page code, subpage, length 000Ch;
  // parameter 0000h, control 03h, length 8: ASC, ASCQ, 31 C, limit 70, worst 36.
  EXPECT_EQ(FileBytes(dir + "/smart_info_exception_log_page.bin"),
            (std::vector<unsigned char>{0x2F, 0, 0, 0x0C, 0, 0, 0x03, 8, 0, 0, 31, 70, 36, 0, 0, 0}));
  // 11h, 12 bytes: one parameter 0001h of 4 bytes, percentage used 6 last.
  EXPECT_EQ(FileBytes(dir + "/smart_ssd_media_log_page.bin"),
            (std::vector<unsigned char>{0x11, 0, 0, 0x08, 0, 0x01, 0x03, 4, 0, 0, 0, 6}));
  // 3Eh: 40 bytes asked for, the page is 4 + 12 bytes long: only those are the page.
  const std::vector<unsigned char> power = FileBytes(dir + "/smart_poweron_hours_log_page.bin");
  ASSERT_EQ(power.size(), 16u);
  EXPECT_EQ(power[3], 0x0C);
  // 20311 h x 60 = 1,218,660 minutes = 00129864h, big-endian at page bytes 8-11.
  EXPECT_EQ(std::vector<unsigned char>(power.begin() + 8, power.begin() + 12),
            (std::vector<unsigned char>{0x00, 0x12, 0x98, 0x64}));

  // A folder that does not exist: the page is read, the file cannot be made.
  EXPECT_EQ(GetDriveTemperature(pDrive.get(), (dir + "/missing").c_str()), QPX_STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.ucTemperature, 31);
}

// ---- The portable drive behind the maker's USB bridge ----------------------------

constexpr const char* kPortableMembers =
    R"({"vendor": "Bellwin", "model": "Bellwin R4 2TB", "serial": "R4A0123456789012345678901234",)"
    R"( "usb_bridge": {"model": "Bellwin R4 Portable SSD", "serial_length": 255},)"
    R"( "smart": {"temperature_k": 310, "percentage_used": 3, "power_cycles": 77}})";

TEST(SasDriveInfo, PortableDriveRecord) {
  simtest::SimHost host(kSasHost, WithMembers(kPortableMembers));
  QPX_STATUS status;
  auto pDrive = FillNamed(&status);
  ASSERT_EQ(+status, QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eModel, DASK2);
  // A serial length of 255 in the info block: no more than the field holds,
  // no more than the record holds, and the fields behind it intact.
  EXPECT_STREQ(pDrive->strSerialNumber, "R4A01234567890123456789");
  EXPECT_STREQ(pDrive->strModelNumber, "Bellwin R4 Portable SSD");
  EXPECT_STREQ(pDrive->strFirmwareRev, "C3A0");
  EXPECT_EQ(+pDrive->SASDriveInfo.ullNativeMaxAddress, 0u);  // not asked for
  // The health record (NVMe health-log layout): 310 K, 3 percent, 77 power cycles.
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.ucTemperature, 37);
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.ucLifetimeUsed, 3);
  EXPECT_EQ(+pDrive->SASDriveInfo.sSmart.uiPowerCycleCount, 77u);
  EXPECT_EQ(+pDrive->SASDriveInfo.sDask2Smart.usTemperature, 310);
}

}  // namespace
