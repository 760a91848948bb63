// Device handles and their lock files on the simulated host, and the SCSI
// transport beneath every SATA and SAS command.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/platform.h"
#include "transport/device_handle.h"
#include "transport/scsi_passthrough.h"
#include "transport_test_host.h"

using transport_test::Hex;
using transport_test::HostJson;
using transport_test::MakeDrive;

namespace {

// Drives OpenDrive, CloseDrive and SendSCSICommand against a simulated host and judges them by
// three things: the status returned, the lock file found on disk, and the trace of commands that
// reached a drive. Lock names are written as the code under test sees them, so a test maps them
// through host.MappedPath before it touches the real file. An empty trace is the proof that a call
// was refused before sending. Faults are edited into the host's drive list by position, so the
// transport tests depend on the order of the entries in HostJson.
constexpr const char* kDirectLock = "/tmp/.orbx.ATA_____TESTMODEL_A_____SERIAL0LockClient";
// The lock name keeps only what follows the "." of the device path: naa.5000000000000099 gives
// /tmp/.orbx.5000000000000099LockClient, as the missing-device test shows.
constexpr const char* kNaaLock = "/tmp/.orbx.5000000000000001LockClient";

// A flock lock belongs to the open file description, so a second open of the same file conflicts
// with a lock held in this same process, and the probe needs no child process. A file that cannot
// be opened counts as not locked, so a false result alone does not prove that the file exists.
bool IsLockedElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  const bool bLocked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return bLocked;
}

TEST(DriveHandle, LockFileIsCreatedPrivateHeldAndLeftBehind) {
  simtest::SimHost host(HostJson());
  struct Case {
    const char* strDevice;
    const char* strLock;
  } cases[] = {{transport_test::kSataDirect, kDirectLock}, {transport_test::kSataNaa, kNaaLock}};
  for (const Case& c : cases) {
    auto pDrive = MakeDrive(SATA, c.strDevice, 0);
    const std::string path = host.MappedPath(c.strLock);
    PDRIVEHANDLE pHandle = nullptr;
    ASSERT_EQ(OpenDrive(pDrive.get(), &pHandle, true), QPX_STATUS_SUCCESS) << c.strDevice;
    EXPECT_STREQ(pHandle->cLockFileName, c.strLock);
    EXPECT_STREQ(pHandle->cDriveName, c.strDevice);
    EXPECT_TRUE(IsLockedElsewhere(path));
    EXPECT_EQ(CloseDrive(pHandle), QPX_STATUS_SUCCESS);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // Only the lock goes on close, the empty file stays. The file's presence therefore says
    // nothing about whether the drive is in use.
    EXPECT_FALSE(IsLockedElsewhere(path));
  }
}

TEST(DriveHandle, LockHeldByAnotherProcessGivesBusyAfterFourTries) {
  simtest::SimHost host(HostJson());
  ASSERT_TRUE(host.HoldLock("sata0"));
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  PDRIVEHANDLE pHandle = nullptr;
  const uint64_t ullStart = PlatformMonotonicMs();
  EXPECT_EQ(OpenDrive(pDrive.get(), &pHandle, false), QPX_STATUS_DRIVE_IS_BUSY);
  // Four tries, each followed by 500 ms on the host's clock.
  EXPECT_GE(PlatformMonotonicMs() - ullStart, 2000u);
  EXPECT_EQ(pHandle, nullptr);

  // A command sent without a handle takes the same lock and sends nothing.
  unsigned char cdb[6] = {0x00, 0, 0, 0, 0, 0};  // TEST UNIT READY
  unsigned int nCdb = sizeof cdb;
  unsigned char sense[32];
  unsigned int nSense = sizeof sense;
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, SCSI_NO_DATA, cdb, &nCdb, nullptr, nullptr, sense, &nSense, 10),
            QPX_STATUS_DRIVE_IS_BUSY);
  EXPECT_TRUE(host.Trace("ata").empty());
  EXPECT_TRUE(host.Trace("scsi").empty());
}

