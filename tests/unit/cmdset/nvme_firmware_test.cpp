// NVMe firmware download and commit: the piece plan by model, granularity,
// MDTS and driver; the commit judged by its completion; and whole updates
// against a simulated controller that checks the pieces and reassembles the
// image.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/nvme_boot_registers.h"
#include "cmdset/nvme_commands.h"
#include "cmdset/nvme_firmware.h"
#include "cmdset_test_host.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "unit/base/temp_dir.h"

using cmdset_test::Cdw;
using cmdset_test::HostJson;
using cmdset_test::Nvme;

namespace {

TEST(NvmeFirmware, PieceSizes) {
  struct Case {
    DRIVE_MODEL eModel;
    uint8_t ucFmug, ucMdts;
    NVME_DRIVER_TYPE eDriver;
    uint32_t ulPayload;
    bool bBoot;
    uint32_t uiPiece;
  } cases[] = {
      {P4G10ECO, 0, 5, QUVERA_NVME_DRIVER, 0, false, 4096},
      {P1U70IT, 0, 5, QUVERA_NVME_DRIVER, 0, false, 16384},
      {P3H30, 0, 0, QUVERA_NVME_DRIVER, 0, false, 16384},
      {Y6, 0, 5, QUVERA_NVME_DRIVER, 0, false, 65536},
      // MDTS 3 is 32 KiB: the 64 KiB piece is cut to it.
      {Y6, 0, 3, QUVERA_NVME_DRIVER, 0, false, 32768},
      {P1W50, 8, 5, QUVERA_NVME_DRIVER, 0, false, 32768},
      {P1W50BGA, 0, 5, QUVERA_NVME_DRIVER, 0, false, 4096},
      {P1W50, 0xFF, 5, QUVERA_NVME_DRIVER, 0, false, 4096},
      {P1W50, 3, 3, QUVERA_NVME_DRIVER, 0, false, 12288},
      // A 64 KiB piece cut to MDTS 3 (32 KiB) stays a multiple of the
      // 12 KiB granule.
      {Y6, 3, 3, QUVERA_NVME_DRIVER, 0, false, 24576},
      // A granule larger than MDTS: MDTS holds.
      {P1W50, 16, 3, QUVERA_NVME_DRIVER, 0, false, 32768},
      {Y6, 0, 5, WINDOWS10_INBOX_DRIVER, 8192, false, 8192},
      {P4G10ECO, 0, 5, QUVERA_NVME_DRIVER, 0, true, 16384},
      {P4G10ECO, 0, 1, QUVERA_NVME_DRIVER, 0, true, 8192},
  };
  for (const Case& c : cases) {
    auto pDrive = Nvme(c.eModel, c.ucMdts);
    pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFMUG = c.ucFmug;
    pDrive->NVMEDriveInfo.eDriverType = c.eDriver;
    pDrive->NVMEDriveInfo.ulMaxImagePayloadsize = c.ulPayload;
    EXPECT_EQ(FirmwarePieceSize(pDrive.get(), c.bBoot), c.uiPiece)
        << c.eModel << " fmug " << int{c.ucFmug} << " mdts " << int{c.ucMdts};
  }
}

TEST(NvmeFirmware, CommitJudgedByItsCompletion) {
  struct Case {
    int nTransport;
    uint32_t uiReturnCode;
    bool bBoot;
    int nResult;
  } cases[] = {
      {0, 0x000, false, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED},
      {0, 0x10B, false, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED},
      {0, 0x110, false, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED},
      // Action 1 answered 111h: the transport already says 59.
      {QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, 0x111, false, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED},
      // Action 1 answered otherwise: the transport's 7 is a judgement.
      {QPX_STATUS_IO_ERROR, 0x106, false, QPX_STATUS_INVALID_FIRMWARE_SLOT},
      {0, 0x106, false, QPX_STATUS_INVALID_FIRMWARE_SLOT},
      {0, 0x107, false, QPX_STATUS_NVME_ERROR_INVALID_FIRMWARE_IMAGE},
      {0, 0x107, true, QPX_STATUS_INVALID_BOOT_IMAGE_FILE},
      {0, 0x11E, true, QPX_STATUS_BP_WRITE_PROHIBITED},
      {0, 0x002, false, QPX_STATUS_NVME_ERROR_INVALID_FIELD},
      {QPX_STATUS_IO_ERROR, 0x113, false, QPX_STATUS_IO_ERROR},
      // Not sent at all: no completion to judge.
      {QPX_STATUS_IO_ERROR, 0x000, false, QPX_STATUS_IO_ERROR},
      {QPX_STATUS_DRIVE_IS_BUSY, 0x000, false, QPX_STATUS_DRIVE_IS_BUSY},
  };
  auto pDrive = Nvme();
  for (const Case& c : cases) {
    NVME_ADMIN_COMMAND cmd;
    memset(&cmd, 0, sizeof cmd);
    cmd.ucOpcode = 0x10;
    cmd.uiReturnCode = c.uiReturnCode;
    EXPECT_EQ(JudgeFirmwareCommit(pDrive.get(), c.nTransport, cmd, c.bBoot), c.nResult)
        << c.nTransport << " " << std::hex << c.uiReturnCode;
  }
}

std::vector<unsigned char> Image(size_t nBytes) {
  std::vector<unsigned char> image(nBytes);
  for (size_t i = 0; i < nBytes; ++i) image[i] = static_cast<unsigned char>((i * 13 + i / 4096) & 0xFF);
  return image;
}

// An NVMe record with the simulated controller's identify data.
std::unique_ptr<DRIVE_INFO> IdentifiedNvme(DRIVE_MODEL eModel = P4G10ECO) {
  auto pDrive = Nvme(eModel);
  EXPECT_EQ(NVMEIdentifyController(pDrive.get(), reinterpret_cast<unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify)),
            QPX_STATUS_SUCCESS);
  pDrive->NVMEDriveInfo.ucNumFirmwareSlots = static_cast<uint8_t>(
      (pDrive->NVMEDriveInfo.sControllerIdentify.admin_command_capabilities.ucFRMW >> 1) & 7);
  return pDrive;
}

