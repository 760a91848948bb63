// ATA commands as they reach the simulated host: the ATA PASS-THROUGH(16)
// command block (SAT), the transfer, the time-out, and how the answer
// registers become a status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/status.h"
#include "transport/ata_passthrough.h"
#include "transport/raid_passthrough.h"
#include "transport_test_host.h"
#include "unit/base/temp_dir.h"

using transport_test::Hex;
using transport_test::HostJson;
using transport_test::MakeDrive;

namespace {

struct CdbCase {
  const char* strName;
  const char* strDevice;
  ATA_DATA_TRANSFER eDirection;
  uint8_t aCurrent[7];   // features, count, LBA low, mid, high, device, command
  bool bPrevious;
  uint8_t aPrevious[5];  // features, count, LBA low, mid, high (15:8)
  std::vector<uint8_t> expected;
  const char* strTraceDirection;
};

// Byte 1 = MULTIPLE_COUNT 7:5 | PROTOCOL 4:1 | EXTEND 0; byte 2 = OFF_LINE 7:6 |
// CK_COND 5 | T_DIR 3 | BYTE_BLOCK 2 | T_LENGTH 1:0 (SAT-4, ATA PASS-THROUGH(16)).
const CdbCase kCdbCases[] = {
    {"identify_28bit_in_direct_no_ck_cond", transport_test::kSataDirect, ATA_DATA_IN,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC}, false, {},
     // 85h; PIO data-in (4) + EXTEND = 09h; T_DIR|BYTE_BLOCK|T_LENGTH=10b = 0Eh; count 1; ECh
     {0x85, 0x09, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}, "in"},
    {"identify_28bit_in_naa_ck_cond", transport_test::kSataNaa, ATA_DATA_IN,
     {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC}, false, {},
     // as above plus CK_COND (20h) in byte 2
     {0x85, 0x09, 0x2E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x00}, "in"},
    {"read_log_ext_48bit_in_direct_no_ck_cond", transport_test::kSataDirect, ATA_DATA_IN,
     {0x0A, 0x01, 0x30, 0x02, 0x0C, 0xA0, 0x2F}, true, {0x1A, 0x1B, 0x1C, 0x1D, 0x1E},
     // 15:8 bytes at 3, 5, 7, 9, 11 and 7:0 bytes at 4, 6, 8, 10, 12
     {0x85, 0x09, 0x0E, 0x1A, 0x0A, 0x1B, 0x01, 0x1C, 0x30, 0x1D, 0x02, 0x1E, 0x0C, 0xA0, 0x2F, 0x00}, "in"},
    {"write_log_ext_48bit_out_ck_cond", transport_test::kSataDirect, ATA_DATA_OUT,
     {0x00, 0x01, 0xE0, 0x00, 0x00, 0xA0, 0x3F}, true, {0x00, 0x00, 0x01, 0x00, 0x00},
     // PIO data-out (5) + EXTEND = 0Bh; CK_COND|BYTE_BLOCK|T_LENGTH=10b = 26h
     {0x85, 0x0B, 0x26, 0x00, 0x00, 0x00, 0x01, 0x01, 0xE0, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x3F, 0x00}, "out"},
    {"smart_enable_no_data_direct_no_ck_cond", transport_test::kSataDirect, ATA_NO_DATA,
     {0xD8, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0}, false, {},
     // non-data (3) + EXTEND = 07h; byte 2 = 0
     {0x85, 0x07, 0x00, 0x00, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}, "none"},
    {"smart_enable_no_data_naa_ck_cond", transport_test::kSataNaa, ATA_NO_DATA,
     {0xD8, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0xB0}, false, {},
     {0x85, 0x07, 0x20, 0x00, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0x00, 0xB0, 0x00}, "none"},
    {"flush_cache_ext_no_data_direct_ck_cond", transport_test::kSataDirect, ATA_NO_DATA,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xEA}, false, {},
     {0x85, 0x07, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xEA, 0x00}, "none"},
};