TEST(DriveHandle, PlantedLinkAtTheLockNameIsNotFollowed) {
  simtest::SimHost host(HostJson());
  const std::string path = host.MappedPath(kDirectLock);
  // The link points at an existing file, which must stay untouched.
  const std::string victim = host.Folder() + "/victim";
  FILE* pVictim = fopen(victim.c_str(), "w");
  ASSERT_NE(pVictim, nullptr);
  fputs("keep", pVictim);
  fclose(pVictim);
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  PDRIVEHANDLE pHandle = nullptr;
  EXPECT_EQ(OpenDrive(pDrive.get(), &pHandle, false), QPX_STATUS_IO_ERROR);
  struct stat victimStat;
  ASSERT_EQ(stat(victim.c_str(), &victimStat), 0);
  // Four bytes are the word "keep"; opening through the link with truncation would leave 0.
  EXPECT_EQ(victimStat.st_size, 4);
  struct stat st;
  // stat would follow the link and report the regular file behind it; lstat shows that the link
  // was neither replaced nor removed.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(DriveHandle, DriveIndexBound) {
  simtest::SimHost host(HostJson());
  // Every index discovery and the validity checks can give (0..64) opens;
  // anything else is refused before anything is touched.
  struct Case {
    int nIndex;
    int nExpected;
  } cases[] = {{0, QPX_STATUS_SUCCESS}, {25, QPX_STATUS_SUCCESS}, {26, QPX_STATUS_SUCCESS},
               {64, QPX_STATUS_SUCCESS}, {65, QPX_STATUS_INVALID_PARAMETER},
               {-1, QPX_STATUS_INVALID_PARAMETER}};
  for (const auto& c : cases) {
    // CloseDrive leaves the lock file behind, so without this the row for 65 would find the file
    // of the row for 64 and its absence check would fail. On the first row there is nothing to
    // remove, and the result is ignored.
    unlink(host.MappedPath(kNaaLock).c_str());
    auto pDrive = MakeDrive(SATA, transport_test::kSataNaa, c.nIndex);
    PDRIVEHANDLE pHandle = nullptr;
    EXPECT_EQ(OpenDrive(pDrive.get(), &pHandle, false), c.nExpected) << "index " << c.nIndex;
    if (c.nExpected == QPX_STATUS_SUCCESS) {
      ASSERT_NE(pHandle, nullptr);
      EXPECT_EQ(pHandle->nDriveId, c.nIndex);
    } else {
      EXPECT_NE(access(host.MappedPath(kNaaLock).c_str(), F_OK), 0);
    }
    CloseDrive(pHandle);
  }
  EXPECT_EQ(CloseDrive(nullptr), QPX_STATUS_SUCCESS);
}

TEST(DriveHandle, MissingDeviceAndNamesWithoutALockName) {
  simtest::SimHost host(HostJson());
  PDRIVEHANDLE pHandle = nullptr;
  auto pMissing = MakeDrive(SATA, "/vmfs/devices/disks/naa.5000000000000099", 0);
  EXPECT_EQ(OpenDrive(pMissing.get(), &pHandle, false), QPX_STATUS_DRIVE_NOT_FOUND);
  // The device is looked for before the lock file is made, so a wrong name leaves nothing in /tmp.
  EXPECT_NE(access(host.MappedPath("/tmp/.orbx.5000000000000099LockClient").c_str(), F_OK), 0);

  // A device path without a "." yields no lock name: the lock cannot be taken.
  auto pNoDot = MakeDrive(SATA, transport_test::kSataNoDot, 0);
  EXPECT_EQ(OpenDrive(pNoDot.get(), &pHandle, false), QPX_STATUS_IO_ERROR);
  EXPECT_EQ(pHandle, nullptr);
  EXPECT_TRUE(host.Trace().empty());
}

TEST(DriveHandle, AhciModeIsAlwaysReported) {
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  bool bAhci = false;
  EXPECT_EQ(CheckForAhciMode(pDrive.get(), bAhci), QPX_STATUS_SUCCESS);
  EXPECT_TRUE(bAhci);
}

TEST(ScsiTransport, InquiryWithAnOpenHandle) {
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(SAS, transport_test::kSas, 2);
  PDRIVEHANDLE pHandle = nullptr;
  ASSERT_EQ(OpenDrive(pDrive.get(), &pHandle, false), QPX_STATUS_SUCCESS);
  unsigned char cdb[6] = {0x12, 0x00, 0x00, 0x00, 0x60, 0x00};  // INQUIRY, allocation length 96
  unsigned int nCdb = sizeof cdb;
  unsigned char data[96] = {};
  unsigned int nData = sizeof data;
  unsigned char sense[32];
  unsigned int nSense = sizeof sense;
  EXPECT_EQ(SendSCSICommand(pDrive.get(), pHandle, SCSI_DATA_IN, cdb, &nCdb, data, &nData, sense, &nSense, 60),
            QPX_STATUS_SUCCESS);
  // Closed ahead of the checks: a failing ASSERT returns from the test at once and would leave the
  // handle open with its lock held.
  CloseDrive(pHandle);
  // Standard INQUIRY data: vendor identification at bytes 8-15.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 8), "TESTVEND");
  // The lengths are passed by pointer yet come back as they went in, so nSense stays the buffer
  // size and is no count of sense bytes received.
  EXPECT_EQ(nCdb, 6u);
  EXPECT_EQ(nData, 96u);
  EXPECT_EQ(nSense, 32u);
  auto trace = host.Trace("scsi");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strBytes, Hex({0x12, 0x00, 0x00, 0x00, 0x60, 0x00}));
  EXPECT_EQ(trace[0].strDirection, "in");
  EXPECT_EQ(trace[0].ullLength, 96u);
  EXPECT_EQ(trace[0].ullTimeout, 60000u);  // 60 s in ms
}

