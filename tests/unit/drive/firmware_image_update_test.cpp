// Firmware image updates from a file: NVMe images by size (refused, or
// downloaded and committed, the new revision listed, the 70-second wait of
// the P8M60 models on the modelled clock), SATA images padded to 512 bytes
// and the revision read again, and the older-image check of an H820 in IDE
// mode.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drive/firmware_image_update.h"
#include "drive/qpx_api.h"
#include "e2e/qpxcli_runner.h"
#include "sim/sim_clock.h"
#include "unit/drive/erase_fixture.h"

namespace {

// The stream is a temporary that is destroyed at the end of its statement, so the bytes are
// flushed and the file closed before the path is returned and handed to the update. Opening for
// output truncates, so a file of the same name is replaced. An empty image still creates a file,
// of length zero, which the size tests rely on.
std::string WriteImage(const simtest::SimHost& host, const std::string& strName, const std::vector<unsigned char>& image) {
  const std::string path = host.Folder() + "/" + strName;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
  return path;
}

// A byte's value follows from its position: index 0 gives 5Ah, index 1 gives 5Dh, index 2 gives
// 54h, with the product cut to its low 8 bits. The 256 values of one block differ from each other,
// so a comparison shows bytes shifted by less than 256; the pattern then repeats.
std::vector<unsigned char> Image(size_t nBytes) {
  std::vector<unsigned char> image(nBytes);
  for (size_t i = 0; i < nBytes; ++i) image[i] = static_cast<unsigned char>(0x5A ^ (i * 7));
  return image;
}

// A file that cannot be opened yields an empty vector, not an exception, so a missing download
// file appears as a mismatch in the caller's comparison.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// vmhba1 of the demonstration host, expecting an image of nImageSize bytes.
simtest::SimHost NvmeHost(size_t nImageSize) {
  // The edit touches just the drive whose id is "nvme0" and passes over the others. The size is
  // captured by value, so the function object does not depend on this function's parameter.
  return simtest::SimHost("demo", [nImageSize](cJSON* root) {
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItemCaseSensitive(root, "drives")) {
      if (std::string(cJSON_GetObjectItemCaseSensitive(d, "id")->valuestring) != "nvme0") continue;
      cJSON* m = cJSON_CreateObject();
      // cJSON keeps numbers as doubles, hence the cast.
      cJSON_AddNumberToObject(m, "size", static_cast<double>(nImageSize));
      cJSON_AddStringToObject(m, "firmware", "ERFM12.0");
      // Adding the object hands it to the drive's node, which frees it with the tree; it must not
      // be deleted here as well.
      cJSON_AddItemToObject(d, "microcode", m);
    }
  });
}

// The comparison adds 0 or 1 per record. The count covers what the trace holds at the time of the
// call, so a test calls ClearTrace first to leave out earlier commands.
size_t CountNvme(const simtest::SimHost& host, int nOpcode) {
  size_t n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) n += r.nOpcode == nOpcode;
  return n;
}

