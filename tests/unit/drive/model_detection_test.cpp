// Model detection: SATA models from identify data (a row per rule), the
// SMART-data variants, the identity fields taken from identify data, and
// NVMe models and device identifiers from the part number.
#include <gtest/gtest.h>

#include <string>

#include "config/qpx_config.h"
#include "drive/model_detection_nvme.h"
#include "drive/model_detection_sata_sas.h"
#include "unit/drive/drive_text_fixture.h"

using namespace drive_fixture;
namespace cfg = qpxconfig;

namespace {

// ---- SATA: GetDriveModel -------------------------------------------------------

struct SataModelCase {
  // Printed when a check fails. The generated test names carry only a row number, so this text is
  // what tells a maintainer which rule broke.
  const char* strName;
  // Goes into the identify data exactly as written. Leading text, blanks and a missing trailing
  // blank all matter, because the rows probe where a marker or part number sits in the model
  // number.
  std::string strModelNumber;
  std::string strPartNumber;
  std::string strFirmware;
  // The numeric value of the DRIVE_MODEL, not its enumerator. Renumbering the enumeration
  // therefore fails these rows even when detection itself still behaves the same.
  int nExpected;
};

class SataModelTest : public ::testing::TestWithParam<SataModelCase> {};

// Puts the row's three texts into one block of identify words and asks for the model once. Nothing
// is sent to a drive, so the result depends on those words alone.
TEST_P(SataModelTest, DecidesModel) {
  const SataModelCase& c = GetParam();
  Identify idd;
  idd.SetModel(c.strModelNumber);
  idd.SetPartNumber(c.strPartNumber);
  idd.SetFirmware(c.strFirmware);
  EXPECT_EQ(static_cast<int>(GetDriveModel(idd.Words())), c.nExpected) << c.strName;
}

// The rows also pin which source wins. With the H870 code in the model number and the H930 code in
// the part-number words, the result is 1012, the value of H930, not 1011. Firmware is applied
// last: H820IT gives 1007, firmware "QL12" turns that into 1008, while H820 with the same firmware
// stays 1005. The S3R80 and S3R60 rows share one product code and differ only in the last
// character of the model number, C or X.
const SataModelCase kSataModelCases[] = {
    // Product code from the part-number words, or from a part number inside the model number.
    {"code in part number", "SATA SSD", PartNumber(cfg::kSataProductCodeH820), "", 1005},
    {"old marker in part number", "SATA SSD", PartNumber(cfg::kSataProductCodeG580, "XX", "960", "GUFD"), "", 1004},
    {"code in model number", "Drive " + PartNumber(cfg::kSataProductCodeS6N31) + "-1", "", "", 1028},
    {"old marker in model number", PartNumber(cfg::kSataProductCodeJV880, "XX", "960", "GUFD"), "", "", 1032},
    {"part number wins over model", PartNumber(cfg::kSataProductCodeH870), PartNumber(cfg::kSataProductCodeH930), "", 1012},
    // A code that no row holds is still the maker's, markers notwithstanding.
    {"unknown code", "Quvera H820IT", PartNumber("@@"), "", 1},
    // The model number is not trimmed: a part number near its end takes the
    // padding blanks as its code, which names no model.
    {"part number at the end", "Quvera H870 QVFDAXX96", "", "", 1},
    {"S3R80 model number", "QVFDZUV402KRN-3GT8WELPC", PartNumber(cfg::kSataProductCodeS3R60), "", 1019},
    {"S3R60 otherwise", "QVFDZUV402KRN-3GT8WELPX", PartNumber(cfg::kSataProductCodeS3R60), "", 1018},
    {"JV240 code, H840 brand text", "Bellwin_WK128JV240SSD1 X", PartNumber(cfg::kSataProductCodeJV240), "", 1009},
    {"JV240 code", "Bellwin_WK256JV240SSD1", PartNumber(cfg::kSataProductCodeJV240), "", 1013},
    // Marker chain.
    {"Quvera H820IT", "Quvera H820IT 480GB", "", "", 1007},
    {"Quvera H820DC", "Quvera H820DC 480GB", "", "", 1006},
    {"Quvera K370", "Quvera K370 240GB", "", "", 1005},
    {"Quvera H870", "Quvera H870", "", "", 1011},
    {"Quvera H840", "Quvera H840", "", "", 1009},
    {"Quvera H930", "Quvera H930", "", "", 1012},
    {"Quvera, later markers", "Quvera JV310", "", "", 1014},
    {"H840 brand text", "Bellwin_WK128JV240SSD1", "", "", 1009},
    {"JV240", "WK128JV240SSD1", "", "", 1013},
    {"RK130", "WK1000RK130SSD1", "", "", 1016},
    {"RK280", "WK960RK280SSD1", "", "", 1017},
    {"RK350", "WK480RK350SSD1", "", "", 1023},
    {"JV470", "Bellwin JV470", "", "", 1015},
    {"JV620", "WK256JV620SSD4", "", "", 1027},
    {"DASK1", "WK2000R4SSD", "", "", 1043},
    {"RK590 size", "WK2000RK590SSD1", "", "", 1033},
    {"RK590 bare", "XYZRK590", "", "", 1033},
    {"G620", "G620 SSD", "", "", 1001},
    {"K8-WK", "K8-WK0001", "", "", 1000},
    {"Quvera only", "Quvera SSD", "", "", 1},
    {"FDZUK", "ACME FDZUK", "", "", 1},
    {"another maker", "ACME Disk 1TB", "", "", 0},
    {"blank", "", "", "", 0},
    // Firmware refinement.
    {"RK590 firmware", "ACME Disk 1TB", "", " K9WN052", 1033},
    {"RK590 firmware after JV240", "Bellwin_WK128JV240SSD1", "", "K9WN052", 1033},
    {"H820IT on QL firmware", "Quvera H820IT", "", "QL12", 1008},
    {"H820IT code on QL firmware", "SSD", PartNumber(cfg::kSataProductCodeH820IT), "QL12", 1008},
    {"H820IT on other firmware", "Quvera H820IT", "", "QA12", 1007},
    {"QL only refines H820IT", "Quvera H820", "", "QL12", 1005},
};

// Makes one test out of each row, numbered by its position in the table. A row inserted in the
// middle shifts the numbers of the later ones, which matters to anybody who filters tests by name.
INSTANTIATE_TEST_SUITE_P(Rules, SataModelTest, ::testing::ValuesIn(kSataModelCases));

TEST(SataModel, NullDataIsNotTheMakers) { EXPECT_EQ(GetDriveModel(nullptr), UNSUPPORTED_MODEL); }

// ---- SATA: variants in the SMART data -------------------------------------------

TEST(SmartVariant, GenerationSelectsVariant) {
  // Each row gives the model known so far, the offset where the generation text is planted and the
  // model expected afterwards. A generation without a variant keeps the family's base model: R54
  // leaves RK590 at 1033 and T61 leaves JV620 at 1027, although T61 does select 1040 for RK590.
  struct {
    DRIVE_MODEL eModel;
    size_t nOffset;
    const char* strGeneration;
    int nExpected;
  } cases[] = {
      {JV620, 406, "T41", 1038}, {JV620, 406, "T85", 1042}, {JV620, 406, "T61", 1027},
      {JV620, 435, "T41", 1027},  // JV620 reads offset 406 only
      {RK590, 435, "T41", 1034}, {RK590, 435, "R53", 1039}, {RK590, 435, "T61", 1040},
      {RK590, 435, "T85", 1041}, {RK590, 435, "R54", 1033},
      {H820, 406, "T41", 1005},  // other models are left alone
  };
  for (const auto& c : cases) {
    // A new zeroed buffer for each row, so no text from the row before remains. The JV620 row with
    // T41 at offset 435 depends on this: offset 406 has to hold zeros for the result to stay 1027.
    unsigned char aSmart[512] = {};
    // Copies the three characters without their terminating zero, which leaves the fourth byte
    // free to be set to something else.
    memcpy(aSmart + c.nOffset, c.strGeneration, 3);
    aSmart[c.nOffset + 3] = 'X';  // compared as three bytes, not as a string
    EXPECT_EQ(static_cast<int>(GetModelFromSmartData(c.eModel, aSmart)), c.nExpected)
        << c.eModel << " " << c.strGeneration << " at " << c.nOffset;
  }
}

// The test creates no simulated host and sets no device path. Success with an unchanged model
// shows that a model outside the refined families is accepted without any SMART data to look at.
TEST(SmartVariant, OtherModelsSendNothing) {
  auto pDrive = NewDrive(SATA, H820);
  EXPECT_EQ(GetActualSMIDriveModel(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eModel, H820);
}

// ---- SATA: identity from identify data ------------------------------------------

class IdentifyIdentityTest : public ::testing::Test {
 protected:
  // Builds the identify words that the tests below share. A test may change single words
  // afterwards, but has to call CopyTo before GetDriveInfoFromIdentify, since the setters change
  // idd and not the record.
  void SetUp() override {
    pDrive = NewDrive(SATA);
    // 1,000,215,216 sectors in words 100-103, low word first.
    idd.SetWord(100, 0x12B0);  // 1,000,215,216 sectors = 3B9E12B0h
    // The high half of the sector count: 3B9Eh * 65,536 + 12B0h = 1,000,210,432 + 4,784 =
    // 1,000,215,216.
    idd.SetWord(101, 0x3B9E);
    // Blanks at both ends, one in the middle and a tab, so that trimming only the ends would not
    // give the expected serial number.
    idd.SetSerial("  AB 12\tCD  ");
    idd.SetFirmware(" FW01  ");
    // The blank after \x01 also ends the hexadecimal escape. A hex digit written directly there
    // would be read as part of the same character.
    idd.SetModel("  Quvera  H820\x01 SSD ");
    idd.SetWord(85, 0x0001);   // SMART enabled
    // Word 77 holds the negotiated speed as a number in bits 1 to 3, so 0006h gives 3. Word 76
    // below is a set of flags, one bit for each generation. The two results differ on purpose of
    // the checks: reading one word for both fields would fail.
    idd.SetWord(77, 0x0006);   // negotiated: bits 1 and 2 -> Gen3
    idd.SetWord(76, 0x0004);   // supported up to Gen2
  }
  std::unique_ptr<DRIVE_INFO> pDrive;
  Identify idd;
};

// Covers the plain path: no long sectors, no trusted computing and no sanitize bit are set, so
// each of those fields has to come out at its default.
TEST_F(IdentifyIdentityTest, FillsIdentity) {
  idd.CopyTo(pDrive.get());
  ASSERT_EQ(GetDriveInfoFromIdentify(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->SataDriveInfo.uiLogicalSectorSize, 512u);
  // 1,000,215,216 sectors * 512 bytes. The capacity is in bytes and needs 64 bits.
  EXPECT_EQ(+pDrive->ullTotalCapacity, 512110190592ull);
  EXPECT_STREQ(pDrive->strSerialNumber, "AB12CD");           // every blank dropped
  EXPECT_STREQ(pDrive->strFirmwareRev, "FW01");
  EXPECT_STREQ(pDrive->strModelNumber, "Quvera  H820 SSD");  // ends trimmed, control byte dropped
  EXPECT_TRUE(pDrive->SataDriveInfo.bSMARTEnabled);
  EXPECT_EQ(+pDrive->SataDriveInfo.sSataCurrentLinkSpeed, SATA_GEN3);
  EXPECT_EQ(+pDrive->SataDriveInfo.sSataMaxLinkSpeed, SATA_GEN2);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_NOT_SUPPORTED);
  EXPECT_FALSE(pDrive->SataDriveInfo.bSanitizeSupport);
}

// Capacity has to follow the sector size the drive reports. The same sector count as in the test
// above now gives eight times the bytes, 4,096,881,524,736.
TEST_F(IdentifyIdentityTest, LongLogicalSectors) {
  idd.SetWord(106, 0x5000);  // bit 14 valid, bit 12: sector longer than 256 words
  idd.SetWord(117, 2048);    // 2,048 words = 4,096 bytes
  // Words 117 and 118 form one 32-bit count of 16-bit words, low half first, so a zero here keeps
  // the size at 2,048 words.
  idd.SetWord(118, 0);
  idd.CopyTo(pDrive.get());
  ASSERT_EQ(GetDriveInfoFromIdentify(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->SataDriveInfo.uiLogicalSectorSize, 4096u);
  EXPECT_EQ(+pDrive->ullTotalCapacity, 1000215216ull * 4096);
}

// Two states are checked on one record. The second pass keeps word 48 and only adds the security
// feature set, so it also shows that a repeated call replaces the earlier TCG status.
TEST_F(IdentifyIdentityTest, TcgState) {
  idd.SetWord(48, 0x0001);  // trusted computing supported, security feature set not
  idd.CopyTo(pDrive.get());
  ASSERT_EQ(GetDriveInfoFromIdentify(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_ACTIVATED);

  idd.SetWord(82, 0x0002);  // and the security feature set
  // The record still holds the words of the first pass until they are copied again. Without this
  // call the second check would see ACTIVATED once more.
  idd.CopyTo(pDrive.get());
  ASSERT_EQ(GetDriveInfoFromIdentify(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_EQ(+pDrive->eTCGStatus, TCG_STATUS_DISABLED);
}

// Word 59 alone announces sanitize support, which would call for a SANITIZE STATUS command. The
// lock bit has to prevent that, and the call still succeeds with support reported as false.
TEST_F(IdentifyIdentityTest, SecurityLockedDriveIsNotProbed) {
  idd.SetWord(59, 0x1000);   // sanitize supported
  idd.SetWord(128, 0x0004);  // security locked
  idd.CopyTo(pDrive.get());
  EXPECT_EQ(GetDriveInfoFromIdentify(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_FALSE(pDrive->SataDriveInfo.bSanitizeSupport);
}

// Success does not mean that the identity was filled in. For this controller the call returns
// early in effect: the model number stays empty and the capacity 0, although the identify words
// hold both.
TEST_F(IdentifyIdentityTest, DriveBehindJxRaidIsUntouched) {
  pDrive->SataDriveInfo.eRAIDController = JX_RAID;
  idd.CopyTo(pDrive.get());
  EXPECT_EQ(GetDriveInfoFromIdentify(pDrive.get()), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(pDrive->strModelNumber, "");
  EXPECT_EQ(+pDrive->ullTotalCapacity, 0ull);
}

// The digits are taken by position: in "S12.34X" the pair after the first letter is the major
// version and the pair after the dot the minor one. "S12.3" has only one minor digit and is
// refused.
TEST(FirmwareMajorMinor, ReadsDigitsAndRefusesShortRevisions) {
  int nMajor = -1, nMinor = -1;
  EXPECT_EQ(GetFirmwareMajorMinorVersion("S12.34X", &nMajor, &nMinor), QPX_STATUS_SUCCESS);
  EXPECT_EQ(nMajor, 12);
  EXPECT_EQ(nMinor, 34);
  // Back to -1, a value no revision yields, so that the check after the refused call can tell an
  // untouched output from a leftover 12.
  nMajor = nMinor = -1;
  EXPECT_EQ(GetFirmwareMajorMinorVersion("S12.3", &nMajor, &nMinor), QPX_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(nMajor, -1);
  EXPECT_EQ(GetFirmwareMajorMinorVersion(nullptr, &nMajor, &nMinor), QPX_STATUS_INVALID_PARAMETER);
}

// ---- NVMe: model and device identifier from the part number ----------------------

// A model number holding an NVMe part number with the given product code.
std::string NvmeMpn(const char* strCode, const std::string& strFormFactor = "XX") {
  // The suffix keeps the part number away from the end of the model number, so its product code is
  // not followed directly by padding blanks.
  return PartNumber(strCode, strFormFactor) + "-0001";
}

struct NvmeCase {
  const char* strName;
  std::string strModelNumber;
  const char* strFirmware;
  // An input as well as a starting value: the model lookup reads the device identifier. The model
  // number "SSD" says nothing, yet with 5406h the model is 3023.
  unsigned short usDeviceIdBefore;
  int nModel;            // GetNVMEDriveModelMPN
  unsigned short usId;   // GetPCIDeviceIDMPN
};

class NvmePartNumberTest : public ::testing::TestWithParam<NvmeCase> {};

// Runs both lookups on one record and checks them separately, because their rules differ. "Quvera
// 1X80S" without a trailing blank gives model 0 but still identifier 5410h, and "T6824GW-01" gives
// model 3014 but identifier 0.
TEST_P(NvmePartNumberTest, ModelAndDeviceId) {
  const NvmeCase& c = GetParam();
  auto pDrive = NewDrive(NVME, SKARUL, c.strModelNumber.c_str(), c.strFirmware);
  // Has to be set before the model lookup. The brand's Y3 rows share one model number, and the
  // identifier, together with the firmware, separates 3020, 3012, 3021, 3022 and the fallback
  // 3007.
  pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = c.usDeviceIdBefore;
  GetNVMEDriveModelMPN(pDrive.get());
  EXPECT_EQ(static_cast<int>(pDrive->eModel), c.nModel) << c.strName;
  // Restores the row's identifier, so the second lookup starts from it whatever the first one did.
  // The record's model, however, is now the one just found.
  pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = c.usDeviceIdBefore;
  GetPCIDeviceIDMPN(pDrive.get());
  EXPECT_EQ(+pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId, c.usId) << c.strName;
}

// Device identifiers as the NVMe device table lists them; 0x1111 marks an
// identifier left as it was.
const NvmeCase kNvmeCases[] = {
    {"P8M60PRO code", NvmeMpn(cfg::kNvmeProductCodeP8M60PRO), "", 0, 3003, 0x5180},
    {"P8M60MAX code", NvmeMpn(cfg::kNvmeProductCodeP8M60MAX), "", 0, 3002, 0x5181},
    {"P4G10MAX code", NvmeMpn(cfg::kNvmeProductCodeP4G10MAX), "", 0, 3001, 0x5189},
    {"P4G10ECO code", NvmeMpn(cfg::kNvmeProductCodeP4G10ECO), "", 0, 3000, 0x5188},
    {"old marker", PartNumber(cfg::kNvmeProductCodeP4G10ECO, "XX", "960", "GUFD"), "", 0, 3000, 0x5188},
    {"R83K2175F46", "R83K2175F46 1.6TB", "", 0, 3003, 0},
    {"T6824GW", "T6824GW-01", "", 0, 3014, 0},
    {"T6395GX", "T6395GX-01", "", 0, 3011, 0},
    {"P4L60MAX code", NvmeMpn(cfg::kNvmeProductCodeP4L60MAX), "", 0, 3025, 0x51C1},
    {"P5Y70 code", NvmeMpn(cfg::kNvmeProductCodeP5Y70), "", 0, 3039, 0x51C7},
    {"P1X80 code", NvmeMpn(cfg::kNvmeProductCodeP1X80), "", 0, 3008, 0x5410},
    {"P4J30ECO code", NvmeMpn(cfg::kNvmeProductCodeP4J30ECO), "", 0, 3009, 0x51A1},
    {"P8P70MAX code", NvmeMpn(cfg::kNvmeProductCodeP8P70MAX), "", 0, 3005, 0x5192},
    // "1X80" followed by a blank, or by "S" and a blank.
    {"Quvera 1X80", "Quvera 1X80 960GB", "", 0, 3008, 0x5410},
    {"Quvera 1X80S", "Quvera 1X80S 960GB", "", 0, 3019, 0x5410},
    {"Quvera 1X80S at the end", "Quvera 1X80S", "", 0, 0, 0x5410},
    {"P1X90 code", NvmeMpn(cfg::kNvmeProductCodeP1X90), "", 0, 3021, 0x5404},
    {"Quvera_1U70", "Quvera_1U70 512GB", "", 0, 3021, 0},
    {"Y3W2 code", NvmeMpn(cfg::kNvmeProductCodeY3W2), "", 0, 3020, 0x5403},
    {"P8S90MAX code", NvmeMpn(cfg::kNvmeProductCodeP8S90MAX), "", 0, 3015, 0x51B2},
    {"P8S90PRO code", NvmeMpn(cfg::kNvmeProductCodeP8S90PRO), "", 0, 3014, 0x51B1},
    {"P8S90PRO code, character 5 B", NvmeMpn(cfg::kNvmeProductCodeP8S90PRO, "BX"), "", 0, 3016, 0x5404},
    {"P8S90PRO code, character 6 L", NvmeMpn(cfg::kNvmeProductCodeP8S90PRO, "XL"), "", 0, 3016, 0x5404},
    {"P8S90PRO code, Quvera_1U70", NvmeMpn(cfg::kNvmeProductCodeP8S90PRO) + " Quvera_1U70", "", 0, 3021, 0x5404},
    {"P1U70IT code", NvmeMpn(cfg::kNvmeProductCodeP1U70IT), "", 0, 3016, 0x5404},
    {"P1Z40 code", NvmeMpn(cfg::kNvmeProductCodeP1Z40), "", 0, 3018, 0x5405},
    {"P2Q60 code", NvmeMpn(cfg::kNvmeProductCodeP2Q60), "", 0, 3030, 0x5407},
    {"Quvera_2Q60", "Quvera_2Q60 2TB", "", 0, 3030, 0x5407},
    {"P1W30 code", NvmeMpn(cfg::kNvmeProductCodeP1W30), "", 0, 3040, 0x5413},
    {"Corvanel", "Corvanel 1TB", "", 0, 3040, 0x5413},
    {"P1W50 code", NvmeMpn(cfg::kNvmeProductCodeP1W50), "", 0, 3031, 0x5411},
    {"P1W50BGA code", NvmeMpn(cfg::kNvmeProductCodeP1W50BGA), "", 0, 3041, 0x5414},
    {"Y9 code", NvmeMpn(cfg::kNvmeProductCodeY9), "", 0, 3032, 0x5407},
    {"P1Z60 code", NvmeMpn(cfg::kNvmeProductCodeP1Z60), "", 0, 3026, 0x5408},
    {"Y2S code", NvmeMpn(cfg::kNvmeProductCodeY2S), "", 0, 3028, 0x5412},
    {"P1Z40V device id", "SSD", "", 0x5406, 3023, 0},
    {"Quvera 1Z40V", "Quvera 1Z40V 1TB", "", 0, 3023, 0x5406},
    {"P1Z40V code", NvmeMpn(cfg::kNvmeProductCodeP1Z40V), "", 0, 3023, 0x5406},
    {"Quvera 1Z40", "Quvera 1Z40 1TB", "", 0, 3018, 0x5405},
    {"Bellwin Y2", "Bellwin Y2 500GB", "", 0, 3018, 0x5409},
    {"another maker", "ACME NVMe 1TB", "", 0x1111, 0, 0},
    {"empty", "", "", 0x1111, 0, 0},
    // The brand's part numbers "WK<capacity><rest>".
    {"brand Y3 on Y3W2 id", "WK1000Y3SSD", "Y4WN01", 0x5403, 3020, 0x5403},
    {"brand Y3 on Y3 id", "WK1000Y3SSD", "Y5WN01", 0x2263, 3012, 0x2263},
    {"brand Y3 on P1X90 id", "WK1000Y3SSD", "Y4QY01", 0x5404, 3021, 0x5404},
    {"brand Y3 on R7 id", "WK1000Y3SSD", "", 0x5600, 3022, 0x5600},
    {"brand Y3 unlisted", "WK1000Y3SSD", "Z1", 0x1111, 3007, 0x1111},
    {"brand Y2", "WK500Y2SSD", "", 0x1111, 3028, 0x5412},
    {"brand other", "WK500Z9SSD", "", 0x1111, 1, 0},
    {"brand without number", "WKY3SSD", "", 0x1111, 1, 0},
};

// The rows run independently, each with a record of its own, so their order in the table has no
// effect on the results.
INSTANTIATE_TEST_SUITE_P(Rules, NvmePartNumberTest, ::testing::ValuesIn(kNvmeCases));

}  // namespace
