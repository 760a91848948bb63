// SATA drive changes as the listing shows them: qpxcli -L against a host
// whose drive runs a sanitize, the native maximum LBA read from the drive in
// -L -d, and a firmware image downloaded in-process, then listed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_microcode.h"
#include "e2e/qpxcli_runner.h"
#include "sim_fixture.h"

namespace {

// Checks that a change on a simulated SATA drive reaches the text and exit status of qpxcli -L.
// Each test composes host JSON with Host(), keeps a SimHost alive while RunQpxcli runs the tool,
// and searches the captured output with Contains(). Where the output cannot tell how a value was
// obtained, the ATA trace is read too. The device paths repeat the model and serial of the JSON
// entries, padded with underscores, so they must change together.
const char kH820Device[] = "/vmfs/devices/disks/t10.ATA_____Quvera_SSD_H820DC_960GB_________________H8DC1947A0213_______";
const char kTestDevice[] = "/vmfs/devices/disks/t10.ATA_____Quvera_DRIVE_TEST_______________________QDT00001____________";

// An H820DC and a maker's drive whose part number gives no capacity.
std::string Host(const std::string& strH820Extra, const std::string& strTestExtra) {
  // Both extras are spliced in after the last member of a drive's object, so a non-empty one has
  // to start with a comma. The H820DC already has a features object; only the second drive can be
  // given one this way.
  return R"({"drives": [
    {"id": "sata1", "type": "sata", "model": "Quvera SSD H820DC 960GB", "serial": "H8DC1947A0213",
     "firmware": "H8DC0412", "sectors": 1875385008, "features": {"sanitize": true})" + strH820Extra + R"(},
    {"id": "sata2", "type": "sata", "model": "Quvera DRIVE TEST", "serial": "QDT00001", "firmware": "S1A0",
     "sectors": 900000)" + strTestExtra + "}]}";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AtaListedChanges, SanitizingDriveIsListedBusy) {
  struct Case {
    const char* strState;
    int nExit;
  } cases[] = {
      {R"(, "sanitize_state": {"in_progress": true, "progress": 1000})", QPX_STATUS_DRIVE_IS_BUSY},
      // On the drive's clock: started at time 0 and far from done.
      {R"(, "sanitize_state": {"start": 0, "duration": 1e12})", QPX_STATUS_DRIVE_IS_BUSY},
      {R"(, "sanitize_state": {"completed": true})", 0},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(Host(c.strState, ""));
    const e2e::RunResult result = e2e::RunQpxcli({"-L"});
    EXPECT_EQ(result.nExitStatus, c.nExit) << c.strState;
    const std::string busy = std::string("Drive ") + kH820Device + " is busy with another operation, unable to retrieve data";
    // The message and the status code are tied to the exit status both ways: present for the two
    // running states, absent once the sanitize has completed.
    EXPECT_EQ(Contains(result.strOut, busy), c.nExit != 0) << result.strOut;
    EXPECT_EQ(Contains(result.strOut, "STATUS_CODE  : 33"), c.nExit != 0) << result.strOut;
    // The other drive is listed either way.
    EXPECT_TRUE(Contains(result.strOut, std::string("Device Name          : ") + kTestDevice)) << result.strOut;
  }
}

// With native_sectors at 1000000 the highest LBA is 1000000 - 1 = 999999, while sectors is 900000,
// so a listing based on the current size would fail. When the drive has both features, 78h is
// expected and 27h must not be sent.
TEST(AtaListedChanges, NativeMaxLbaReadFromTheDrive) {
  struct Case {
    const char* strFeatures;
    int nCommand;
    const char* strLine;
  } cases[] = {
      {R"("amax": true, "hpa": true)", 0x78, "Native Max LBA       : 999999\n"},
      {R"("hpa": true)", 0x27, "Native Max LBA       : 999999\n"},
      {R"("trim": true)", -1, "Native Max LBA       : Not Supported\n"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(Host("", std::string(R"(, "native_sectors": 1000000, "features": {)") + c.strFeatures + "}"));
    const e2e::RunResult result = e2e::RunQpxcli({"-L", "-d", "-n", kTestDevice});
    EXPECT_EQ(result.nExitStatus, 0) << result.strOut;
    EXPECT_TRUE(Contains(result.strOut, c.strLine)) << result.strOut;
    int nMaxCommands = 0;
    for (const sim::TRACE_RECORD& r : host.Trace("ata"))
      if (r.nOpcode == 0x78 || r.nOpcode == 0x27) {
        EXPECT_EQ(r.nOpcode, c.nCommand);
        ++nMaxCommands;
      }
    // For -1 both sides are false: a drive with neither feature must receive neither command.
    EXPECT_EQ(nMaxCommands > 0, c.nCommand > 0) << c.strFeatures;
  }
}

TEST(AtaListedChanges, DownloadedRevisionIsListed) {
  simtest::SimHost host(Host("", R"(, "microcode": {"size": 1024, "firmware": "S1B0"})"));
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO());
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = SATA;
  pDrive->eModel = UNKNOWN_QUVERA_MODEL;
  snprintf(pDrive->strDriveId, sizeof pDrive->strDriveId, "%s", kTestDevice);
  unsigned short aus[256];
  ASSERT_EQ(GetIdentifyDeviceData(pDrive.get(), aus), QPX_STATUS_SUCCESS);
  memcpy(pDrive->SataDriveInfo.usIdentifyData, aus, sizeof aus);
  std::vector<unsigned char> image(1024, 0x5A);
  host.ClearTrace();
  ASSERT_EQ(AtaDownloadMicrocode(pDrive.get(), image.data(), 1024, nullptr, 0), QPX_STATUS_SUCCESS);
  // The 1024-byte image, two 512-byte sectors, has to go out in a single DOWNLOAD MICROCODE
  // command (92h) with feature 07h.
  int nDownloads = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("ata"))
    if (r.nOpcode == 0x92) {
      EXPECT_EQ(r.strTaskFile.substr(0, 2), "07");
      ++nDownloads;
    }
  EXPECT_EQ(nDownloads, 1);
  // The listing is given the device name and not pDrive, so the new revision has to come from the
  // simulated drive.
  const e2e::RunResult result = e2e::RunQpxcli({"-L", "-n", kTestDevice});
  EXPECT_EQ(result.nExitStatus, 0);
  EXPECT_TRUE(Contains(result.strOut, "FW-Rev               : S1B0")) << result.strOut;
}

}  // namespace
