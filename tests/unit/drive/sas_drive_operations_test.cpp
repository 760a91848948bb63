// FORMAT UNIT, the native maximum address and the microcode download of a
// simulated SAS drive: what is refused before anything is sent, and the
// commands and parameter data that go out (written here from SBC and SPC).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/status.h"
#include "record/scsi_layouts.h"
#include "drive/sas_drive_operations.h"
#include "sim/json_util.h"
#include "unit/cmdset/cmdset_test_host.h"

using cmdset_test::Byte;
using cmdset_test::HostJson;
using cmdset_test::Sas;

namespace {

const cJSON* SimSas() {
  static sim::DRIVE_REF ref;
  return sim::FindDriveById("sas0", &ref) ? ref.pEntry : nullptr;
}

FORMAT_UNIT_REQUEST Request(uint8_t ucType, uint8_t ucExponent) {
  FORMAT_UNIT_REQUEST request = {};
  request.ucProtectionType = ucType;
  request.ucProtectionIntExp = ucExponent;
  return request;
}

TEST(SasFormatUnit, RefusedBeforeAnythingIsSent) {
  struct Case {
    const char* strName;
    FORMAT_UNIT_REQUEST request;
    TCG_STATUS eTcg;
    int nStatus;
  } cases[] = {
      {"protection type 4", Request(4, 0), TCG_STATUS_DISABLED, QPX_STATUS_INVALID_PARAMETER},
      {"type 2, exponent 16", Request(2, 16), TCG_STATUS_DISABLED, QPX_STATUS_INVALID_PARAMETER},
      {"resize without a block size", [] { auto r = Request(0, 0); r.bResize = 1; r.ullNumBlocks = 1000; return r; }(),
       TCG_STATUS_DISABLED, QPX_STATUS_INVALID_PARAMETER},
      {"TCG activated", Request(0, 0), TCG_STATUS_ACTIVATED, QPX_STATUS_FORMAT_UNIT_FAIL_TCG_ENABLED},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson());
    auto pDrive = Sas();
    pDrive->eTCGStatus = c.eTcg;
    FORMAT_UNIT_REQUEST request = c.request;
    EXPECT_EQ(FormatUnit(pDrive.get(), &request), c.nStatus) << c.strName;
    EXPECT_TRUE(host.Trace("scsi").empty()) << c.strName;
  }
}

TEST(SasFormatUnit, ProtectionAndDefectFlags) {
  struct Case {
    const char* strName;
    FORMAT_UNIT_REQUEST request;
    unsigned uiCdbByte1;       // FMTPINFO 7-6, LONGLIST 5, FMTDATA 4, CMPLST 3
    const char* strHeader;     // the 12-byte long parameter list header
    int nSimType;
  } cases[] = {
      {"type 0", Request(0, 0), 0x38, "000000000000000000000000", 0},
      // The exponent is not used for type 1.
      {"type 1", Request(1, 16), 0xB8, "000000000000000000000000", 1},
      {"type 2", Request(2, 3), 0xF8, "000000030000000000000000", 2},
      // Type 3: protection field usage 001b.
      {"type 3", Request(3, 15), 0xF8, "0100000f0000000000000000", 3},
      // FOV with DPRY and STPF.
      {"defect flags", [] { auto r = Request(0, 0); r.bDisablePrimary = 1; r.bStopFormat = 1; return r; }(), 0x38,
       "00d000000000000000000000", 0},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(HostJson());
    auto pDrive = Sas();
    FORMAT_UNIT_REQUEST request = c.request;
    ASSERT_EQ(FormatUnit(pDrive.get(), &request), QPX_STATUS_SUCCESS) << c.strName;
    auto trace = host.Trace("scsi");
    ASSERT_EQ(trace.size(), 1u) << c.strName;
    EXPECT_EQ(Byte(trace[0], 0), 0x04u);
    EXPECT_EQ(Byte(trace[0], 1), c.uiCdbByte1) << c.strName;
    EXPECT_EQ(trace[0].ullLength, 12u);
    EXPECT_EQ(sim::JsonU64(SimSas(), "protection_type", 99), static_cast<uint64_t>(c.nSimType)) << c.strName;
    EXPECT_EQ(sim::JsonText(SimSas(), "format_parameters"), c.strHeader) << c.strName;
  }
}