class AtaCdb : public ::testing::TestWithParam<CdbCase> {};

TEST_P(AtaCdb, CommandBlockAsSent) {
  const CdbCase& c = GetParam();
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(SATA, c.strDevice, 0);
  ATA_TASKFILE tf;
  memcpy(&tf, c.aCurrent, 7);
  tf.input.ucReserved = 0;
  ATA_TASKFILE prev;
  memset(&prev, 0, sizeof prev);
  memcpy(&prev, c.aPrevious, 5);
  unsigned char buffer[512] = {};
  int nSize = sizeof buffer;
  const bool bData = c.eDirection != ATA_NO_DATA;
  SendATACommand(pDrive.get(), nullptr, c.eDirection, &tf, c.bPrevious ? &prev : nullptr,
                 bData ? buffer : nullptr, bData ? &nSize : nullptr, 10);

  auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].strBytes, Hex(c.expected));
  EXPECT_EQ(trace[0].strDirection, c.strTraceDirection);
  EXPECT_EQ(trace[0].ullLength, bData ? 512u : 0u);
  EXPECT_EQ(trace[0].ullTimeout, 10000u);  // 10 s in ms
  EXPECT_EQ(nSize, 512);                   // the length is never written back
}

INSTANTIATE_TEST_SUITE_P(Table, AtaCdb, ::testing::ValuesIn(kCdbCases),
                         [](const ::testing::TestParamInfo<CdbCase>& info) { return info.param.strName; });

struct ErrorCase {
  uint8_t ucSub;  // features of the faulted FLUSH CACHE (E7h), one row each
  uint8_t ucError;
  uint8_t ucStatus;
  int nExpected;
};

// ATA error register: bit 6 UNC, bit 4 IDNF, bit 2 ABRT, bit 7 ICRC; status
// bit 0 ERR; 50h = DRDY | DSC.
const ErrorCase kErrorCases[] = {
    {1, 0x04, 0x51, QPX_STATUS_ATA_ERROR_CMD_ABORTED},
    {2, 0x04, 0x50, QPX_STATUS_SUCCESS},  // status exactly 50h: no error
    {3, 0x84, 0x51, QPX_STATUS_ATA_ERROR_CMD_ABORTED},  // abort before interface CRC
    {4, 0x40, 0x51, QPX_STATUS_ATA_ERROR_UNCORRECTABLE},
    {5, 0x50, 0x51, QPX_STATUS_ATA_ERROR_UNCORRECTABLE},  // uncorrectable before ID not found
    {6, 0x10, 0x51, QPX_STATUS_ATA_ERROR_ID_NOT_FOUND},
    {7, 0x80, 0x51, QPX_STATUS_ATA_ERROR_INTERFACE_CRC},
    {8, 0x00, 0x51, QPX_STATUS_ATA_ERROR},  // ERR with an empty error register
    {9, 0x02, 0x41, QPX_STATUS_ATA_ERROR},  // no known bit
    {10, 0x04, 0x58, QPX_STATUS_ATA_ERROR_CMD_ABORTED},  // error register set, status not exactly 50h
};

TEST(AtaStatus, ErrorRegisterMappingAndStatus50h) {
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    cJSON* faults = cJSON_CreateObject();
    cJSON* rows = cJSON_AddArrayToObject(faults, "fail");
    for (const ErrorCase& c : kErrorCases) {
      cJSON* row = cJSON_CreateObject();
      cJSON_AddNumberToObject(row, "ata_opcode", 0xE7);
      cJSON_AddNumberToObject(row, "sub", c.ucSub);
      cJSON_AddNumberToObject(row, "error", c.ucError);
      cJSON_AddNumberToObject(row, "status", c.ucStatus);
      cJSON_AddItemToArray(rows, row);
    }
    cJSON_AddItemToObject(cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0), "faults", faults);
  });
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  for (const ErrorCase& c : kErrorCases) {
    ATA_TASKFILE tf;
    memset(&tf, 0, sizeof tf);
    tf.input.ucFeatures = c.ucSub;
    tf.input.ucCommand = 0xE7;
    EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, 10), c.nExpected)
        << "error " << std::hex << int(c.ucError) << " status " << int(c.ucStatus);
    EXPECT_EQ(tf.output.ucError, c.ucError);
    EXPECT_EQ(tf.output.ucStatus, c.ucStatus);
  }
}

