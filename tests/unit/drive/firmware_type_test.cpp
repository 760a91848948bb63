// Firmware type by drive type and model family: one row per rule, from the
// firmware revision (SAS, NVMe, the newer SATA models) or from identify word
// 133 of a simulated drive (the older SATA models); and the decoders of the
// firmware build identifier.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "drive/firmware_type.h"
#include "unit/drive/drive_text_fixture.h"
#include "unit/drive/sim_sata_fixture.h"
#include "unit/vu/vs_test_host.h"

using namespace drive_fixture;

namespace {

// The TCG state stands last and has a default, so a row may leave it out; the SAS rows with
// revision C3A0 spell it out because the result depends on it.
struct TypeCase {
  const char* strName;
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  const char* strModelNumber;
  const char* strFirmwareRev;
  const char* strExpected;  // the buffer starts as "XX": "XX" means left untouched
  TCG_STATUS eTCG = TCG_STATUS_DISABLED;
};

// GoogleTest finds this function through the parameter's namespace, so it must stay in the same
// namespace as TypeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* pOut) { *pOut << c.strName; }

class FirmwareTypeTest : public ::testing::TestWithParam<TypeCase> {};

// The rows work on a record in memory with no simulated host, so they cover the rules that read
// the revision or model number. The rules that read identify word 133 have a test of their own
// below. A row where no rule applies still expects success, with the text unchanged.
TEST_P(FirmwareTypeTest, FromRevision) {
  const TypeCase& c = GetParam();
  auto pDrive = NewDrive(c.eType, c.eModel, c.strModelNumber, c.strFirmwareRev);
  pDrive->eTCGStatus = c.eTCG;
  char strType[FIRMWARE_TYPE_SIZE] = "XX";
  ASSERT_EQ(GetFirmwareType(pDrive.get(), strType), QPX_STATUS_SUCCESS) << c.strName;
  EXPECT_STREQ(strType, c.strExpected) << c.strName;
}

// Many rows fix the order of the rules, not the position in the text: JXY3ZK holds both JX and
// Y3ZK and gives ZK on Y9, while VRJX01 gives JX on P1Z40 although VR comes first. Length counts
// too: JXW0101 gives JXI, and one more character makes it JX1. In step B the type found at
// characters 2-3 is looked up again by characters 0-1: 01BZ first gives BZ, then 01 turns it into
// VR, while 77BZ stays BZ. The model limits this: 9EAD gives VR on S6T50MAX but AD on S3R60.
const TypeCase kTypeCases[] = {
    // SAS: a revision beginning with "Q" carries the type, else the TCG state decides.
    {"SAS Q revision", SAS, W736DC, "", "Q5A1", "Q5"},
    {"SAS TCG disabled", SAS, W736DC, "", "C3A0", "QA", TCG_STATUS_DISABLED},
    {"SAS no TCG", SAS, W758DC, "", "C3A0", "Q0", TCG_STATUS_NOT_SUPPORTED},
    // NVMe family of P1X80, first match.
    {"P1X80 1X80", NVME, P1X80, "", "1X80A0", "VR"},
    {"P2Q60 2Q60", NVME, P2Q60, "", "2Q60B1", "VR"},
    {"Y9 Y3ZK before JX", NVME, Y9, "", "JXY3ZK", "ZK"},
    {"P1X80S JXS", NVME, P1X80S, "", "ABJXS1", "JXS"},
    {"P1Z40 JX before VR", NVME, P1Z40, "", "VRJX01", "JX"},
    {"P1Z40V VR", NVME, P1Z40V, "", "ABVR01", "VR"},
    {"Y8 ZK", NVME, Y8, "", "ABZK01", "ZK"},
    {"P1X80 characters 2-3", NVME, P1X80, "", "ABCD01", "CD"},
    // NVMe models of the QY code.
    {"P1U70IT QY", NVME, P1U70IT, "", "ABQY01", "QY"},
    {"P3H30 without QY", NVME, P3H30, "", "ABCD01", "XX"},
    // Other NVMe models.
    {"Y3W2 Y4ZK", NVME, Y3W2, "", "ABY4ZK", "ZK"},
    {"P4G10ECO Y4ZK", NVME, P4G10ECO, "", "ABY4ZK", "Y4"},
    {"P1X90 characters 2-3", NVME, P1X90, "", "EIAB01", "AB"},
    // SATA firmware path, step A.
    {"JXC", SATA, S6T50PRO, "", "JXC1A23", "JXA"},
    {"JXG", SATA, S6N30PRO, "", "JXG0101", "JXG"},
    {"JX, 7 characters, W", SATA, S6N30PRO, "", "JXW0101", "JXI"},
    {"JX, 8 characters, W", SATA, S6N30PRO, "", "JXW01012", "JX1"},
    {"S3W50 3W50", SATA, S3W50, "", "3W50AB1", "VR"},
    {"S6N30ECO D1DF", SATA, S6N30ECO, "", "D1DF012", "VR"},
    {"S6K20ECO D1DF", SATA, S6K20ECO, "", "D1DF012", "DF"},
    {"UZR, QH", SATA, S6K20PRO, "QVFD UZR", "QH", "QH"},
    {"QJ, 4 characters", SATA, S6K20PRO, "", "QJ01", "QJ"},
    {"QL, 4 characters", SATA, S6T50PRO, "", "QL12", "QL"},
    {"QK, 6 characters", SATA, S6K20PRO, "", "QK0123", "XX"},
    {"UZR model number only", SATA, S6K20PRO, "QVFD UZR", "AB12", "XX"},
    {"QC", SATA, S6N31, "", "QC", "QC"},
    {"QG, 4 characters", SATA, S6N31, "", "QG12", "QG"},
    {"QD, 4 characters", SATA, S3R60, "", "QD12", "QD"},
    {"ZR at 2, 7 characters", SATA, S3R60, "", "12ZR345", "ZR"},
    {"ZOR model number only", SATA, S6N32, "QVFD ZOR", "AB12", "XX"},
    {"VN at 2, 7 characters", SATA, S3R60, "", "12VN345", "VN"},
    {"S6N30PRO QY at 2", SATA, S6N30PRO, "", "12QY345", "QY"},
    {"S6K20ECO QY at 2", SATA, S6K20ECO, "", "12QY345", "12"},
    {"S6K20ECO D0", SATA, S6K20ECO, "", "D0AB12", "AB"},
    {"S6K20MAX other", SATA, S6K20MAX, "", "XYAB12", "XY"},
    {"S6N31 D2", SATA, S6N31, "", "D2AB", "AB"},
    {"S6N31 QY at 2", SATA, S6N31, "", "12QY", "QY"},
    {"S6N32 AL at 2", SATA, S6N32, "", "12AL", "AL"},
    {"S6N31 other", SATA, S6N31, "", "12CD", "12"},
    {"S3R80 characters 2-3", SATA, S3R80, "", "12CD", "CD"},
    {"other type takes the firmware path", static_cast<DRIVE_TYPE>(0), UNSUPPORTED_MODEL, "", "ABCD", "CD"},
    // Step B: family codes replaced by the revision's first two characters.
    {"S3W50 BZ 01", SATA, S3W50, "", "01BZ", "VR"},
    {"S3W50 BZ 9D", SATA, S3W50, "", "9DBZ", "JXC"},
    {"S3W50 HZ 6D", SATA, S3W50, "", "6DHZ", "JXT"},
    {"S3W50 BZ B8", SATA, S3W50, "", "B8BZ", "ZK"},
    {"S3W50 HZ 6F", SATA, S3W50, "", "6FHZ", "QA"},
    {"S3W50 BZ 16", SATA, S3W50, "", "16BZ", "QY"},
    {"S3W50 BZ kept", SATA, S3W50, "", "77BZ", "BZ"},
    {"S6T50MAX AD 9E", SATA, S6T50MAX, "", "9EAD", "VR"},
    {"S6T50MAX AD 66", SATA, S6T50MAX, "", "66AD", "YB"},
    {"S6T50PRO AD 3B", SATA, S6T50PRO, "", "3BAD", "KQ"},
    {"S6T50PRO AD 09", SATA, S6T50PRO, "", "09AD", "ZR"},
    {"S6T50BOOT AD 25", SATA, S6T50BOOT, "", "25AD", "QY"},
    {"S6T50BOOT AD 2B", SATA, S6T50BOOT, "", "2BAD", "RL"},
    {"S6T50MAX AD kept", SATA, S6T50MAX, "", "77AD", "AD"},
    {"S3R60 AD not replaced", SATA, S3R60, "", "9EAD", "AD"},
    {"RK590 whatever step A gave", SATA, RK590, "", "JXC1234", "WN"},
    {"RK594", SATA, RK594, "", "S1A0", "WN"},
    {"JV880 BM", SATA, JV880, "", "12BM", "WN"},
    {"JV880 other", SATA, JV880, "", "12BN", "BN"},
};

// GoogleTest numbers these tests by row position, so a row inserted in the middle shifts the
// numbers after it. The row's name in the failure message is the stable way to find it.
INSTANTIATE_TEST_SUITE_P(Rules, FirmwareTypeTest, ::testing::ValuesIn(kTypeCases));

// Each pointer is tried as null while the other argument is usable, so one check cannot hide the
// absence of the other.
TEST(FirmwareType, NullArguments) {
  auto pDrive = NewDrive(SAS, W736DC);
  char strType[FIRMWARE_TYPE_SIZE] = {};
  EXPECT_EQ(GetFirmwareType(nullptr, strType), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(GetFirmwareType(pDrive.get(), nullptr), QPX_STATUS_INVALID_PARAMETER);
}

// A full 16-character revision is read within the record's field.
TEST(FirmwareType, RevisionFillingItsField) {
  // The field is filled to its last byte with no end mark, so a reader that treats it as a C
  // string would run on into the next member. The text holds no Y4ZK, so this model takes
  // characters 2-3, and E and F are put there to show which ones were read.
  auto pDrive = NewDrive(NVME, P4G10ECO);
  memset(pDrive->strFirmwareRev, 'A', sizeof(pDrive->strFirmwareRev));
  pDrive->strFirmwareRev[2] = 'E';
  pDrive->strFirmwareRev[3] = 'F';
  char strType[FIRMWARE_TYPE_SIZE] = {};
  EXPECT_EQ(GetFirmwareType(pDrive.get(), strType), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strType, "EF");
}

// ---- Older SATA models: identify word 133 of a simulated drive -------------

TEST(FirmwareType, IdentifyWord133) {
  // The simulated drive's description takes the word in decimal: 12338 is 48 * 256 + 50, the
  // characters '0' and '2', and the high byte comes first in the result. For 65 the low byte is
  // the letter A, but a zero high byte decides alone and the answer is "00".
  struct {
    DRIVE_MODEL eModel;
    const char* strWord;  // word 133 as the drive holds it
    const char* strExpected;
  } cases[] = {
      {H820, "12338", "02"},                // 3032h: '0' in bits 15:8, '2' in bits 7:0
      {K260, "18251", "GK"},                // 474Bh
      {DASK1, "0", "00"},                   // zero
      {RK130, "65", "00"},                  // 0041h: a zero high byte means "00"
      {UNSUPPORTED_MODEL, "12340", "04"},   // 3034h
      {UNKNOWN_QUVERA_MODEL, "12342", "06"},  // 3036h
  };
  for (const auto& c : cases) {
    // The JSON is joined from pieces: the raw string opens the identify_words object, the word is
    // put in as a bare number, and the last brace closes that object.
    simtest::SimHost host(sim_sata::HostJson(std::string(R"(, "identify_words": {"133": )") + c.strWord + "}"));
    auto pDrive = sim_sata::Record(c.eModel);
    char strType[FIRMWARE_TYPE_SIZE] = {};
    ASSERT_EQ(GetFirmwareType(pDrive.get(), strType), QPX_STATUS_SUCCESS) << c.eModel;
    EXPECT_STREQ(strType, c.strExpected) << c.eModel;
    auto trace = host.Trace("ata");
    // One command in the trace means that the type takes a single read and that building the
    // record sent nothing. The assertion also guards the indexing below.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].strTaskFile, "000100000000ec");  // IDENTIFY DEVICE (ECh), count 1
    EXPECT_EQ(trace[0].strDirection, "in");
    EXPECT_EQ(trace[0].ullLength, 512u);
    EXPECT_EQ(trace[0].ullTimeout, 5000u);  // 5 s
  }
}

TEST(FirmwareType, FailedIdentifyIsReturned) {
  // Bit 2 of the error register (04h) is the ATA abort bit, and bit 0 of status 51h says that the
  // command failed. The identify's own status must reach the caller, with the text left empty.
  simtest::SimHost host(
      sim_sata::HostJson(R"(, "faults": {"fail": [{"ata_opcode": "0xEC", "error": "0x04", "status": "0x51"}]})"));
  auto pDrive = sim_sata::Record(H840);
  char strType[FIRMWARE_TYPE_SIZE] = {};
  EXPECT_EQ(GetFirmwareType(pDrive.get(), strType), QPX_STATUS_ATA_ERROR_CMD_ABORTED);
  EXPECT_STREQ(strType, "");
}

// This is the counterpart of the word 133 test: for a newer model the record's revision is enough,
// so the trace must stay empty even though a drive is there to answer.
TEST(FirmwareType, NewerSataModelsSendNothing) {
  simtest::SimHost host(sim_sata::HostJson());
  auto pDrive = sim_sata::Record(S6N30PRO);
  char strType[FIRMWARE_TYPE_SIZE] = {};
  EXPECT_EQ(GetFirmwareType(pDrive.get(), strType), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strType, "S1");  // characters 0-1 of "S1A0"
  EXPECT_TRUE(host.Trace("ata").empty());
}

// ---- Firmware build identifier ---------------------------------------------

TEST(FirmwareBuildId, FromVersionBlock) {
  // The rows differ in where a model family looks. Enterprise reads 16 bytes at 48 and takes
  // neither the block's start nor byte 49 when byte 48 is zero. M.2 consumer models prefer the
  // first 8 bytes and turn to 48 when byte 0 is zero. The others go through the block text by
  // text, so "$Rev: ff0 $" at 100 is found behind "version" at 0, but the mark must begin its
  // text: "build $Rev: 12 $" gives nothing.
  struct {
    const char* strName;
    DRIVE_MODEL eModel;
    std::vector<std::pair<size_t, std::string>> texts;  // texts placed in a zeroed block
    const char* strExpected;                             // the text starts as "NA"
  } cases[] = {
      {"enterprise: 16 bytes at 48", S6N30PRO, {{48, "0123456789abcdefXYZ"}}, "0123456789abcdef"},
      {"enterprise: zero at 48", S6N30PRO, {{0, "12345678"}, {49, "x"}}, "NA"},
      {"M.2 consumer: first 8 bytes", RK590, {{0, "a1b2c3d4e5"}, {48, "0123456789abcdef"}}, "a1b2c3d4"},
      {"M.2 consumer: 48 when byte 0 is zero", RK592, {{48, "0123456789abcdef"}}, "0123456789abcdef"},
      {"M.2 consumer: neither", RK594, {}, "NA"},
      {"consumer: $Rev in the first text", RK280, {{0, "$Rev: 1a2b $"}}, "1a2b"},
      {"consumer: $Rev in a later text", JV620, {{0, "version"}, {100, "$Rev: ff0 $"}}, "ff0"},
      {"older: $Rev not at the text's start", H820, {{0, "build $Rev: 12 $"}}, "NA"},
      {"older: no $Rev", K260, {{0, "version 7"}}, "NA"},
      {"older: $Rev without a number", H840, {{10, "$Rev: $"}}, "NA"},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> block(1024, 0);
    // The texts are copied without an end mark; the zeros already in the block end them.
    for (const auto& text : c.texts) memcpy(&block[text.first], text.second.data(), text.second.size());
    auto pDrive = NewDrive(SATA, c.eModel);
    // The decoder's result is read from this text alone. "NA" is put in beforehand, and a block
    // without an identifier must leave it standing.
    char strText[FIRMWARE_BUILD_ID_SIZE] = "NA";
    GetFirmwareBuildIdFromBlock(pDrive.get(), block.data(), block.size(), strText);
    EXPECT_STREQ(strText, c.strExpected) << c.strName;
  }
}

// A "$Rev" text that runs to the block's end without a zero byte.
TEST(FirmwareBuildId, RevisionAtBlockEnd) {
  // The zero at 500 ends the run of x, so a new text starts at 501. Its 11 characters fill bytes
  // 501 to 511, the last of the 512, so the scan has to stop by the block's size because no zero
  // byte follows.
  std::vector<unsigned char> block(512, 'x');
  block[500] = 0;
  memcpy(&block[501], "$Rev: abcde", 11);
  auto pDrive = NewDrive(SATA, H820);
  char strText[FIRMWARE_BUILD_ID_SIZE] = "NA";
  GetFirmwareBuildIdFromBlock(pDrive.get(), block.data(), block.size(), strText);
  EXPECT_STREQ(strText, "abcde");
}

// Two outcomes are told apart by the starting text "keep". A document that parses but lacks
// VersionInfo or FWCID is a success and writes "NA"; one that does not parse, the empty text
// included, returns an error and leaves the caller's text alone.
TEST(FirmwareBuildId, FromVersionJSON) {
  struct {
    const char* strJson;
    QPX_STATUS eStatus;
    const char* strExpected;
  } cases[] = {
      {R"({"VersionInfo": {"FWCID": "9f8e7d6c", "FW": "1.0"}})", QPX_STATUS_SUCCESS, "9f8e7d6c"},
      {R"({"VersionInfo": {"FW": "1.0"}})", QPX_STATUS_SUCCESS, "NA"},
      {R"({"Other": {"FWCID": "1"}})", QPX_STATUS_SUCCESS, "NA"},
      {R"({"VersionInfo": )", QPX_STATUS_INVALID_PARAMETER, "keep"},
      {"", QPX_STATUS_INVALID_PARAMETER, "keep"},
  };
  for (const auto& c : cases) {
    char strText[FIRMWARE_BUILD_ID_SIZE] = "keep";
    EXPECT_EQ(GetFirmwareBuildIdFromVersionJSON(c.strJson, strText), c.eStatus) << c.strJson;
    EXPECT_STREQ(strText, c.strExpected) << c.strJson;
  }
  // An identifier longer than the text's room is cut to fit.
  std::string strJson = R"({"VersionInfo": {"FWCID": ")" + std::string(100, 'c') + R"("}})";
  char strText[FIRMWARE_BUILD_ID_SIZE] = {};
  EXPECT_EQ(GetFirmwareBuildIdFromVersionJSON(strJson.c_str(), strText), QPX_STATUS_SUCCESS);
  // One byte of the buffer is kept for the end mark, so the 100-character identifier is cut to the
  // buffer size less one.
  EXPECT_EQ(std::string(strText), std::string(FIRMWARE_BUILD_ID_SIZE - 1, 'c'));
}

// These drives answer "NA" with success although no simulated host is set up, so the answer cannot
// depend on a reply from a drive. A null record is refused before that.
TEST(FirmwareBuildId, ModelsWithoutARead) {
  char strText[FIRMWARE_BUILD_ID_SIZE] = {};
  EXPECT_EQ(GetFirmwareSHAvalue(nullptr, strText), QPX_STATUS_INVALID_PARAMETER);
  const std::pair<DRIVE_TYPE, DRIVE_MODEL> drives[] = {
      {NVME, P8M60MAX}, {NVME, P4J30PRO}, {NVME, P8S90ECO}, {SAS, W736DC}};
  for (const auto& drive : drives) {
    auto pDrive = NewDrive(drive.first, drive.second);
    // The buffer is shared by the passes, so it is emptied first; otherwise the "NA" of the
    // previous drive would satisfy the check.
    strText[0] = '\0';
    EXPECT_EQ(GetFirmwareSHAvalue(pDrive.get(), strText), QPX_STATUS_SUCCESS) << pDrive->eModel;
    EXPECT_STREQ(strText, "NA") << pDrive->eModel;
  }
}

// A read that fails is returned, and the text stays "NA".
TEST(FirmwareBuildId, FailedReads) {
  // No simulated host is set up here, so the reads have nothing to answer them. Just the fact of
  // failure is checked, not which status comes back. The text starts empty, so the "NA" must have
  // been written by the call in spite of the failure.
  const std::pair<DRIVE_TYPE, DRIVE_MODEL> drives[] = {
      {SATA, S6N30PRO}, {SATA, RK280}, {SATA, RK590}, {SATA, H820}, {NVME, P4G10ECO}, {NVME, Y3}};
  for (const auto& drive : drives) {
    auto pDrive = NewDrive(drive.first, drive.second);
    char strText[FIRMWARE_BUILD_ID_SIZE] = {};
    EXPECT_NE(GetFirmwareSHAvalue(pDrive.get(), strText), QPX_STATUS_SUCCESS) << pDrive->eModel;
    EXPECT_STREQ(strText, "NA") << pDrive->eModel;
  }
}

// NVMe drives read the version document through the vendor-specific
// protocol of the simulated drive.
TEST(FirmwareBuildId, NvmeVersionDocument) {
  // In the "not JSON" row the document arrives but does not parse. The decoder by itself would
  // leave the text untouched, as FromVersionJSON shows, yet "NA" is expected here, so
  // GetFirmwareSHAvalue has to set it itself. The segmented row gives the same kind of document in
  // 7-byte pieces, which must be joined before parsing because a single piece is not valid JSON.
  // When the drive refuses, its failure is returned and not reported as an absent identifier.
  struct Case {
    const char* strName;
    const char* strVendorSpecific;
    QPX_STATUS eStatus;
    const char* strExpected;
  } cases[] = {
      {"FWCID found", R"({"fwcid": "a1b2c3d4"})", QPX_STATUS_SUCCESS, "a1b2c3d4"},
      {"FWCID absent", "{}", QPX_STATUS_SUCCESS, "NA"},
      {"not JSON", R"({"version_text": "FW 1.0"})", QPX_STATUS_INVALID_PARAMETER, "NA"},
      // Segments of 7 bytes put together and parsed as text.
      {"segmented document", R"({"fwcid": "5e6f", "script": {"segment_size": 7}})", QPX_STATUS_SUCCESS, "5e6f"},
      {"drive refuses", R"({"script": {"status": 4}})", static_cast<QPX_STATUS>(169), "NA"},
  };
  for (const Case& c : cases) {
    // Each row gets its own host, because the vendor-specific behaviour is part of the host's
    // description.
    simtest::SimHost host(vu_test::VsHostJson(vu_test::kDeviceTirnel, c.strVendorSpecific));
    auto pDrive = vu_test::Nvme(P4L60PRO, 4);
    char strText[FIRMWARE_BUILD_ID_SIZE] = {};
    EXPECT_EQ(GetFirmwareSHAvalue(pDrive.get(), strText), c.eStatus) << c.strName;
    EXPECT_STREQ(strText, c.strExpected) << c.strName;
  }
}

}  // namespace
