// The model catalogue: its lookups on the documented examples and edge values,
// and one walk over every table checking its invariants.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "config/qpx_config.h"
#include "catalogue/model_catalogue.h"

namespace {

struct StringCase {
    int nModel;
    const char* strExpected;
};

TEST(ModelCatalogue, ModelStringFromNumber)
{
    const StringCase kCases[] = {
        {0, "Unsupported Model"},
        {1, "Unsupported Model"},      // a drive of the maker, model unknown
        {999, "Unsupported Model"},
        {-7, "Unsupported Model"},
        {1000, "K260"},                // first row of each range
        {1018, "3R60"},                // string without the enumerator's leading letter
        {1046, "6V80BOOT"},            // last SATA row
        {1047, "Unsupported Model"},   // beyond the SATA rows
        {1999, "Unsupported Model"},
        {2000, "W724DC"},
        {2004, "DASK2"},
        {2005, "Unsupported Model"},
        {3000, "4G10ECO"},
        {3007, "SKARUL"},
        {3041, "1W50BGA"},
        {3042, "Unsupported Model"},
        {100000, "Unsupported Model"},
    };
    for (const StringCase& sCase : kCases) {
        EXPECT_STREQ(GetDriveModelStringFromEnum(static_cast<DRIVE_MODEL>(sCase.nModel)),
                     sCase.strExpected)
            << "model " << sCase.nModel;
    }
}

struct TextCase {
    const char* strText;
    int nExpected;
};

TEST(ModelCatalogue, ModelNumberFromText)
{
    const TextCase kCases[] = {
        {"H820", 1005},     // first row containing it, not 1006-1008
        {"H820IT", 1007},
        {"W759DC", 2003},
        {"1X80", 3008},
        {"1X80S", 3019},
        {"9H60", 3036},
        {"6K20", 1020},     // the table string contains the text
        {"", 1000},         // every string contains the empty text
        {"DASK", 1043},     // SATA rows are searched before SAS rows
        {"6K20ECO-X", 0},   // the text containing a table string is no match
        {"NOSUCH", 0},
        {"h820", 0},        // the comparison is case sensitive
    };
    for (const TextCase& sCase : kCases) {
        EXPECT_EQ(GetDriveModelEnumFromString(sCase.strText), sCase.nExpected)
            << "text \"" << sCase.strText << "\"";
    }
    EXPECT_EQ(GetDriveModelEnumFromString(nullptr), UNSUPPORTED_MODEL);
}

TEST(ModelCatalogue, NvmeFamilyName)
{
    EXPECT_STREQ(GetInternalDriveFamilyForNVME(P4G10ECO), "Vormel");
    EXPECT_STREQ(GetInternalDriveFamilyForNVME(Y3W2), "Pellwick2");
    EXPECT_STREQ(GetInternalDriveFamilyForNVME(P3H30), "UlmarQLC");
    EXPECT_STREQ(GetInternalDriveFamilyForNVME(P1W50BGA), "Tebrun");
    EXPECT_EQ(GetInternalDriveFamilyForNVME(H820), nullptr);
    EXPECT_EQ(GetInternalDriveFamilyForNVME(DASK2), nullptr);
    EXPECT_EQ(GetInternalDriveFamilyForNVME(static_cast<DRIVE_MODEL>(3042)), nullptr);
}

TEST(ModelCatalogue, ModelFromProductCode)
{
    EXPECT_EQ(GetDriveModelFromProductCode(qpxconfig::kSataProductCodeK260), K260);
    EXPECT_EQ(GetDriveModelFromProductCode(qpxconfig::kSataProductCodeS3R60), S3R60);
    EXPECT_EQ(GetDriveModelFromProductCode(qpxconfig::kSataProductCodeJV240), JV240);
    EXPECT_EQ(GetDriveModelFromProductCode(qpxconfig::kSataProductCodeS6V80BOOT), S6V80BOOT);
    EXPECT_EQ(GetDriveModelFromProductCode(""), UNSUPPORTED_MODEL);
    EXPECT_EQ(GetDriveModelFromProductCode(nullptr), UNSUPPORTED_MODEL);
    // Exact comparison: a code followed by more text is no match.
    const std::string strLonger = std::string(qpxconfig::kSataProductCodeH820) + "X";
    EXPECT_EQ(GetDriveModelFromProductCode(strLonger.c_str()), UNSUPPORTED_MODEL);
}

struct RangeCase {
    const char* strName;
    int nBase;
    const char* const* pStrings;
    int nCount;
    int nStatedCount;
};

// Every table: the stated row count, non-empty unique strings, and the
// number -> string -> number round trip (no string is contained in an
// earlier row, which would make the text lookup answer the earlier model).
TEST(ModelCatalogue, TablesHoldTheirInvariants)
{
    const RangeCase kRanges[] = {
        {"SATA", 1000, SATA_DRIVE_MODEL_STRING, SATA_MODEL_COUNT, 47},
        {"SAS", 2000, SAS_DRIVE_MODEL_STRING, SAS_MODEL_COUNT, 5},
        {"NVMe", 3000, NVME_DRIVE_MODEL_STRING, NVME_MODEL_COUNT, 42},
    };
    int nTotal = 2;  // UNSUPPORTED_MODEL and UNKNOWN_QUVERA_MODEL
    std::set<std::string> allStrings;
    for (const RangeCase& sRange : kRanges) {
        SCOPED_TRACE(sRange.strName);
        EXPECT_EQ(sRange.nCount, sRange.nStatedCount);
        nTotal += sRange.nCount;
        for (int nIndex = 0; nIndex < sRange.nCount; ++nIndex) {
            const int nModel = sRange.nBase + nIndex;
            const char* strModel = sRange.pStrings[nIndex];
            ASSERT_NE(strModel, nullptr) << "model " << nModel;
            EXPECT_GT(strlen(strModel), 0u) << "model " << nModel;
            EXPECT_TRUE(allStrings.insert(strModel).second) << "duplicate string " << strModel;
            EXPECT_STREQ(GetDriveModelStringFromEnum(static_cast<DRIVE_MODEL>(nModel)), strModel);
            EXPECT_EQ(GetDriveModelEnumFromString(strModel), nModel) << strModel;
        }
    }
    EXPECT_EQ(nTotal, 96);

    std::set<std::string> families;
    for (int nIndex = 0; nIndex < NVME_MODEL_COUNT; ++nIndex) {
        ASSERT_NE(NVME_INTERNAL_DRIVE_MODEL_NAMES[nIndex], nullptr);
        EXPECT_GT(strlen(NVME_INTERNAL_DRIVE_MODEL_NAMES[nIndex]), 0u);
        families.insert(NVME_INTERNAL_DRIVE_MODEL_NAMES[nIndex]);
    }
    EXPECT_EQ(families.size(), 25u);  // distinct family names of the 42 models
}

// The product-code table: 33 rows in the stated model order, each a distinct
// two-character code naming a distinct SATA model, each found by its own code.
TEST(ModelCatalogue, ProductCodeTableHoldsItsInvariants)
{
    const int kExpectedModels[] = {
        1000, 1005, 1009, 1011, 1006, 1013, 1014, 1012, 1001, 1010, 1002,
        1007, 1003, 1004, 1015, 1018, 1020, 1021, 1022, 1024, 1025, 1026,
        1028, 1029, 1030, 1031, 1032, 1036, 1035, 1037, 1045, 1044, 1046,
    };
    ASSERT_EQ(SATA_PRODUCT_CODE_COUNT, 33);
    ASSERT_EQ(sizeof(kExpectedModels) / sizeof(kExpectedModels[0]), 33u);
    std::set<std::string> codes;
    std::set<int> models;
    for (int nRow = 0; nRow < SATA_PRODUCT_CODE_COUNT; ++nRow) {
        const DRIVE_MODEL_CODE& sRow = DriveModels[nRow];
        SCOPED_TRACE(nRow);
        ASSERT_NE(sRow.strModelCode, nullptr);
        EXPECT_EQ(strlen(sRow.strModelCode), 2u);
        EXPECT_TRUE(codes.insert(sRow.strModelCode).second) << "duplicate code " << sRow.strModelCode;
        EXPECT_TRUE(models.insert(sRow.cDriveModel).second) << "duplicate model " << sRow.cDriveModel;
        EXPECT_EQ(sRow.cDriveModel, kExpectedModels[nRow]);
        EXPECT_EQ(GetDriveModelFromProductCode(sRow.strModelCode), sRow.cDriveModel);
    }
}

}  // namespace