struct MalformedSenseCase {
  uint8_t ucSub;  // features of the faulted FLUSH CACHE (E7h), one row each
  const char* strSenseKey;
  uint8_t ucSenseValue;
  uint8_t ucError;
  uint8_t ucStatus;
  int nExpected;
  const char* strLogged;  // response code, additional length, descriptor code and length as logged
};

// Descriptor sense 72h must carry additional length 0Eh and one ATA Status
// Return descriptor: code 09h, length 0Ch (SAT-4).
const MalformedSenseCase kMalformedSenseCases[] = {
    {1, "sense_descriptor_length", 0x0A, 0x00, 0x50, QPX_STATUS_IO_ERROR, "0x72 0xE 0x9 0xA"},
    {2, "sense_additional_length", 0x0C, 0x00, 0x50, QPX_STATUS_IO_ERROR, "0x72 0xC 0x9 0xC"},
    {3, "sense_descriptor_code", 0x0A, 0x00, 0x50, QPX_STATUS_IO_ERROR, "0x72 0xE 0xA 0xC"},
    // a drive error in the same answer decides the status
    {4, "sense_descriptor_length", 0x0A, 0x04, 0x51, QPX_STATUS_ATA_ERROR_CMD_ABORTED, "0x72 0xE 0x9 0xA"},
    // status exactly 50h with an error register: success over the sense fault
    {5, "sense_descriptor_length", 0x0A, 0x04, 0x50, QPX_STATUS_SUCCESS, "0x72 0xE 0x9 0xA"},
};

// The log line holding strNeedle, empty when none does.
std::string LogLineWith(const std::string& strLog, const std::string& strNeedle) {
  const size_t nAt = strLog.find(strNeedle);
  if (nAt == std::string::npos) return "";
  const size_t nBegin = strLog.rfind('\n', nAt);
  const size_t nStart = nBegin == std::string::npos ? 0 : nBegin + 1;
  return strLog.substr(nStart, strLog.find('\n', nAt) - nStart);
}

TEST(AtaStatus, MalformedAtaReturnDescriptor) {
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    cJSON* faults = cJSON_CreateObject();
    cJSON* rows = cJSON_AddArrayToObject(faults, "fail");
    for (const MalformedSenseCase& c : kMalformedSenseCases) {
      cJSON* row = cJSON_CreateObject();
      cJSON_AddNumberToObject(row, "ata_opcode", 0xE7);
      cJSON_AddNumberToObject(row, "sub", c.ucSub);
      cJSON_AddNumberToObject(row, "error", c.ucError);
      cJSON_AddNumberToObject(row, "status", c.ucStatus);
      cJSON_AddNumberToObject(row, c.strSenseKey, c.ucSenseValue);
      cJSON_AddItemToArray(rows, row);
    }
    cJSON_AddItemToObject(cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0), "faults", faults);
  });
  const std::string strLogPath = host.MappedPath("/scratch/log/qpxcli.log");
  const std::string strPrefix = std::string("Error detected in SCSI sense data from ") +
                                transport_test::kSataDirect + " (SERIAL0): ";
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  snprintf(pDrive->strSerialNumber, sizeof pDrive->strSerialNumber, "SERIAL0");
  auto Send = [&](uint8_t ucSub) {
    ATA_TASKFILE tf;
    memset(&tf, 0, sizeof tf);
    tf.input.ucFeatures = ucSub;
    tf.input.ucCommand = 0xE7;
    return SendATACommand(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, 10);
  };
  for (const MalformedSenseCase& c : kMalformedSenseCases) {
    unlink(strLogPath.c_str());
    EXPECT_EQ(Send(c.ucSub), c.nExpected) << c.strSenseKey << " row " << int(c.ucSub);
    const std::string strLine = LogLineWith(ReadTextFile(strLogPath), strPrefix + c.strLogged);
    EXPECT_NE(strLine.find(":ERROR: "), std::string::npos) << "row " << int(c.ucSub) << ": " << strLine;
  }

  // A record marked as behind a RAID controller skips the sense check.
  pDrive->SataDriveInfo.eRAIDController = AVAGO;
  unlink(strLogPath.c_str());
  EXPECT_EQ(Send(1), QPX_STATUS_SUCCESS);
  EXPECT_EQ(ReadTextFile(strLogPath).find("Error detected in SCSI sense data"), std::string::npos);
}

