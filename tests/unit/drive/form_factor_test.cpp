// Form factor by the part number's code or by the model, in the detailed and
// the short wording; and the invariants of the configured code tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/qpx_config.h"
#include "drive/form_factor.h"
#include "unit/drive/drive_text_fixture.h"

using namespace drive_fixture;
namespace cfg = qpxconfig;

namespace {

// The first three texts are std::string because rows build them with PartNumber at run time, while
// the expected wordings are plain literals. The two identify texts matter for SATA rows alone;
// other rows leave them empty.
struct FormFactorCase {
  const char* strName;
  DRIVE_TYPE eType;
  DRIVE_MODEL eModel;
  std::string strModelNumber;     // the record's model number
  std::string strIdentifyPart;    // SATA: identify words 147-153
  std::string strIdentifyModel;   // SATA: identify words 27-46
  const char* strDetailed;
  const char* strShort;
};

class FormFactorTest : public ::testing::TestWithParam<FormFactorCase> {};

// Both wordings are asked of the same record, so a row also shows where the two functions disagree
// about a drive.
TEST_P(FormFactorTest, Text) {
  const FormFactorCase& c = GetParam();
  auto pDrive = NewDrive(c.eType, c.eModel, c.strModelNumber.c_str());
  // For SATA the part number is looked for in the identify data, so the row's texts are put into
  // an identify block and copied into the record. The other types go by the record's model number.
  if (c.eType == SATA) {
    Identify idd;
    idd.SetPartNumber(c.strIdentifyPart);
    idd.SetModel(c.strIdentifyModel);
    idd.CopyTo(pDrive.get());
  }
  char strText[FORM_FACTOR_TEXT_SIZE];
  EXPECT_EQ(ParseFormfactor(pDrive.get(), strText), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strText, c.strDetailed) << c.strName;
  // The buffer still holds the detailed wording, so the short one must overwrite it completely,
  // end mark included.
  EXPECT_EQ(ParseFormfactorVDB(pDrive.get(), strText), QPX_STATUS_SUCCESS);
  EXPECT_STREQ(strText, c.strShort) << c.strName;
}

// A part number's code decides before the model: W758DC with a 15 mm code is "2.5-Inch-15mm", and
// without a part number it falls back to "2.5-Inch-7mm" in both wordings. The two functions have
// separate tables, so the SLiC code has a detailed wording but gives "NA" in the short one, and Y6
// is "HHHL" in one and "M.2" in the other. An unknown code such as "@@" does not fall back to the
// model's form factor. The M.2-8022 code is shortened to "M.2" on S6T50PRO but kept whole on
// S6V80PRO.
const FormFactorCase kFormFactorCases[] = {
    {"SAS code", SAS, W758DC, "QUVERA " + PartNumber("PC", cfg::kFormFactorCode2_5Inch15mm), "", "",
     "2.5-Inch-15mm", "2.5in"},
    {"SAS without part number", SAS, W758DC, "QUVERA  W758DC-800", "", "", "2.5-Inch-7mm", "2.5-Inch-7mm"},
    {"NVMe code", NVME, P4G10ECO, PartNumber("PC", cfg::kFormFactorCodeHHHLx4), "", "", "HHHLx4", "HHHL"},
    {"NVMe code only in the detailed table", NVME, P4G10ECO, PartNumber("PC", cfg::kFormFactorCodeSLiC), "",
     "", "SLiC", "NA"},
    {"NVMe unknown code", NVME, P4G10ECO, PartNumber("PC", "@@"), "", "", "Unknown Form Factor", "NA"},
    {"NVMe R7", NVME, R7, "Bellwin R7", "", "", "Portable SSD", "Portable SSD"},
    {"NVMe Y3", NVME, Y3, "Bellwin Y3", "", "", "M.2", "M.2"},
    {"NVMe Y6", NVME, Y6, "Bellwin Y6", "", "", "HHHL", "M.2"},
    {"NVMe other", NVME, P4G10ECO, "Quvera SSD", "", "", "HHHL", "HHHL"},
    {"SATA part number words", SATA, S6N30PRO, "", PartNumber("PC", cfg::kFormFactorCodeM2_6022), "",
     "M.2-6022", "M.2"},
    {"SATA identify model number", SATA, S6N30PRO, "",
     "", "Quvera " + PartNumber("PC", cfg::kFormFactorCode2_5Inch7mmB), "2.5-Inch-7mm", "2.5in"},
    {"SATA RK590 M.2", SATA, RK591, "WK1000RK590SSD4", "", "WK1000RK590SSD4", "M.2", "M.2"},
    {"SATA RK590 2.5", SATA, RK590, "WK1000RK590SSD1", "", "WK1000RK590SSD1", "2.5in", "2.5in"},
    {"SATA JV624 M.2", SATA, JV624, "WK256JV620SSD4", "", "", "M.2", "M.2"},
    {"SATA RK280", SATA, RK280, "WK960RK280SSD1", "", "", "2.5in", "2.5in"},
    {"SATA DASK1", SATA, DASK1, "WK2000R4SSD", "", "", "Portable SSD", "Portable SSD"},
    {"SATA other model", SATA, H820, "Quvera H820", "", "Quvera H820", "Unknown Form Factor", "NA"},
    {"S6V80 M.2-8022 code", SATA, S6V80PRO, "", PartNumber("PC", cfg::kFormFactorCodeM2_8022), "",
     "M.2-8022", "M.2-8022"},
    {"M.2-8022 code elsewhere", SATA, S6T50PRO, "", PartNumber("PC", cfg::kFormFactorCodeM2_8022), "",
     "M.2-8022", "M.2"},
    {"no interface", static_cast<DRIVE_TYPE>(0), UNSUPPORTED_MODEL, "QVFDAF0", "", "", "Unknown Form Factor",
     "NA"},
};

// FormFactorCase has no PrintTo, so a failing parameter is not shown readably; the row's name in
// the messages identifies it.
INSTANTIATE_TEST_SUITE_P(Rules, FormFactorTest, ::testing::ValuesIn(kFormFactorCases));

// The detailed function is tried with a null record and the short one with a null text.
TEST(FormFactor, NullArgumentsAreRefused) {
  char strText[FORM_FACTOR_TEXT_SIZE];
  EXPECT_EQ(ParseFormfactor(nullptr, strText), QPX_STATUS_INVALID_PARAMETER);
  auto pDrive = NewDrive(SAS);
  EXPECT_EQ(ParseFormfactorVDB(pDrive.get(), nullptr), QPX_STATUS_INVALID_PARAMETER);
}

// Every configured code is two characters and distinct within its table.
void ExpectDistinctCodes(std::initializer_list<const char*> codes, size_t nRows, const char* strTable) {
  // insert reports false in its second member when the code is already present, which names the
  // repeated code and its table in the failure.
  std::set<std::string> seen;
  for (const char* strCode : codes) {
    EXPECT_EQ(std::string(strCode).size(), 2u) << strTable << " " << strCode;
    EXPECT_TRUE(seen.insert(strCode).second) << strTable << " repeats " << strCode;
  }
  // The row count catches a list and its expected number that have drifted apart; a repeated code
  // also makes the set smaller than the count. A configured code that is not in the list is not
  // seen here, so a new one must be added to the list and the count raised with it.
  EXPECT_EQ(seen.size(), nRows) << strTable;
}

// A code that appeared twice in a table would stand for two entries, and a lookup could not tell
// them apart. Distinctness is checked per call, so a SAS code may equal an NVMe or form factor
// code.
TEST(ConfiguredCodes, DistinctAndTwoCharactersWide) {
  using namespace qpxconfig;
  // The codes must differ, not the wordings they lead to: kFormFactorCode2_5Inch7mmB, for one, is
  // worded "2.5-Inch-7mm" with no trace of its suffix.
  ExpectDistinctCodes(
      {kFormFactorCode2_5Inch9_5mm, kFormFactorCodeFHFLx8, kFormFactorCodeFHHLx8, kFormFactorCode2_5Inch7mm,
       kFormFactorCode2_5Inch15mm, kFormFactorCodeCustomAFF1, kFormFactorCodeMSataWithPullTab,
       kFormFactorCodeBarePcb2_5Inch, kFormFactorCodeHalfHeightHalfLengthX8, kFormFactorCodeMSata,
       kFormFactorCodeSLiC, kFormFactorCodeM2_8022, kFormFactorCode2_5Inch5mm, kFormFactorCodeHHHLx4,
       kFormFactorCodeM2_6022, kFormFactorCode2_5Inch7mmU3, kFormFactorCode2_5Inch15mmU3, kFormFactorCodeM2,
       kFormFactorCodeHHHLCapacitorCard, kFormFactorCodeSLiCCapacitorCard,
       kFormFactorCode2_5Inch15mmMemoryDaughter, kFormFactorCodeHHHLMemoryDaughter,
       kFormFactorCodeSLiCMemoryDaughter, kFormFactorCode2_5Inch9_5mmB, kFormFactorCode2_5Inch7mmB,
       kFormFactorCodeBarePcb2_5InchB, kFormFactorCodeM2B, kFormFactorCode2_5in, kFormFactorCodeM2C,
       kFormFactorCodeM2D, kFormFactorCodeM2E},
      31, "form factor");
  ExpectDistinctCodes(
      {kNvmeProductCodeP8M60PRO, kNvmeProductCodeP8M60MAX, kNvmeProductCodeP4G10MAX, kNvmeProductCodeP4G10ECO,
       kNvmeProductCodeP4L60MAX, kNvmeProductCodeP4L60PRO, kNvmeProductCodeP4L75PRO, kNvmeProductCodeP4L75MAX,
       kNvmeProductCodeP9H60MAX, kNvmeProductCodeP9H60PRO, kNvmeProductCodeP5Y70, kNvmeProductCodeP1X80,
       kNvmeProductCodeP4J30ECO, kNvmeProductCodeP4J30PRO, kNvmeProductCodeP4J30MAX, kNvmeProductCodeP8P70ECO,
       kNvmeProductCodeP8P70PRO, kNvmeProductCodeP8P70MAX, kNvmeProductCodeP1X90, kNvmeProductCodeY3W2,
       kNvmeProductCodeP8S90MAX, kNvmeProductCodeP8S90PRO, kNvmeProductCodeP1U70IT, kNvmeProductCodeP1Z40,
       kNvmeProductCodeP2Q60, kNvmeProductCodeP1W30, kNvmeProductCodeP1W50, kNvmeProductCodeP1W50BGA,
       kNvmeProductCodeY9, kNvmeProductCodeP1Z60, kNvmeProductCodeY2S, kNvmeProductCodeP1Z40V},
      32, "NVMe product code");
  ExpectDistinctCodes({kSasProductCodeW758DC, kSasProductCodeW736DC, kSasProductCodeW724DC,
                       kSasProductCodeW759DC},
                      4, "SAS product code");
}

}  // namespace
