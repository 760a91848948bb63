// DOWNLOAD MICROCODE: the chunk plan by drive facts, and whole downloads
// against a simulated drive that checks the offsets, reassembles the image
// into a file and switches its revision when the image is complete.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_microcode.h"
#include "cmdset_test_host.h"
#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "unit/base/temp_dir.h"

using cmdset_test::Byte;
using cmdset_test::HostJson;
using cmdset_test::Sata;

namespace {

TEST(AtaMicrocode, ChunkPlan) {
  struct Case {
    unsigned short usMin, usMax;
    RAID_CONTROLLER eRaid;
    bool bUsb, bIde;
    DRIVE_MODEL eModel;
    int nSize, nOverride;
    int nStatus, nChunkBlocks, nChunks, nLastBlocks;
    unsigned ucSubcommand;
  } cases[] = {
      // 2048 blocks in 8 chunks of 255 and one of 8.
      {1, 0, NONE, false, false, S6N30PRO, 1048576, 0, 0, 255, 9, 8, 0x03},
      {1, 0, NONE, false, false, S6N30PRO, 512, 0, 0, 255, 1, 1, 0x07},
      {1, 0, NONE, false, false, S6N30PRO, 512, 14, 0, 255, 1, 1, 0x0E},
      {1, 0, NONE, false, false, JV624, 5120, 0, 0, 5, 2, 5, 0x03},
      {1, 0xFFFF, NONE, false, false, S6N30PRO, 1024, 0, 0, 255, 1, 2, 0x07},
      {1, 128, NONE, false, false, S6N30PRO, 131072, 0, 0, 128, 2, 128, 0x03},
      {300, 0, NONE, false, false, S6N30PRO, 307200, 0, 0, 300, 2, 300, 0x03},
      {1, 0, JX_RAID, false, false, S6N30PRO, 131072, 0, 0, 127, 3, 2, 0x03},
      {1, 0, NONE, true, false, S6N30PRO, 131072, 0, 0, 240, 2, 16, 0x03},
      // USB replaces even a large minimum.
      {300, 0, NONE, true, false, S6N30PRO, 131072, 0, 0, 240, 2, 16, 0x03},
      {8, 0, NONE, false, true, S6N30PRO, 8192, 0, 0, 8, 2, 8, 0x03},
      {0xFFFF, 0, NONE, false, true, S6N30PRO, 1024, 0, 0, 1, 2, 1, 0x03},
      // IDE mode does not apply behind a RAID controller or over USB.
      {8, 0, AVAGO, false, true, S6N30PRO, 8192, 0, 0, 255, 1, 16, 0x07},
      // One-block chunks: the last of 65,537 would start at block 10000h.
      {1, 1, NONE, false, false, S6N30PRO, 65537 * 512, 0, QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE, 1, 65537, 1, 0x03},
      {1, 1, NONE, false, false, S6N30PRO, 65536 * 512, 0, 0, 1, 65536, 1, 0x03},
  };
  for (const Case& c : cases) {
    auto pDrive = Sata(c.eModel);
    pDrive->SataDriveInfo.eRAIDController = c.eRaid;
    pDrive->SataDriveInfo.bUSBSATADevice = c.bUsb;
    MICROCODE_PLAN plan = {};
    EXPECT_EQ(PlanMicrocodeDownload(pDrive.get(), c.nSize, c.usMin, c.usMax, c.bIde, c.nOverride, &plan), c.nStatus)
        << c.nSize << " min " << c.usMin;
    EXPECT_EQ(plan.nChunkBlocks, c.nChunkBlocks) << c.nSize << " min " << c.usMin << " max " << c.usMax;
    EXPECT_EQ(plan.nChunks, c.nChunks) << c.nSize;
    EXPECT_EQ(plan.nLastBlocks, c.nLastBlocks) << c.nSize;
    EXPECT_EQ(plan.ucSubcommand, c.ucSubcommand) << c.nSize;
  }
}

std::vector<unsigned char> Image(size_t nBytes) {
  std::vector<unsigned char> image(nBytes);
  for (size_t i = 0; i < nBytes; ++i) image[i] = static_cast<unsigned char>((i * 7 + i / 512) & 0xFF);
  return image;
}

std::string Firmware(const char* strId) {
  sim::DRIVE_REF ref;
  return sim::FindDriveById(strId, &ref) ? sim::DriveFirmware(ref.pEntry) : "";
}

// A record of the simulated drive with its identify data read.
std::unique_ptr<DRIVE_INFO> IdentifiedSata() {
  auto pDrive = Sata();
  unsigned short aus[256];
  EXPECT_EQ(GetIdentifyDeviceData(pDrive.get(), aus), QPX_STATUS_SUCCESS);
  memcpy(pDrive->SataDriveInfo.usIdentifyData, aus, sizeof aus);
  return pDrive;
}

// The DOWNLOAD MICROCODE commands of the trace: (subcommand, blocks, offset).
struct Sent {
  unsigned uiSub, uiBlocks, uiOffset;
};
std::vector<Sent> Downloads(const simtest::SimHost& host) {
  std::vector<Sent> out;
  for (const sim::TRACE_RECORD& r : host.Trace("ata")) {
    if (r.nOpcode != 0x92) continue;
    // CDB: features byte 4, count 6, LBA low 8, mid 10, high 12.
    out.push_back({Byte(r, 4), Byte(r, 6) | Byte(r, 8) << 8, Byte(r, 10) | Byte(r, 12) << 8});
  }
  return out;
}

TEST(AtaMicrocode, ChunkedImageArrivesWholeAndSwitchesTheRevision) {
  simtest::SimHost host(HostJson("", R"(, "microcode": {"size": 1048576, "firmware": "SF02"})"));
  auto pDrive = IdentifiedSata();
  std::vector<unsigned char> image = Image(1048576);
  host.ClearTrace();
  ASSERT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), static_cast<int>(image.size()), nullptr, 0),
            QPX_STATUS_SUCCESS);
  const std::vector<Sent> sent = Downloads(host);
  ASSERT_EQ(sent.size(), 9u);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].uiSub, 0x03u);
    EXPECT_EQ(sent[i].uiBlocks, i < 8 ? 255u : 8u);
    EXPECT_EQ(sent[i].uiOffset, 255u * i);
  }
  EXPECT_EQ(ReadTextFile(host.Folder() + "/microcode-sata0.bin"), std::string(image.begin(), image.end()));
  EXPECT_EQ(Firmware("sata0"), "SF02");
}