// Three file sizes are tried against a drive that expects 1048576 bytes, then a path with no file
// behind it. The host and record are built anew for each size, so one update's result cannot carry
// over to the next.
TEST(FirmwareImageUpdate, NvmeImageSizes) {
  struct Case {
    size_t nFileSize;
    QPX_STATUS eStatus;
  } cases[] = {
      {1048578, QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE},  // not a multiple of 4
      {0, QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE},
      {1048576, QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED},
  };
  for (const Case& c : cases) {
    simtest::SimHost host = NvmeHost(1048576);
    auto pDrive = erase_fixture::Filled("vmhba1");
    const std::string path = WriteImage(host, "fw.bin", Image(c.nFileSize));
    // Whatever filling the record put in the trace is dropped here, so the counts below belong to
    // the update alone.
    host.ClearTrace();
    // The unary plus turns the enumeration into an integer, so a failed comparison prints the
    // status as a number.
    EXPECT_EQ(+QPXFirmwareUpdate(pDrive.get(), path.c_str(), 2, 0, -1, false, false), +c.eStatus) << c.nFileSize;
    const bool bSent = c.eStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED;
    // 11h is the NVMe Firmware Image Download command and 10h is Firmware Commit. An image may go
    // out in several downloads, so their number is left open, but it is committed exactly once. A
    // refused file must cause neither command.
    EXPECT_EQ(CountNvme(host, 0x11) > 0, bSent) << c.nFileSize;
    EXPECT_EQ(CountNvme(host, 0x10), bSent ? 1u : 0u) << c.nFileSize;
  }
  simtest::SimHost host = NvmeHost(1048576);
  auto pDrive = erase_fixture::Filled("vmhba1");
  // A file that cannot be read gets the same status as one of the wrong size.
  EXPECT_EQ(+QPXFirmwareUpdate(pDrive.get(), (host.Folder() + "/missing.bin").c_str(), 2, 0, -1, false, false),
            +QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
}

TEST(FirmwareImageUpdate, NvmeRevisionListedAfterActivationAndTheP8M60Wait) {
  simtest::SimHost host = NvmeHost(16384);
  auto pDrive = erase_fixture::Filled("vmhba1");
  // The 70-second wait belongs to these two models. If the demonstration drive were another one,
  // the timing checks below would mean nothing, so the test stops here.
  ASSERT_TRUE(pDrive->eModel == P8M60MAX || pDrive->eModel == P8M60PRO) << pDrive->eModel;
  const std::string path = WriteImage(host, "fw.bin", Image(16384));
  const uint64_t ullSleptBefore = sim::SleptMs();
  // Slot 0 means slot 2 on this model.
  EXPECT_EQ(+QPXFirmwareUpdate(pDrive.get(), path.c_str(), 0, 0, -1, false, false),
            +QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED);
  // The modelled clock's total keeps growing, so the difference is taken. It must hold the full 70
  // seconds, and the upper bound leaves less than one second for other waits of the update.
  EXPECT_GE(sim::SleptMs() - ullSleptBefore, 70000u);
  EXPECT_LT(sim::SleptMs() - ullSleptBefore, 71000u);
  for (const sim::TRACE_RECORD& r : host.Trace("nvme")) {
    if (r.nOpcode == 0x10) {
      // The trace writes two hex digits per byte, so position 80 is byte 40 of the command, where
      // CDW10 begins. It is little-endian, so this is its lowest byte, and the mask keeps the
      // three slot bits.
      EXPECT_EQ(std::stoi(r.strBytes.substr(80, 2), nullptr, 16) & 0x7, 2);  // CDW10 FS: slot 2
    }
  }
  EXPECT_EQ(ReadFile(host.Folder() + "/microcode-nvme0.bin"), Image(16384));
  // The revision is read back through a separate run of the command-line program, not from the
  // record used for the update. ERFM12.0 is what NvmeHost gave the simulated drive as the new
  // image's revision.
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", "vmhba1"});
  EXPECT_NE(result.strOut.find("FW-Rev               : ERFM12.0"), std::string::npos) << result.strOut;
}

// Neither 768 nor 700 is a multiple of 512, yet 768 is padded and sent while 700 is refused. A
// transfer size of 0 in a row marks a refused file.
TEST(FirmwareImageUpdate, SataImagePaddedAndRevisionReadAgain) {
  struct Case {
    size_t nFileSize;
    QPX_STATUS eStatus;
    size_t nTransfer;
  } cases[] = {
      {768, QPX_STATUS_SUCCESS, 1024},  // 256 zero bytes appended
      {1024, QPX_STATUS_SUCCESS, 1024},
      {700, QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE, 0},
      {0, QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE, 0},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(erase_fixture::SataHost(R"(, "microcode": {"size": 1024, "firmware": "H8DC0500"})"));
    auto pDrive = erase_fixture::Filled(erase_fixture::kSataDevice);
    const std::vector<unsigned char> image = Image(c.nFileSize);
    const std::string path = WriteImage(host, "fw.bin", image);
    host.ClearTrace();
    const uint64_t ullSleptBefore = sim::SleptMs();
    EXPECT_EQ(+QPXFirmwareUpdate(pDrive.get(), path.c_str(), 0, 0, -1, false, false), +c.eStatus) << c.nFileSize;
    std::vector<uint64_t> downloads;
    for (const sim::TRACE_RECORD& r : host.Trace("ata"))
      if (r.nOpcode == 0x92) downloads.push_back(r.ullLength);
    // The vendor-unique lock (FDh/AAh) ends every update, refused or not.
    const std::vector<std::string> ops = erase_fixture::AtaOps(host);
    // This must stop the test on an empty list, because back() on an empty vector is undefined.
    ASSERT_FALSE(ops.empty()) << c.nFileSize;
    EXPECT_EQ(ops.back(), "fd/aa") << c.nFileSize;
    if (c.nTransfer == 0) {
      EXPECT_TRUE(downloads.empty()) << c.nFileSize;
      // After a refusal the record still holds the revision it was filled with.
      EXPECT_STREQ(pDrive->strFirmwareRev, "H8DC0412");
      continue;
    }
    // The whole image goes in one transfer: a single entry of 1024, for the 768-byte file too.
    EXPECT_EQ(downloads, std::vector<uint64_t>{c.nTransfer}) << c.nFileSize;
    std::vector<unsigned char> padded = image;
    padded.resize(c.nTransfer, 0);
    EXPECT_EQ(ReadFile(host.Folder() + "/microcode-sata1.bin"), padded) << c.nFileSize;
    // The caller's record is refreshed by the update itself; the test does not fill it again.
    EXPECT_STREQ(pDrive->strFirmwareRev, "H8DC0500");
    // The H820DC's waits: 5 s, 1 s, then 5 s after the lock.
    EXPECT_EQ(sim::SleptMs() - ullSleptBefore, 11000u) << c.nFileSize;
  }
}

TEST(FirmwareImageUpdate, OlderImageOfAnH820InIdeMode) {
  // With 1024 bytes the mark's offset is 1024 - 516 = 508, so it takes up bytes 508 to 511, just
  // below the last 512.
  std::vector<unsigned char> marked(1024, 0);
  // FEEDFACEh at transfer size - 516, little-endian.
  marked[508] = 0xCE, marked[509] = 0xFA, marked[510] = 0xED, marked[511] = 0xFE;
  // 512 is less than 516, so subtracting would take the mark's offset below the start of the
  // buffer. The size has to be compared first.
  const std::vector<unsigned char> small(512, 0xFE);
  // The first row meets the conditions for a refusal together; each later row changes one of them:
  // the mode, the model or the image.
  struct Case {
    DRIVE_MODEL eModel;
    const std::vector<unsigned char>* pImage;
    bool bIdeMode;
    QPX_STATUS eStatus;
  } cases[] = {
      {H820, &marked, true, QPX_STATUS_FIRMWARE_UPDATE_FAILED_IDE_MODE},
      {H820, &marked, false, QPX_STATUS_SUCCESS},
      {H820DC, &marked, true, QPX_STATUS_SUCCESS},
      {H820, &small, true, QPX_STATUS_SUCCESS},  // too short to carry the mark: nothing read before it
  };
  // The check is called directly on a zeroed record with just type and model set, so no simulated
  // host is needed.
  for (const Case& c : cases) {
    DRIVE_INFO drive;
    memset(&drive, 0, sizeof drive);
    drive.eDriveType = SATA;
    drive.eModel = c.eModel;
    EXPECT_EQ(+CheckOlderH820Image(&drive, c.pImage->data(), c.pImage->size(), c.bIdeMode), +c.eStatus)
        << c.eModel << " " << c.pImage->size() << " " << c.bIdeMode;
  }
}

}  // namespace
