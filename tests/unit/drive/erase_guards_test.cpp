// Guards of the public erase, format and update entries that refuse before
// anything reaches the drive: FORMAT UNIT request rules, boot-partition
// updates on this host, dataset management without the drive's support.
#include <gtest/gtest.h>

#include <string>

#include "drive/qpx_api.h"
#include "unit/drive/erase_fixture.h"

namespace {

TEST(EraseGuards, FormatUnitRequestRules) {
  simtest::SimHost host;
  sim::DRIVE_REF ref;
  ASSERT_TRUE(sim::FindDriveById("sas0", &ref));
  const std::string device = "/vmfs/devices/disks/" + sim::DriveDeviceName(ref.pEntry);
  auto pDrive = erase_fixture::Filled(device.c_str());
  struct Case {
    const char* strName;
    void (*pChange)(FORMAT_UNIT_REQUEST*);
  } cases[] = {
      {"protection type 4", [](FORMAT_UNIT_REQUEST* r) { r->ucProtectionType = 4; }},
      {"resize 2", [](FORMAT_UNIT_REQUEST* r) { r->bResize = 2; }},
      {"disable primary 2", [](FORMAT_UNIT_REQUEST* r) { r->bDisablePrimary = 2; }},
      {"disable certification 2", [](FORMAT_UNIT_REQUEST* r) { r->bDisableCert = 2; }},
      {"stop format 2", [](FORMAT_UNIT_REQUEST* r) { r->bStopFormat = 2; }},
      {"resize without blocks", [](FORMAT_UNIT_REQUEST* r) { r->bResize = 1, r->uiBlockSize = 512; }},
      {"type 2 exponent 16", [](FORMAT_UNIT_REQUEST* r) { r->ucProtectionType = 2, r->ucProtectionIntExp = 16; }},
  };
  host.ClearTrace();
  for (const Case& c : cases) {
    FORMAT_UNIT_REQUEST request = {};
    c.pChange(&request);
    EXPECT_EQ(+QPXFormatUnit(pDrive.get(), &request), +QPX_STATUS_INVALID_PARAMETER) << c.strName;
  }
  EXPECT_TRUE(host.Trace("scsi").empty());
  FORMAT_UNIT_REQUEST request = {};
  auto pSata = erase_fixture::Filled("/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______");
  EXPECT_EQ(+QPXFormatUnit(pSata.get(), &request), +QPX_STATUS_COMMAND_NOT_SUPPORTED);
}

TEST(EraseGuards, BootPartitionAndDatasetRefusals) {
  simtest::SimHost host;
  auto pDrive = erase_fixture::Filled("vmhba1");
  host.ClearTrace();
  // No boot-partition access on this host: 18, with or without an image.
  EXPECT_EQ(+QPXBPUpdate(pDrive.get(), "/nonexistent.bin", 0, false), +QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(+QPXBPUpdate(pDrive.get(), nullptr, 1, true), +QPX_STATUS_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(+QPXBPUpdate(pDrive.get(), nullptr, 1, false), +QPX_STATUS_INVALID_PARAMETER);
  // The demonstration drive's identify data does not offer dataset management.
  pDrive->NVMEDriveInfo.sControllerIdentify.nvm_command_capabilties.usONCS = 0;
  char strFile[] = "lbaRanges.cfg";
  EXPECT_EQ(+QPXDataSetMgmtNVME(pDrive.get(), strFile), +QPX_STATUS_COMMAND_NOT_SUPPORTED);
  size_t nCommands = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) nCommands += r.nOpcode == 0x10 || r.nOpcode == 0x11;
  EXPECT_EQ(nCommands, 0u);
}

}  // namespace