TEST(AtaMicrocode, SingleCommandImage) {
  simtest::SimHost host(HostJson("", R"(, "microcode": {"size": 1024, "firmware": "SF03"})"));
  auto pDrive = IdentifiedSata();
  std::vector<unsigned char> image = Image(1024);
  host.ClearTrace();
  ASSERT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), 1024, nullptr, 0), QPX_STATUS_SUCCESS);
  const std::vector<Sent> sent = Downloads(host);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].uiSub, 0x07u);
  EXPECT_EQ(sent[0].uiBlocks, 2u);
  EXPECT_EQ(Firmware("sata0"), "SF03");
}

TEST(AtaMicrocode, DeferredImageTakesEffectAtActivation) {
  simtest::SimHost host(HostJson("", R"(, "microcode": {"size": 1024, "firmware": "SF04"})"));
  auto pDrive = IdentifiedSata();
  std::vector<unsigned char> image = Image(1024);
  ASSERT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), 1024, nullptr, 14), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Firmware("sata0"), "SF01");
  ASSERT_EQ(AtaActivateMicrocode(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(Firmware("sata0"), "SF04");
  // Nothing left to activate: the drive aborts.
  EXPECT_EQ(AtaActivateMicrocode(pDrive.get()), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
}

TEST(AtaMicrocode, RefusalsAndContradictions) {
  // The drive expects 510 blocks: it reports the download complete after the
  // second of three chunks, and the third is never sent.
  {
    simtest::SimHost host(HostJson("", R"(, "microcode": {"size": 261120, "firmware": "SF05"})"));
    auto pDrive = IdentifiedSata();
    std::vector<unsigned char> image = Image(600 * 512);
    host.ClearTrace();
    EXPECT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), static_cast<int>(image.size()), nullptr, 0),
              QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
    EXPECT_EQ(Downloads(host).size(), 2u);
  }
  // No image described: a chunked download never completes, the last chunk
  // is answered "more expected".
  {
    simtest::SimHost host(HostJson());
    auto pDrive = IdentifiedSata();
    std::vector<unsigned char> image = Image(300 * 512);
    EXPECT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), static_cast<int>(image.size()), nullptr, 0),
              QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
  }
  // Refused before anything is sent: a size that is not a multiple of 512,
  // and a drive reporting no minimum block count (word 234 = 0).
  {
    simtest::SimHost host(HostJson("", R"(, "microcode_blocks": {"min": 0})"));
    auto pDrive = IdentifiedSata();
    std::vector<unsigned char> image = Image(1024);
    host.ClearTrace();
    EXPECT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), 1000, nullptr, 0), QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
    EXPECT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), 0, nullptr, 0), QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
    EXPECT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), 1024, nullptr, 0), QPX_STATUS_COMMAND_NOT_SUPPORTED);
    EXPECT_TRUE(Downloads(host).empty());
  }
}

}  // namespace
