// The SAS part of a debug-data package against a simulated W736DC: the
// drive-info.txt texts, the vendor dump names, which steps run for another
// model or after a failed log page, and the end of a long UDS dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <cjson/cJSON.h>

#include "debugdata/sas_debug_data.h"
#include "debugdata/sas_vendor_dumps.h"
#include "unit/base/temp_dir.h"
#include "unit/cmdset/cmdset_test_host.h"

namespace {

namespace fs = std::filesystem;

// The host of the command-set tests with the SAS entry changed.
std::string SasHost(const std::string& strFind, const std::string& strReplace) {
  // HostJson() returns a fresh copy, so a change made for one case does not reach the next.
  std::string json = cmdset_test::HostJson();
  // strFind has to occur in the JSON, because replace() at npos throws std::out_of_range. Only its
  // first occurrence is changed.
  json.replace(json.find(strFind), strFind.size(), strReplace);
  return json;
}

// Counts the recorded SCSI commands with this opcode by adding each comparison as 0 or 1. The
// trace covers the whole life of the host, so a host per case is needed for exact counts.
size_t CountOpcode(const simtest::SimHost& host, int nOpcode) {
  size_t n = 0;
  for (const sim::TRACE_RECORD& r : host.Trace("scsi")) n += r.nOpcode == nOpcode;
  return n;
}

TEST(SasDriveInfo, TextsOfTheRecord) {
  // Serial number and firmware revision are padded with blanks to 20 characters. The size follows
  // the IDEMA rule: (3,125,627,568 - 97,696,368) / 1,953,504 + 50 = 1600.
  const std::string kHead =
      "********************\nDrive Info\n********************\n"
      "Device Name          : /vmfs/devices/disks/naa.5000000000000c01\n"
      "Model No             : QUVERA  W736DC-1600\n"
      "Serial No            : SAS00001            \n"
      "FW-Rev               : C3A0                \n"
      "Total Size           : 1600.00GB\n";
  // Values without a text of their own are printed as numbers: status 101, TCG status 7 and SSC
  // type 3. A native max address of 0 reads "Not Supported", while 1 is already printed as an
  // address.
  struct Case {
    int nStatus, nTcg, nSsc;
    unsigned long long ullNativeMax;
    std::string strTail;
  } cases[] = {
      {0, 0, 0, 3125627568ull,
       "Drive Status         : Drive in good health\nNative Max LBA       : 3125627568\n"
       "TCG Status           : Not Supported\nTCG SSC type         : None\n"},
      {101, 3, 3, 0,
       "Drive Status         : Unknown drive status value 101!\nNative Max LBA       : Not Supported\n"
       "TCG Status           : Locked\nTCG SSC type         : Unknown value 3\n"},
      {301, 1, 2, 1,
       "Drive Status         : Drive is in write protect mode due to failed backup power\n"
       "Native Max LBA       : 1\nTCG Status           : Deactivated\nTCG SSC type         : Enterprise\n"},
      {100, 7, 1, 42,
       "Drive Status         : Drive in security locked state\nNative Max LBA       : 42\n"
       "TCG Status           : Unknown value 7\nTCG SSC type         : OPAL\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto pDrive = cmdset_test::Sas();
    snprintf(pDrive->strModelNumber, sizeof pDrive->strModelNumber, "QUVERA  W736DC-1600");
    snprintf(pDrive->strSerialNumber, sizeof pDrive->strSerialNumber, "SAS00001");
    snprintf(pDrive->strFirmwareRev, sizeof pDrive->strFirmwareRev, "C3A0");
    pDrive->ullTotalCapacity = 3125627568ull * 512;
    pDrive->SASDriveInfo.uiBlockSize = 512;
    // The casts let a case store numbers that have no text, which the enumerator names could not
    // express.
    pDrive->eDriveStatus = static_cast<DRIVE_STATUS>(c.nStatus);
    pDrive->eTCGStatus = static_cast<TCG_STATUS>(c.nTcg);
    pDrive->eTCGSSC = static_cast<TCG_SSC_TYPE>(c.nSsc);
    pDrive->SASDriveInfo.ullNativeMaxAddress = c.ullNativeMax;
    // An older, longer file is emptied first.
    WriteTextFile(dir.File("drive-info.txt"), std::string(2000, 'x'));
    ASSERT_EQ(DumpDriveInfoSASDrive(dir.Path().c_str(), pDrive.get()), QPX_STATUS_SUCCESS);
    // The whole file is compared, so an "x" left over from the 2000 written before would fail the
    // case.
    EXPECT_EQ(ReadTextFile(dir.File("drive-info.txt")), kHead + c.strTail) << c.nStatus;
  }
  auto pDrive = cmdset_test::Sas();
  // A folder that does not exist is reported as a lack of resources and not as an I/O error.
  EXPECT_EQ(DumpDriveInfoSASDrive("/nonexistent/folder", pDrive.get()), QPX_STATUS_INSUFFICIENT_RESOURCES);
}

TEST(SasDumpNames, SerialOfThePageOrOfTheRecordAndTheLocalTime) {
  // The time is handed in, so the expected names do not depend on the clock. tm_year counts from
  // 1900 and tm_mon from 0, and the name pads each part with zeros: 2024-03-02__09_05_03.
  struct tm tmBegin = {};
  tmBegin.tm_year = 2024 - 1900;
  tmBegin.tm_mon = 2;  // March
  tmBegin.tm_mday = 2;
  tmBegin.tm_hour = 9;
  tmBegin.tm_min = 5;
  tmBegin.tm_sec = 3;
  // The 22-character page serial is cut to 20, "AB/CD EF0123456789XY"; then the slash becomes an
  // underscore and the blank goes, which leaves 19 characters. The record's serial is cut in the
  // same way before "../REC " turns into "_REC", so the file name holds no path separator.
  struct Case {
    const char* strName;
    std::string strHost;
    const char* strRecordSerial;
    const char* strSm2, *strUds;
  } cases[] = {
      {"the page's serial", cmdset_test::HostJson(), "IGNORED",
       "SAS00001_SMART_2024-03-02__09_05_03.SM2", "SAS00001_UDS_2024-03-02__09_05_03.UDS"},
      {"a page serial of 20 characters with a slash and a blank",
       SasHost("\"SAS00001\"", "\"AB/CD EF0123456789XYZW\""), "IGNORED",
       "AB_CDEF0123456789XY_SMART_2024-03-02__09_05_03.SM2", "AB_CDEF0123456789XY_UDS_2024-03-02__09_05_03.UDS"},
      {"page refused: the first 20 characters of the record's serial",
       SasHost("\"wwn\": \"5000000000000c01\"",
               "\"wwn\": \"5000000000000c01\", \"faults\": {\"fail\": [{\"scsi_opcode\": \"0x12\", \"sense_key\": 5, "
               "\"asc\": \"0x24\"}]}"),
       "../REC 0123456789ABCDEFGH", "_REC0123456789ABC_SMART_2024-03-02__09_05_03.SM2",
       "_REC0123456789ABC_UDS_2024-03-02__09_05_03.UDS"},
  };
  for (const Case& c : cases) {
    simtest::SimHost host(c.strHost);
    auto pDrive = cmdset_test::Sas();
    // The record's serial differs from the page's in every case, so the expected name shows which
    // of the two was used.
    snprintf(pDrive->strSerialNumber, sizeof pDrive->strSerialNumber, "%s", c.strRecordSerial);
    EXPECT_EQ(SasDumpFileName(pDrive.get(), "SMART", "SM2", tmBegin), c.strSm2) << c.strName;
    EXPECT_EQ(SasDumpFileName(pDrive.get(), "UDS", "UDS", tmBegin), c.strUds) << c.strName;
  }
}

TEST(SasDebugData, StepsByModelAndAfterAFailedPage) {
  // bDriveInfo and bDumps say which steps are expected to leave files. The refused page makes the
  // call fail and stops both, while another model skips only the vendor dumps and still succeeds.
  struct Case {
    const char* strName;
    std::string strHost;
    DRIVE_MODEL eModel;
    QPX_STATUS eResult;
    bool bDriveInfo, bDumps;
  } cases[] = {
      {"W736DC", cmdset_test::HostJson(), W736DC, QPX_STATUS_SUCCESS, true, true},
      {"another model: no vendor dumps", cmdset_test::HostJson(), DASK2, QPX_STATUS_SUCCESS, true, false},
      {"temperature page refused", SasHost("\"wwn\": \"5000000000000c01\"",
                                           "\"wwn\": \"5000000000000c01\", \"faults\": {\"fail\": "
                                           "[{\"scsi_opcode\": \"0x4D\", \"sub\": \"0x6F\"}]}"),
       W736DC, QPX_STATUS_IO_ERROR, false, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own host, because the opcode counts below are exact and a fault must not
    // carry over.
    simtest::SimHost host(c.strHost);
    TempDir main, ctrl;
    auto pDrive = cmdset_test::Sas();
    pDrive->eModel = c.eModel;
    EXPECT_EQ(GetDebugDataSASDrive(pDrive.get(), main.Path().c_str(), ctrl.Path().c_str()), c.eResult) << c.strName;
    EXPECT_EQ(fs::exists(main.File("drive-info.txt")), c.bDriveInfo) << c.strName;
    // These three files are expected even when the log page is refused, so they have to be written
    // before that step and kept after the error.
    for (const char* f : {"inquiry_data.bin", "inquiry_vpd_data.bin", "read_capacity.bin"})
      EXPECT_TRUE(fs::exists(ctrl.File(f))) << c.strName << f;
    // Without vendor dumps neither of the two opcodes may be sent at all; it is not enough that
    // their files are missing.
    EXPECT_EQ(CountOpcode(host, 0xE6), c.bDumps ? 563u : 0u) << c.strName;
    EXPECT_EQ(CountOpcode(host, 0xF7), c.bDumps ? 4u : 0u) << c.strName;
    size_t nFiles = 0;
    for (const auto& e : fs::directory_iterator(ctrl.Path())) nFiles += e.is_regular_file();
    // The total catches files that no check above names: 3 + 5 + 2 = 10 for W736DC, 8 for another
    // model and 3 after the refused page.
    EXPECT_EQ(nFiles, 3u + (c.bDriveInfo ? 5u : 0u) + (c.bDumps ? 2u : 0u)) << c.strName;
  }
  auto pDrive = cmdset_test::Sas();
  // Both folders are required, and a null for either one is refused as an invalid parameter.
  EXPECT_EQ(GetDebugDataSASDrive(pDrive.get(), nullptr, "/tmp"), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(GetDebugDataSASDrive(pDrive.get(), "/tmp", nullptr), QPX_STATUS_INVALID_PARAMETER);
}

// A drive that never ends its UDS dump: the dump stops at the last offset
// the 24-bit field holds (FEh + 1FFFh x 800h = FFF8FEh) instead of wrapping
// round to the first chunk again.
TEST(SasUdsDump, StopsBeforeTheOffsetFieldWraps) {
  // 100000 chunks are far more than the 2000h (8192) the offset field can address, so the end has
  // to come from the collector and not from the drive. The trace is switched off; this test counts
  // no commands.
  simtest::SimHost host(SasHost("\"wwn\": \"5000000000000c01\"", "\"wwn\": \"5000000000000c01\", \"uds_chunks\": 100000"),
                        [](cJSON* pRoot) { cJSON_AddFalseToObject(pRoot, "trace"); });
  TempDir ctrl;
  auto pDrive = cmdset_test::Sas();
  ASSERT_EQ(GetUDSLogData(pDrive.get(), ctrl.Path().c_str()), QPX_STATUS_SUCCESS);
  // The dump's name contains the serial and the time, so the file is found by listing the folder.
  fs::directory_iterator it(ctrl.Path());
  // Stops the test here if the folder is empty, since the end iterator must not be dereferenced.
  ASSERT_NE(it, fs::directory_iterator());
  // Chunks 0 to 1FFFh of 4096 bytes make 33,554,432 bytes. One more would need offset FEh + 2000h
  // x 800h = 10000FEh, which no longer fits in 24 bits.
  EXPECT_EQ(fs::file_size(it->path()), 0x2000u * 4096u);
  // Here an unwritable folder is an I/O error, unlike in DumpDriveInfoSASDrive.
  EXPECT_EQ(GetUDSLogData(pDrive.get(), "/nonexistent/folder"), QPX_STATUS_IO_ERROR);
}

}  // namespace
