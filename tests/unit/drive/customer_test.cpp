// Customer of a drive variant by its firmware rules.
#include <gtest/gtest.h>

#include "drive/customer_detection.h"
#include "unit/drive/drive_text_fixture.h"
#include "unit/drive/sim_sata_fixture.h"

using namespace drive_fixture;

namespace {

// Checks how a drive record is mapped to a customer, at two depths. The table cases pass a
// firmware type straight to GetCustomerFromFirmwareType, so a rule is tested apart from how the
// type is obtained. The later tests call GetDriveCustomer, which has to find the type itself, from
// the firmware revision or from a simulated drive's identify data. IsFirmwareTypeNeededForCustomer
// links the two: it tells for which records the type has to be read at all.
struct CustomerCase {
  const char* strName;
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  const char* strModelNumber;
  const char* strFirmwareRev;
  const char* strType;  // firmware type as read; null: the read failed
  DRIVE_CUSTOMER eExpected;
};

// The fixture holds no state of its own; a case's whole input is its parameter row.
class CustomerTest : public ::testing::TestWithParam<CustomerCase> {};

TEST_P(CustomerTest, FromFirmwareType) {
  const CustomerCase& c = GetParam();
  auto pDrive = NewDrive(c.eType, c.eModel, c.strModelNumber, c.strFirmwareRev);
  // A null type is handed on unchanged, because a failed read has rules of its own: for H820 a
  // null type gives QUVERA, while the type "01" gives UNKNOWN.
  EXPECT_EQ(GetCustomerFromFirmwareType(pDrive.get(), c.strType), c.eExpected) << c.strName;
}

// Several rows come in pairs that differ in one input, to pin the edge of a rule: "QJ" gives UZR
// on S6N30ECO but QUVERA on S6T50PRO, and "0F" gives TREVALSEN on H840DC but QUVERA on H820DC.
// Keep both halves when changing a rule. The lower-case types "qy", "jx0" and "rl" cover the
// upper-casing.
const CustomerCase kCustomerCases[] = {
    {"model 0", SATA, UNSUPPORTED_MODEL, "", "", "QA", UNKNOWN},
    // SAS: the firmware revision's prefix.
    {"SAS UZR 5C1C", SAS, W758DC, "", "5C1C0A01", nullptr, UZR},
    {"SAS UZR 716F", SAS, W724DC, "", "716F", nullptr, UZR},
    {"SAS maker", SAS, W736DC, "", "QA01", nullptr, QUVERA},
    // NVMe.
    {"P1X80 VR", NVME, P1X80, "", "", "VR", VARN},
    {"P1X80S JXS", NVME, P1X80S, "", "", "JXS", JXI},
    {"Y8 JX", NVME, Y8, "", "", "JX", QUVERA},
    {"P1X80 type not read", NVME, P1X80, "", "", nullptr, QUVERA},
    {"Y3 brand", NVME, Y3, "", "", nullptr, BELLWIN},
    {"Y9 brand", NVME, Y9, "", "", nullptr, BELLWIN},
    {"P4G10ECO maker", NVME, P4G10ECO, "", "", nullptr, QUVERA},
    // SATA consumer families.
    {"H840 brand model number", SATA, H840, "Bellwin_WK128JV240SSD1", "", nullptr, BELLWIN},
    {"RK590", SATA, RK590, "", "", nullptr, BELLWIN},
    {"DASK1", SATA, DASK1, "", "", nullptr, BELLWIN},
    // SATA enterprise: the type is upper-cased; G covers 1020-1022, 1024-1026, 1028-1029.
    {"G, UZR model number beats QA", SATA, S6K20PRO, "XUZRX", "", "QA", UZR},
    {"G, QJ", SATA, S6N30ECO, "", "", "QJ", UZR},
    {"not G, QJ", SATA, S6T50PRO, "", "", "QJ", QUVERA},
    {"S6T50 UZR and QL", SATA, S6T50PRO, "UZR-1", "", "QL", UZR},
    {"G, ZOR model number", SATA, S6N32, "ZOR", "", "QA", ZORVEK},
    {"G, 75", SATA, S6K20MAX, "", "", "75", ZORVEK},
    {"not G, ZR", SATA, S3R60, "", "", "ZR", QUVERA},
    {"QY", SATA, S3W50, "", "", "qy", QUVERA},
    {"G, F0", SATA, S6K20ECO, "", "", "F0", QUVERA},
    {"S6N31 AK", SATA, S6N31, "", "", "AK", QUVERA},
    {"VN", SATA, S3R60, "", "", "VN", VARN},
    {"G, AD", SATA, S6K20ECO, "", "", "AD", VARN},
    {"not G, AD", SATA, S3W50, "", "", "AD", QUVERA},
    {"WN", SATA, S6V80PRO, "", "", "WN", BELLWIN},
    {"ZK", SATA, S3R80, "", "", "ZK", ZORVEK},
    {"JXC", SATA, S6T50MAX, "", "", "JXC", JXI},
    {"JX0", SATA, S6T50MAX, "", "", "jx0", JXI},
    {"JXG", SATA, S6T50MAX, "", "", "JXG", JXE},
    {"other JX", SATA, S6T50MAX, "", "", "JXZ", JXA},
    {"G, CD", SATA, S6K20ECO, "", "", "CD", JXE},
    {"G, 85", SATA, S6N30MAX, "", "", "85", JX},
    {"not G, 85", SATA, S3R60, "", "", "85", QUVERA},
    {"S6N30 rl", SATA, S6N30PRO, "", "", "rl", TREVALSEN},
    {"S6T50 RL", SATA, S6T50BOOT, "", "", "RL", TREVALSEN},
    {"S6K20 RL", SATA, S6K20ECO, "", "", "RL", QUVERA},
    {"enterprise type not read", SATA, S6N30PRO, "", "", nullptr, QUVERA},
    // Older SATA models: the type's second character.
    {"old, 00", SATA, H820, "", "", "00", QUVERA},
    {"old, K", SATA, K260, "", "", "0K", QUVERA},
    {"old, 2", SATA, H870, "", "", "02", JXI},
    {"old, H", SATA, H870, "", "", "0H", JXI},
    {"old, 3", SATA, H930, "", "", "03", ZORVEK},
    {"old, L", SATA, H930, "", "", "0L", ZORVEK},
    {"old, 4", SATA, G620M, "", "", "04", UZA},
    {"old, 9", SATA, G620M, "", "", "09", UZA},
    {"old, 5", SATA, G580, "", "", "05", JXE},
    {"old, G", SATA, G580, "", "", "0G", JXE},
    {"old, 6", SATA, H820IT, "", "", "06", UZR},
    {"old, 8", SATA, H840, "", "", "08", VARN},
    {"old, F", SATA, H840DC, "", "", "0F", TREVALSEN},
    {"H820DC, F", SATA, H820DC, "", "", "0F", QUVERA},
    {"old, 1", SATA, H820, "", "", "01", UNKNOWN},
    {"old, 7", SATA, UNKNOWN_QUVERA_MODEL, "", "", "07", UNKNOWN},
    {"old, type not read", SATA, H820, "", "", nullptr, QUVERA},
};

// gtest numbers the generated tests by row position, so inserting a row renumbers the ones after
// it; strName in the failure message is what identifies a case.
INSTANTIATE_TEST_SUITE_P(Rules, CustomerTest, ::testing::ValuesIn(kCustomerCases));

// The answer depends on the model number as well as the model: H840 with the brand's model number
// needs no type, while "Quvera H840" does. The model number must therefore be in the record before
// the question is asked.
TEST(Customer, FirmwareTypeIsReadOnlyWhereItDecides) {
  struct {
    DRIVE_TYPE eType;
    DRIVE_MODEL eModel;
    const char* strModelNumber;
    bool bNeeded;
  } cases[] = {
      {SATA, UNSUPPORTED_MODEL, "", false}, {SATA, RK590, "", false},
      {SATA, H840, "Bellwin_WK128JV240SSD1", false}, {SATA, H840, "Quvera H840", true},
      {SATA, S6N30PRO, "", true}, {SATA, UNKNOWN_QUVERA_MODEL, "", true},
      {SAS, W758DC, "", false}, {NVME, P1X80, "", true}, {NVME, Y3, "", false},
  };
  for (const auto& c : cases) {
    auto pDrive = NewDrive(c.eType, c.eModel, c.strModelNumber);
    EXPECT_EQ(IsFirmwareTypeNeededForCustomer(pDrive.get()), c.bNeeded) << c.eModel;
  }
}

TEST(Customer, DecidedWithoutCommandWhereNoTypeIsNeeded) {
  // The variable is reused on purpose: it goes from QUVERA to UNKNOWN, BELLWIN and UZR, so each
  // expected value differs from the one before it, and a call that left the output untouched would
  // fail.
  DRIVE_CUSTOMER eCustomer = QUVERA;
  // No simulated host exists in this test, so these three records have to be decided from their
  // own fields.
  auto pUnsupported = NewDrive(SATA, UNSUPPORTED_MODEL);
  GetDriveCustomer(pUnsupported.get(), &eCustomer);
  EXPECT_EQ(eCustomer, UNKNOWN);
  auto pConsumer = NewDrive(SATA, RK590, "WK1000RK590SSD1");
  GetDriveCustomer(pConsumer.get(), &eCustomer);
  EXPECT_EQ(eCustomer, BELLWIN);
  // For SAS the revision alone decides: "5142" is enough for UZR, with an empty model number.
  auto pSas = NewDrive(SAS, W759DC, "", "5142");
  GetDriveCustomer(pSas.get(), &eCustomer);
  EXPECT_EQ(eCustomer, UZR);
}

// The customer of a whole drive record: the firmware type comes from the
// record's firmware revision.
TEST(Customer, FromTheFirmwareRevision) {
  // Where the type sits in the revision depends on the family: "QL01" starts with it, while
  // "D085AB" and "ABJXS1" carry "85" and "JXS" from the third character on. The RK590 row holds
  // "JXC" but stays BELLWIN, since that model is decided before any type is looked at.
  struct {
    DRIVE_TYPE eType;
    DRIVE_MODEL eModel;
    const char* strModelNumber;
    const char* strFirmwareRev;
    DRIVE_CUSTOMER eExpected;
  } cases[] = {
      {SATA, S6N30PRO, "", "rlA1", TREVALSEN},       // type "rl", upper-cased
      {SATA, S6K20ECO, "", "RLA1", QUVERA},          // "RL" is not a code of the S6K20 family
      {SATA, S6T50PRO, "QVFD UZR", "QL01", UZR},
      {SATA, S6T50PRO, "QVFD UZR", "QJ01", QUVERA},  // G does not cover the S6T50 family
      {SATA, S6K20PRO, "", "D085AB", JX},            // type "85"
      {SATA, S3W50, "", "01BZ", VARN},               // family code BZ, revision "01": "VR"
      {SATA, RK590, "", "JXC1234", BELLWIN},
      {NVME, P1X80, "", "1X80A0", VARN},
      {NVME, P1X80S, "", "ABJXS1", JXI},
      {NVME, Y8, "", "ABCD01", QUVERA},
  };
  for (const auto& c : cases) {
    auto pDrive = NewDrive(c.eType, c.eModel, c.strModelNumber, c.strFirmwareRev);
    // No row expects UNKNOWN, so a call that writes nothing is caught.
    DRIVE_CUSTOMER eCustomer = UNKNOWN;
    GetDriveCustomer(pDrive.get(), &eCustomer);
    EXPECT_EQ(eCustomer, c.eExpected) << c.eModel << " " << c.strFirmwareRev;
  }
}

// The older SATA models read their type from identify word 133; a failed
// read leaves the maker's own variant.
TEST(Customer, FromIdentifyWord133) {
  struct {
    // Starts with a comma because it continues the members of a JSON object.
    const char* strExtra;  // of the simulated drive's entry
    DRIVE_CUSTOMER eExpected;
  } cases[] = {
      {R"(, "identify_words": {"133": 12338})", JXI},    // 3032h: type "02"
      {R"(, "identify_words": {"133": 0})", QUVERA},     // type "00"
      {R"(, "identify_words": {"133": 12343})", UNKNOWN},  // 3037h: type "07"
      {R"(, "faults": {"fail": [{"ata_opcode": "0xEC"}]})", QUVERA},
  };
  for (const auto& c : cases) {
    // Each case gets its own host, which must outlive the GetDriveCustomer call because the
    // identify command is answered by its simulated drive.
    simtest::SimHost host(sim_sata::HostJson(c.strExtra));
    auto pDrive = sim_sata::Record(H820);
    // BELLWIN is expected by no row, so the result has to come from the call, also when the read
    // fails.
    DRIVE_CUSTOMER eCustomer = BELLWIN;
    GetDriveCustomer(pDrive.get(), &eCustomer);
    EXPECT_EQ(eCustomer, c.eExpected) << c.strExtra;
  }
}

}  // namespace