TEST(AtaStatus, IdentifyDeviceReadsData) {
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  unsigned char idd[512];
  memset(idd, 0xAA, sizeof idd);
  // The host answers with SCSI status CHECK CONDITION but without the
  // check-condition bit: for a SATA drive the ATA registers decide.
  ASSERT_EQ(GetIdentifyDeviceDataClientDrive(pDrive.get(), idd), QPX_STATUS_SUCCESS);
  // IDENTIFY DEVICE words 27-46: model number, byte-swapped pairs ("TE" -> 'E','T')
  EXPECT_EQ(idd[54], 'E');
  EXPECT_EQ(idd[55], 'T');
  auto trace = host.Trace("ata");
  ASSERT_EQ(trace.size(), 1u);
  // features 00, count 01, LBA 00 00 00, device 00, command ECh
  EXPECT_EQ(trace[0].strTaskFile, "000100000000ec");
  EXPECT_EQ(trace[0].ullTimeout, 20000u);  // 20 s in ms
  EXPECT_EQ(trace[0].ullLength, 512u);
}

TEST(AtaStatus, StrictHostWithoutSenseGivesZeroRegisters) {
  // A host that follows SAT strictly returns no sense for a command sent
  // without Ck_Cond that ended well: the registers read back as zeros and
  // the empty sense is not taken for a malformed descriptor.
  simtest::SimHost host(HostJson(), [](cJSON* root) { cJSON_AddStringToObject(root, "sat_sense", "ck_cond"); });
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof tf);
  tf.input.ucSectorCount = 1;
  tf.input.ucCommand = 0xEC;
  unsigned char idd[512];
  int nSize = sizeof idd;
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_DATA_IN, &tf, nullptr, idd, &nSize, 20), QPX_STATUS_SUCCESS);
  const uint8_t zeros[8] = {};
  EXPECT_EQ(memcmp(&tf, zeros, sizeof tf), 0);
}

TEST(AtaStatus, RefusedIdentifyIsRefinedByItsErrorRegister) {
  simtest::SimHost host(HostJson(), [](cJSON* root) {
    cJSON* drive = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "drives"), 0);
    cJSON_AddItemToObject(drive, "faults",
                          cJSON_Parse(R"({"fail": [{"ata_opcode": 236, "error": 16, "status": 81}]})"));
  });
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  unsigned char idd[512];
  EXPECT_EQ(GetIdentifyDeviceDataClientDrive(pDrive.get(), idd), QPX_STATUS_ATA_ERROR_ID_NOT_FOUND);
}

TEST(AtaArguments, NonSataRecordsSendNothing) {
  simtest::SimHost host(HostJson());
  for (DRIVE_TYPE eType : {SAS, NVME}) {
    auto pDrive = MakeDrive(eType, eType == SAS ? transport_test::kSas : "vmhba1", 1);
    ATA_TASKFILE tf;
    memset(&tf, 0x5A, sizeof tf);
    tf.input.ucCommand = 0xEC;
    ATA_TASKFILE before = tf;
    unsigned char buffer[512];
    int nSize = sizeof buffer;
    EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_DATA_IN, &tf, nullptr, buffer, &nSize, 20),
              QPX_STATUS_SUCCESS);
    EXPECT_EQ(memcmp(&tf, &before, sizeof tf), 0);
  }
  EXPECT_TRUE(host.Trace().empty());
}