std::string Member(const char* strKey) {
  sim::DRIVE_REF ref;
  return sim::FindDriveById("nvme0", &ref) ? sim::JsonText(ref.pEntry, strKey) : "";
}

const char kTwoSlots[] = R"(, "firmware_slots": ["NF01", "NF00"], "microcode": {"size": 10000, "firmware": "NF02"})";

TEST(NvmeFirmware, ImageInPiecesThenCommittedToSlot2) {
  simtest::SimHost host(HostJson(kTwoSlots));
  auto pDrive = IdentifiedNvme();
  std::vector<unsigned char> image = Image(10000);
  host.ClearTrace();
  ASSERT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 10000, 2), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 3u);
  const uint32_t numd[] = {1023, 1023, 451}, ofst[] = {0, 1024, 2048};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(trace[i].nOpcode, 0x11);
    EXPECT_EQ(Cdw(trace[i], 10), numd[i]);
    EXPECT_EQ(Cdw(trace[i], 11), ofst[i]);
    EXPECT_EQ(trace[i].ullLength, (numd[i] + 1) * 4);
  }
  EXPECT_EQ(ReadTextFile(host.Folder() + "/microcode-nvme0.bin"), std::string(image.begin(), image.end()));
  // ucCA -1 on a drive that activates without a reset: action 3, now.
  host.ClearTrace();
  EXPECT_EQ(NVMEFirmwareActivate(pDrive.get(), 2, 1, 0, -1), QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED);
  trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(Cdw(trace[0], 10), 0x1Au);  // slot 2, action 3 (bits 5-3)
  EXPECT_EQ(Member("firmware"), "NF02");
}

