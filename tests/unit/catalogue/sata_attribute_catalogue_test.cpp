// Choosing the attribute table by drive model and customer: one case per
// selection rule (and the cases where a customer is sent elsewhere), each id
// chosen so that its name or legend differs from the neighbouring rules'.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/sata_attribute_catalogue.h"

namespace {

// One selection rule, pinned by a single id looked up for one model and customer. The id has to
// give a different text in the tables of the neighbouring rules, or the case would pass even when
// the wrong table is chosen.
struct CatalogueCase {
    const char* strWhat;
    DRIVE_MODEL eModel;
    DRIVE_CUSTOMER eCustomer;
    int nId;
    // Name and legend are expected separately because an id may have only one of them: 394 has the
    // legend "Temp. Throttle Threshold (C)" but the name "Unknown".
    const char* strName;
    const char* strLegend;
};

// Several cases fix the order in which rules apply, not just their result. RK593 with VARN must
// give the VARN text of family A, although DASK1 with QUVERA shows a table of its own for such
// models. Likewise id 211 on a 6T50 model gives "Integrity Scan Complete Count" for TREVALSEN but
// "Unknown" for UZR, because the customer table is chosen first.
const CatalogueCase kCases[] = {
    {"SMI tables whatever the customer", RK130, ZORVEK, 168, "Max Erase Count of Spec", "Erase Operations"},
    {"SMI tables of RK280", RK280, VARN, 148, "Total SLC Erase Count", "Erase Operations"},
    {"G620M line for UZA", G640M, UZA, 5, "Reallocated Sectors Count", "NAND Blocks"},
    {"G620M line for other customers", G640M, VARN, 5, "Reallocation Event Count", "Flash Blocks"},
    {"family A for VARN", JV470, VARN, 238, "Percentage Lifetime Remaining", "% Lifetime Remaining"},
    {"family A for JXI", RK350, JXI, 201, "Percentage of Rated Lifetime Remaining", "Percentage"},
    {"family A for JXA", JV624, JXA, 240, "Host Program Page Count", "NAND Page"},
    {"family A for ZORVEK", JV880, ZORVEK, 194, "Enclosure Temperature", "Enclosure Temperature(C)"},
    {"three family A models have their own tables", DASK1, QUVERA, 223, "Total Background Scan Ecc Fail Count",
     "Count"},
    {"customer rules of family A come before those three models", RK593, VARN, 238,
     "Percentage Lifetime Remaining", "% Lifetime Remaining"},
    {"rest of family A", JV470, QUVERA, 233, "Media Wear Out Count Down", "Counts"},
    {"family A sends JXE to its general table", RK590, JXE, 233, "Media Wear Out Count Down", "Counts"},
    {"family B for JXA", S6K20PRO, JXA, 240, "Host Program Page Count", "NAND Page"},
    {"family B for JXI", S6K20ECO, JXI, 201, "Percentage of Rated Lifetime Remaining", "Percentage"},
    {"family B for VARN", S6K20ECO, VARN, 202, "Exception Mode Status", "Read-Only Mode"},
    {"family B for ZORVEK", S6K20MAX, ZORVEK, 192, "Unexpected Power Loss Count", "Unexpected Power Loss events"},
    {"family B for UZA", S6K20PRO, UZA, 200, "Percent Lifetime Remaining", "% Lifetime Remaining"},
    {"family B for UZR", S6K20PRO, UZR, 103, "Translation Table Rebuild", "Unit Tables"},
    {"rest of family B", S6K20PRO, QUVERA, 210, "RAIN Success Recover Page Count",
     "TUs successfully recovered by RAIN"},
    {"family B sends JXE to its general table", S6K20ECO, JXE, 210, "RAIN Success Recover Page Count",
     "TUs successfully recovered by RAIN"},
    {"other models for ZORVEK", H840, ZORVEK, 233, "Normalized Media Wear-Out", "PE cycles"},
    {"model 0 for ZORVEK", UNSUPPORTED_MODEL, ZORVEK, 241, "Host GB Written", "GB"},
    {"other models for VARN", S6N30PRO, VARN, 238, "Percentage Program Erase Cycle Remaining", "Percent"},
    {"other models for UZA", K260, UZA, 237, "Power Loss Protection Failure", "backup capacitor failure"},
    {"other models for JXI", H820, JXI, 173, "Wear Leveling Count", "Erases"},
    {"other models for JXE", S6N30ECO, JXE, 184, "End-to-End Data Errors corrected", "Correction Count"},
    {"other models for JXA", S6V80MAX, JXA, 242, "Total LBAs Read ", "Sectors read"},
    {"other models for UZR", H930, UZR, 225, "Cumulative Host-Write Sector Count", "512 Byte Sectors"},
    {"general tables", H840, QUVERA, 173, "Average Block-Erase Count", "Erases"},
    {"general tables for JX", H840, JX, 173, "Average Block-Erase Count", "Erases"},
    {"general tables for model 0", UNSUPPORTED_MODEL, UNKNOWN, 9, "Power On Hours Count", "Hours"},
    {"legend-only id of the general tables", G580, BELLWIN, 394, "Unknown", "Temp. Throttle Threshold (C)"},
    {"an id no table holds", H840, QUVERA, 2, "Unknown", "Unknown"},
    // The two ids that some enterprise models name apart, on the general rule only.
    {"6N30 integrity scan", S6N30PRO, QUVERA, 211, "Integrity Scan Complete Count", "Count"},
    {"6T50 integrity scan", S6T50MAX, TREVALSEN, 211, "Integrity Scan Complete Count", "Count"},
    {"6T50 lifetime remaining", S6T50BOOT, BELLWIN, 202, "Percentage Lifetime Remaining", "% Lifetime Remaining"},
    {"6N30 keeps the general lifetime text", S6N30MAX, QUVERA, 202, "Percentage Lifetime Used", "% Lifetime Used"},
    {"other models keep the general integrity text", S6V80PRO, QUVERA, 211, "RAIN Unsuccessful Recovery Page Count",
     "Unsuccessful attempts to recover TUs with RAIN"},
    {"a customer table wins over the enterprise texts", S6T50PRO, UZR, 211, "Unknown", "Unknown"},
    {"family A has no integrity scan text", JV470, QUVERA, 211, "Unknown", "Unknown"},
};

TEST(SataAttributeCatalogue, ChoosesTableByModelAndCustomer) {
    for (const CatalogueCase& c : kCases) {
        // 255 bytes leave room for the longest text expected here, so a mismatch points to the
        // table choice and not to a cut text.
        char strName[255];
        char strLegend[255];
        GetClientDriveSATA_SMART_ATTRIBUTEString(c.nId, sizeof(strName), strName, c.eModel, c.eCustomer);
        GetClientDriveSATA_SMART_ATTRIBUTELegend(c.nId, sizeof(strLegend), strLegend, c.eModel, c.eCustomer);
        // These checks do not stop the loop, so one run reports every rule that fails, each under
        // its own description.
        EXPECT_STREQ(strName, c.strName) << c.strWhat;
        EXPECT_STREQ(strLegend, c.strLegend) << c.strWhat;
    }
}

// Every text lands within the caller's buffer and is terminated; the bytes
// beyond the given size stay untouched.
TEST(SataAttributeCatalogue, TextsStayWithinTheBuffer) {
    struct BoundCase {
        const char* strWhat;
        DRIVE_MODEL eModel;
        int nId;
        bool bLegend;
        // The size counts the terminator, so at most nSize - 1 characters of text arrive. It must
        // not exceed the 64 bytes of the test's buffer, since the call is told this size and not
        // the real one.
        int nSize;
        const char* strExpected;
    };
    // "Command Timeouts" has 16 characters, so 17 bytes hold it whole while 9 bytes keep the first
    // 8, including the space. The cases cover table texts, the default text and the enterprise
    // texts, so that each source is shown to respect the size. With size 1 only the terminator
    // fits.
    const BoundCase kBounds[] = {
        {"table text cut", H840, 188, false, 9, "Command "},
        {"table text that just fits", H840, 188, false, 17, "Command Timeouts"},
        {"default text cut", H840, 2, false, 4, "Unk"},
        {"enterprise name cut", S6T50PRO, 202, false, 11, "Percentage"},
        {"enterprise legend cut", S6T50PRO, 202, true, 3, "% "},
        {"enterprise legend cut to nothing", S6N30ECO, 211, true, 1, ""},
    };
    for (const BoundCase& b : kBounds) {
        char strOut[64];
        // The fill byte must not be zero: a missing terminator would otherwise go unnoticed, and
        // so would a stray zero written past the given size.
        memset(strOut, 'x', sizeof(strOut));
        if (b.bLegend) {
            GetClientDriveSATA_SMART_ATTRIBUTELegend(b.nId, b.nSize, strOut, b.eModel, QUVERA);
        } else {
            GetClientDriveSATA_SMART_ATTRIBUTEString(b.nId, b.nSize, strOut, b.eModel, QUVERA);
        }
        EXPECT_STREQ(strOut, b.strExpected) << b.strWhat;
        // Starts at the first byte the call may not touch. For size 17 that is index 17, and bytes
        // 17 to 63 must still hold the fill.
        for (size_t i = static_cast<size_t>(b.nSize); i < sizeof(strOut); ++i) {
            ASSERT_EQ(strOut[i], 'x') << b.strWhat << ": byte " << i << " written";
        }
    }
}

// With a size of zero or less not even a terminator may be written. Id 211 on S6N30PRO takes the
// enterprise text and id 9 on H840 a general table, so both ways of producing a text are tried.
TEST(SataAttributeCatalogue, NothingWrittenWithoutRoom) {
    char strOut[8];
    memset(strOut, 'x', sizeof(strOut));
    GetClientDriveSATA_SMART_ATTRIBUTEString(211, 0, strOut, S6N30PRO, QUVERA);
    GetClientDriveSATA_SMART_ATTRIBUTELegend(9, -1, strOut, H840, QUVERA);
    // The buffer is compared byte by byte because it holds no terminator when the test passes, so
    // a string comparison would read past its end.
    for (char c : strOut) {
        EXPECT_EQ(c, 'x');
    }
    GetClientDriveSATA_SMART_ATTRIBUTEString(9, 255, nullptr, H840, QUVERA);  // must not crash
}

}  // namespace