TEST(SasFormatUnit, ResizeThroughTheModeData) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sas();
  FORMAT_UNIT_REQUEST request = Request(0, 0);
  request.bResize = 1;
  request.ullNumBlocks = 390703446;
  request.uiBlockSize = 4096;
  ASSERT_EQ(FormatUnit(pDrive.get(), &request), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("scsi");
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0].nOpcode, 0x5A);  // MODE SENSE(10)
  EXPECT_EQ(trace[1].nOpcode, 0x55);  // MODE SELECT(10)
  EXPECT_EQ(trace[2].nOpcode, 0x04);  // FORMAT UNIT
  // The drive took the new number of blocks, and the block length with the
  // format.
  EXPECT_EQ(sim::DriveSectors(SimSas()), 390703446u);
  EXPECT_EQ(sim::DriveSectorSize(SimSas()), 4096u);
}

TEST(SasNativeMaxAddress, FromThePartNumberCapacity) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sas();
  snprintf(pDrive->strModelNumber, sizeof pDrive->strModelNumber, "QUVERA  W736DC-1600");
  ASSERT_EQ(GetNativeMaxAddressSAS(pDrive.get()), QPX_STATUS_SUCCESS);
  // 1,600 GB by the IDEMA rule: 1600 x 1,953,504 + 21,168 blocks.
  EXPECT_EQ(uint64_t{pDrive->SASDriveInfo.ullNativeMaxAddress}, 3125627568ull);
}

std::string WriteImage(const simtest::SimHost& host, size_t nSize) {
  std::string path = host.Folder() + "/image.bin";
  FILE* fp = fopen(path.c_str(), "wb");
  for (size_t i = 0; i < nSize; ++i) fputc(static_cast<int>(i & 0xFF), fp);
  fclose(fp);
  return path;
}

TEST(SasMicrocode, ChunksAndOffsets) {
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    cJSON* sas = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 1);
    cJSON_AddItemToObject(sas, "microcode", cJSON_Parse(R"({"size": 70000, "firmware": "C4B1"})"));
  });
  auto pDrive = Sas();
  ASSERT_EQ(DownloadMicrocodeSAS(pDrive.get(), WriteImage(host, 70000).c_str()), QPX_STATUS_SUCCESS);
  auto trace = host.Trace("scsi");
  ASSERT_GE(trace.size(), 4u);
  const unsigned auLengths[] = {32768, 32768, 4464}, auOffsets[] = {0, 32768, 65536};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Byte(trace[i], 0), 0x3Bu);   // WRITE BUFFER
    EXPECT_EQ(Byte(trace[i], 1), 0x07u);   // download with offsets, save and activate
    EXPECT_EQ(Byte(trace[i], 3) << 16 | Byte(trace[i], 4) << 8 | Byte(trace[i], 5), auOffsets[i]);
    EXPECT_EQ(Byte(trace[i], 6) << 16 | Byte(trace[i], 7) << 8 | Byte(trace[i], 8), auLengths[i]);
    EXPECT_EQ(trace[i].ullLength, auLengths[i]);
  }
  // The identity is read again: the drive reports the new revision.
  EXPECT_EQ(trace[3].nOpcode, 0x12);
  EXPECT_STREQ(pDrive->strFirmwareRev, "C4B1");
}

TEST(SasMicrocode, ImagesRefused) {
  simtest::SimHost host(HostJson());
  auto pDrive = Sas();
  EXPECT_EQ(DownloadMicrocodeSAS(pDrive.get(), (host.Folder() + "/missing.bin").c_str()),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(DownloadMicrocodeSAS(pDrive.get(), WriteImage(host, 0).c_str()), QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE);
  EXPECT_TRUE(host.Trace("scsi").empty());
}

}  // namespace