TEST(NvmeFirmware, CommitOutcomes) {
  struct Case {
    const char* strExtra;
    int nSlot, nActivateCode, ucCA;
    int nResult;
    const char* strFirmware;
  } cases[] = {
      // Replace and activate at the next reset (action 1): the revision stays.
      {"", 2, 1, 1, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, "NF01"},
      // The drive cannot activate at once and asks for a reset.
      {R"(, "fw_activate_without_reset": false)", 2, 1, 3, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, "NF01"},
      {R"(, "commit_status": "0x111")", 2, 1, 1, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED, "NF01"},
      // Read-only slot 1, under action 1 (the transport's own judgement) and 3.
      {R"(, "slot1_read_only": true)", 1, 1, 1, QPX_STATUS_INVALID_FIRMWARE_SLOT, "NF01"},
      {R"(, "slot1_read_only": true)", 1, 1, 3, QPX_STATUS_INVALID_FIRMWARE_SLOT, "NF01"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson(std::string(kTwoSlots) + c.strExtra));
    auto pDrive = IdentifiedNvme();
    std::vector<unsigned char> image = Image(10000);
    ASSERT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 10000, c.nSlot), QPX_STATUS_SUCCESS);
    EXPECT_EQ(NVMEFirmwareActivate(pDrive.get(), c.nSlot, c.nActivateCode, 0, c.ucCA), c.nResult) << c.strExtra;
    EXPECT_EQ(Member("firmware"), c.strFirmware) << c.strExtra;
  }
  // A commit of anything but the described image: Invalid Firmware Image.
  simtest::SimHost host(HostJson(kTwoSlots));
  auto pDrive = IdentifiedNvme();
  std::vector<unsigned char> image = Image(8192);
  ASSERT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 8192, 2), QPX_STATUS_SUCCESS);
  EXPECT_EQ(NVMEFirmwareActivate(pDrive.get(), 2, 1, 0, 3), QPX_STATUS_NVME_ERROR_INVALID_FIRMWARE_IMAGE);
  // Slots checked before sending.
  host.ClearTrace();
  EXPECT_EQ(NVMEFirmwareActivate(pDrive.get(), 3, 1, 0, -1), QPX_STATUS_INVALID_FIRMWARE_SLOT);
  EXPECT_EQ(NVMEFirmwareActivate(pDrive.get(), -1, 1, 0, -1), QPX_STATUS_INVALID_FIRMWARE_SLOT);
  EXPECT_TRUE(host.Trace("nvme").empty());
}

TEST(NvmeFirmware, DownloadRefusalsAndTheDrivesChecks) {
  simtest::SimHost host(HostJson(R"(, "fwug": 2, "mdts": 1, "microcode": {"size": 20480, "firmware": "NF09"})"));
  auto pDrive = IdentifiedNvme();
  std::vector<unsigned char> image = Image(20480);
  host.ClearTrace();
  EXPECT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 10002, 1), QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
  EXPECT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 0, 1), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(NVMEBootImageDownload(pDrive.get(), image.data(), 10002, 0), QPX_STATUS_INVALID_BOOT_IMAGE_FILE);
  EXPECT_TRUE(host.Trace("nvme").empty());
  // 4 KiB pieces on a drive that asks for 8 KiB granules: refused at the
  // first piece, the rest not sent.
  EXPECT_EQ(NVMEFirmwareImageDownload(pDrive.get(), image.data(), 20480, 1), QPX_STATUS_NVME_ERROR_INVALID_FIELD);
  EXPECT_EQ(host.Trace("nvme").size(), 1u);
  // A P1W50 takes the granule as its piece: 8 KiB within MDTS 1 (8 KiB),
  // the last piece the remainder.
  auto pP1W50 = IdentifiedNvme(P1W50);
  host.ClearTrace();
  EXPECT_EQ(NVMEFirmwareImageDownload(pP1W50.get(), image.data(), 20480, 1), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("nvme");
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(Cdw(trace[2], 10), 1023u);
  EXPECT_EQ(Cdw(trace[2], 11), 4096u);
}

TEST(NvmeFirmware, BootPartitionRegisters) {
  unsigned int nSize = 7;
  unsigned char ucId = 9;
  EXPECT_EQ(GetBPInfoDetails(0, nSize, ucId), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nSize, 7u);
  EXPECT_EQ(ucId, 9);
  EXPECT_EQ(GetBPInfoDetails(0x81000020u, nSize, ucId), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nSize, 0x20u);
  EXPECT_EQ(ucId, 1);
  READ_STATUS eStatus;
  GetBPReadStatus(0x02000000u, eStatus);
  EXPECT_EQ(eStatus, NVME_BP_READ_STATUS_COMPLETED_SUCCESS);
  unsigned int nOffset = 0;
  EXPECT_EQ(GetBPRSelDetails(0, nOffset, nSize, ucId), QPX_STATUS_BP_REGISTER_READ_ERROR);
  EXPECT_EQ(GetBPRSelDetails(0x80000C05u, nOffset, nSize, ucId), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nOffset, 3u);
  EXPECT_EQ(nSize, 5u);
  unsigned long long ullBase = 0;
  EXPECT_EQ(GetBPMBLDetails(0, ullBase), QPX_STATUS_BP_BASE_REGISTER_ADDRESS_ZERO);
}

}  // namespace