TEST(AtaArguments, BadCombinationsAreRefusedBeforeSending) {
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(SATA, transport_test::kSataDirect, 0);
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof tf);
  tf.input.ucCommand = 0xEC;
  unsigned char buffer[512];
  int nSize = sizeof buffer;
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_DATA_IN, &tf, nullptr, nullptr, &nSize, 20),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_DATA_IN, &tf, nullptr, buffer, nullptr, 20),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, buffer, &nSize, 20),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_DATA_IN, nullptr, nullptr, buffer, &nSize, 20),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, static_cast<ATA_DATA_TRANSFER>(3), &tf, nullptr, buffer,
                           &nSize, 20),
            QPX_STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(host.Trace().empty());
}

TEST(AtaArguments, RaidMembersGoToTheRaidLibraryPath) {
  simtest::SimHost host(HostJson());
  auto pDrive = MakeDrive(SATA, "mraid0:3", 0);
  pDrive->sAvagoRaidInfo.bIsMegaRAID = true;
  pDrive->SataDriveInfo.eRAIDController = AVAGO;
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof tf);
  tf.input.ucCommand = 0xE7;
  // This host has no RAID controller library: the command fails with 7 and
  // nothing reaches any drive.
  EXPECT_EQ(SendATACommand(pDrive.get(), nullptr, ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, 10),
            QPX_STATUS_IO_ERROR);
  EXPECT_TRUE(host.Trace().empty());
}

// The two sense layouts SAT uses to return the ATA registers.
TEST(AtaSense, FixedAndDescriptorFormatsDecode) {
  // Descriptor format 72h with the ATA Status Return descriptor (09h, 0Ch):
  // byte 11 error, 12/13 count 15:8/7:0, 14/15 LBA 31:24/7:0, 16/17 LBA
  // 39:32/15:8, 18/19 LBA 47:40/23:16, 20 device, 21 status.
  const uint8_t descriptor[32] = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 0x0E, 0x09, 0x0C, 0x01, 0x04,
                                  0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0xE0, 0x51};
  ATA_TASKFILE tf, prev;
  memset(&tf, 0, sizeof tf);
  memset(&prev, 0, sizeof prev);
  SENSE_DATA sense;
  memcpy(&sense, descriptor, sizeof sense);
  SenseInfoToTaskFile(&sense, &tf, &prev);
  const uint8_t expectTf[7] = {0x04, 0x22, 0x24, 0x26, 0x28, 0xE0, 0x51};
  EXPECT_EQ(memcmp(&tf, expectTf, 7), 0);
  EXPECT_EQ(prev.output.ucSectorCount, 0x21);
  EXPECT_EQ(prev.output.ucSectorNumber, 0x23);
  EXPECT_EQ(prev.output.ucCylinderLow, 0x25);
  EXPECT_EQ(prev.output.ucCylinderHigh, 0x27);

  // Fixed format 70h (SAT): byte 3 error, 4 status, 5 device, 6 count,
  // 9/10/11 LBA 7:0, 15:8, 23:16; the 15:8 record is left alone.
  const uint8_t fixed[32] = {0x70, 0, 0x01, 0x04, 0x51, 0x40, 0x02, 0, 0, 0x11, 0x12, 0x13};
  memset(&tf, 0, sizeof tf);
  memset(&prev, 0x77, sizeof prev);
  memcpy(&sense, fixed, sizeof sense);
  SenseInfoToTaskFile(&sense, &tf, &prev);
  const uint8_t expectFixed[7] = {0x04, 0x02, 0x11, 0x12, 0x13, 0x40, 0x51};
  EXPECT_EQ(memcmp(&tf, expectFixed, 7), 0);
  EXPECT_EQ(prev.output.ucSectorCount, 0x77);
}

}  // namespace