TEST(ScsiTransport, CheckConditionAndBadArguments) {
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(SAS, transport_test::kSas, 2);
  unsigned char cdb[10] = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // no such opcode: ILLEGAL REQUEST
  unsigned int nCdb = sizeof cdb;
  unsigned char sense[32];
  unsigned int nSense = sizeof sense;
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, SCSI_NO_DATA, cdb, &nCdb, nullptr, nullptr, sense, &nSense, 10),
            QPX_STATUS_IO_ERROR);
  // One record shows that the command did reach the drive: the error comes from its answer and not
  // from an argument check.
  EXPECT_EQ(host.Trace("scsi").size(), 1u);

  host.Edit([](cJSON* root) {
    // Entry 3 is the SAS drive's place in the host's list. The 2 given to MakeDrive is the index
    // in the drive record, a separate number.
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 3);
    cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"timeout": true})"));
  });
  unsigned char tur[6] = {0x00, 0, 0, 0, 0, 0};  // TEST UNIT READY, timed out by the host
  unsigned int nTur = sizeof tur;
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, SCSI_NO_DATA, tur, &nTur, nullptr, nullptr, sense, &nSense, 10),
            QPX_STATUS_IO_ERROR);

  // Drops the records of the two commands sent above, so that the empty trace at the end speaks
  // for the refused calls alone.
  host.ClearTrace();
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, static_cast<SCSI_DATA_TRANSFER>(3), cdb, &nCdb, nullptr,
                            nullptr, sense, &nSense, 10),
            QPX_STATUS_INVALID_PARAMETER);
  // The array holds 10 bytes, so a length of 17 has to be refused before the block is read.
  unsigned int nLong = 17;
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, SCSI_NO_DATA, cdb, &nLong, nullptr, nullptr, sense, &nSense, 10),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, SCSI_NO_DATA, cdb, &nCdb, nullptr, nullptr, sense, &nSense, -1),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace().empty());
}

// LOGICAL UNIT NOT READY (sense key 2h, ASC 04h) is a busy drive: 33, not
// the 7 of any other check condition.
TEST(ScsiTransport, NotReadyDriveIsBusy) {
  simtest::SimHost host(HostJson());
  host.Edit([](cJSON* root) {
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 3);
    cJSON_AddItemToObject(drive, "faults", cJSON_Parse(R"({"busy": true})"));
  });
  auto pDrive = MakeDrive(SAS, transport_test::kSas, 2);
  unsigned char tur[6] = {0x00, 0, 0, 0, 0, 0};  // TEST UNIT READY
  unsigned int nTur = sizeof tur;
  unsigned char sense[32];
  unsigned int nSense = sizeof sense;
  EXPECT_EQ(SendSCSICommand(pDrive.get(), nullptr, SCSI_NO_DATA, tur, &nTur, nullptr, nullptr, sense, &nSense, 10),
            QPX_STATUS_DRIVE_IS_BUSY);

  struct {
    // Flag bits have to be masked off: in the second row F1h & 7Fh = 71h, deferred fixed format,
    // and 22h & 0Fh = 2h, NOT READY.
    std::vector<unsigned char> sense;
    bool bNotReady;
  } const cases[] = {
      // Fixed: byte 2 flags and sense key (3:0), byte 12 ASC, byte 13 ASCQ.
      {{0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x00}, true},
      {{0xF1, 0, 0x22, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x1B}, true},   // deferred, valid bit, ILI bit
      {{0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x00}, false},  // MEDIUM NOT PRESENT
      {{0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x00}, false},  // ILLEGAL REQUEST
      {{0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0}, false},              // cut before the ASC
      // Descriptor: byte 1 sense key, byte 2 ASC, byte 3 ASCQ.
      {{0x72, 0x02, 0x04, 0x01, 0, 0, 0, 0}, true},
      {{0x72, 0x02, 0x3A, 0x00, 0, 0, 0, 0}, false},
      {{0x72, 0x02}, false},
  };
  for (const auto& c : cases) {
    // The true vector size is passed. The cut fixed row has 12 bytes, the last at index 11, so the
    // ASC at byte 12 is out of reach and the answer has to be false; the two-byte descriptor row
    // likewise ends before its ASC at byte 2.
    EXPECT_EQ(IsLogicalUnitNotReady(c.sense.data(), static_cast<unsigned int>(c.sense.size())), c.bNotReady)
        << Hex(std::vector<uint8_t>(c.sense.begin(), c.sense.end()));
  }
  EXPECT_FALSE(IsLogicalUnitNotReady(nullptr, 18));
}

}  // namespace
