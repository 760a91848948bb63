// The generated SATA attribute tables: each table's size, unique ids, and a
// few rows per table that show the derived tables were expanded correctly
// (changed texts, dropped ids, added rows, trailing spaces).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "catalogue/sata_attribute_tables.h"

namespace {

// Distinct ids each table must hold.
const std::map<std::string, int> kExpectedIds = {
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringCommon", 62},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendCommon", 66},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringUZR", 31},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringUZA", 27},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringJX", 42},
    {"GetDriveSATA_SMART_ATTRIBUTEStringJX", 27},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringVarn", 38},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringZorvek", 36},
    {"GetClientDriveSATA_SMART_ATTRIBUTEString_G620M", 27},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringUZA_G620M", 30},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringSMI", 30},
    {"GetClientDriveSATA_SMART_ATTRIBUTEStringSMIRK280", 27},
    {"GetTolvinDriveSATA_SMART_ATTRIBUTEString", 26},
    {"GetTolvinDriveSATA_SMART_ATTRIBUTEStringVarn", 18},
    {"GetTarvolenDriveSATA_SMART_ATTRIBUTEStringZorvek", 14},
    {"GetBrannowaySATA_SMART_ATTRIBUTEString", 24},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTEString", 28},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTEStringVarn", 24},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZA", 25},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTEStringZorvek", 30},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZR", 28},
    {"GetParvaneOneSATA_SMART_ATTRIBUTEString", 32},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendUZR", 33},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendUZA", 28},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendJX", 44},
    {"GetDriveSATA_SMART_ATTRIBUTELegendJX", 29},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendVarn", 39},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendZorvek", 37},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegend_G620M", 28},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendUZA_G620M", 31},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendSMI", 30},
    {"GetClientDriveSATA_SMART_ATTRIBUTELegendSMIRK280", 27},
    {"GetTolvinDriveSATA_SMART_ATTRIBUTELegend", 27},
    {"GetTolvinDriveSATA_SMART_ATTRIBUTELegendVarn", 19},
    {"GetTarvolenDriveSATA_SMART_ATTRIBUTELegendZorvek", 14},
    {"GetBrannowaySATA_SMART_ATTRIBUTELegend", 24},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTELegend", 29},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTELegendVarn", 25},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZA", 26},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTELegendZorvek", 31},
    {"GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZR", 29},
    {"GetParvaneOneSATA_SMART_ATTRIBUTELegend", 34},
};

// Checks the table data directly, without the lookup functions. The list of tables is compared
// with kExpectedIds in both directions: each listed table must have an entry there, and the final
// size check shows that no entry lacks its table. A new table therefore needs an entry with its
// row count.
TEST(SataAttributeTables, EveryTableHasItsIdsOnceEach) {
    std::set<std::string> seen;
    for (int i = 0; i < gnSataAttributeTableCount; ++i) {
        const SATA_ATTRIBUTE_TABLE* pTable = gapSataAttributeTables[i];
        // Stops the test at a null entry, since the next line reads the table's name through this
        // pointer.
        ASSERT_NE(pTable, nullptr);
        std::string name = pTable->strName;
        // Adds the table name to every failure reported in this round of the loop, including those
        // from the row checks that give only an id.
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.insert(name).second) << "table listed twice";
        auto expected = kExpectedIds.find(name);
        // This has to stop the test, not just record a failure, because the next check reads the
        // count through the iterator, which is not allowed on the end position.
        ASSERT_NE(expected, kExpectedIds.end()) << "table not expected";
        // The row count equals the number of distinct ids only together with the uniqueness check
        // below. A table of 27 rows with one id repeated would pass here but hold just 26 ids.
        EXPECT_EQ(pTable->nRowCount, expected->second);
        // Created afresh for each table, because the same id may appear in many tables and must be
        // unique only within one.
        std::set<int> ids;
        for (int r = 0; r < pTable->nRowCount; ++r) {
            // An insert that adds nothing means the id was already seen in this table. Two rows
            // with one id would leave the text dependent on which of them a lookup meets first.
            EXPECT_TRUE(ids.insert(pTable->pRows[r].nSmartId).second) << "id " << pTable->pRows[r].nSmartId;
            // The null check comes first and ends the test, so the comparison with the empty text
            // below always has a real string.
            ASSERT_NE(pTable->pRows[r].strString, nullptr);
            EXPECT_STRNE(pTable->pRows[r].strString, "");
        }
    }
    // Each name was found in the map and a repeated name is not added twice, so equal sizes mean
    // that the two sets of names are the same. A table left out of the list makes this one too
    // small.
    EXPECT_EQ(seen.size(), kExpectedIds.size());
}

// One spot check: calling pfnLookup with nId must write exactly strExpected. A row is worth adding
// where a table differs from the one it was derived from, as an id with the same text in both
// would not show a wrong expansion.
struct TellingRow {
    // Holds the name of the lookup function, which is also the key used in kExpectedIds. It serves
    // failure messages and the coverage count, and does not choose the function that is called.
    const char* strTable;
    SATA_ATTRIBUTE_LOOKUP pfnLookup;
    // Wider than a byte on purpose, since the legend tables also hold ids above 255, such as 294
    // and 494.
    int nId;
    const char* strExpected;
};

// Builds the table name from the spelling of the function itself, so the name and the pointer in a
// row cannot drift apart. Renaming a lookup function changes the name here as well, and the key in
// kExpectedIds must then follow.
#define ROW(fn, id, text) {#fn, fn, id, text}
// Pairs of rows with the same id tell related tables apart. Id 199 reads "Ultra-DMA CRC Error
// Rate" in the G620M table but "Ultra-DMA CRC Error Count" in its UZA variant, and id 245 reads
// "Total Flash Write Count" for SMI but "Total TLC Write Count" for RK280. "Unknown" is the text
// expected for ids that a table does not name. Trailing and double spaces belong to the expected
// texts and must survive editing, because the comparison is exact.
const TellingRow kTellingRows[] = {
    // Common tables: trailing spaces, the double space, ids above 255, and the
    // first 247 legend row.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringCommon, 242, "Write Protect Progress "),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringCommon, 243, "ECC Bits Corrected "),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringCommon, 290, "Unknown"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendCommon, 242, "% towards write protect(100% =  Write Protect Mode)"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendCommon, 247, "NAND Page"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendCommon, 494, "Temp. Shutdown Threshold (C)"),
    // General customer name tables.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZR, 5, "Reallocated Blocks Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZR, 233, "Cumulative Host-Read Sector Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZR, 7, "Unknown"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZA, 173, "Max Block-Erase Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZA, 237, "Power Loss Protection Failure"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringJX, 180, "Raw Read Error Rate"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringJX, 14, "Unknown"),
    ROW(GetDriveSATA_SMART_ATTRIBUTEStringJX, 242, "Total LBAs Read "),
    ROW(GetDriveSATA_SMART_ATTRIBUTEStringJX, 8, "Command Timeout"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringVarn, 242, "Total LBA Read"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringVarn, 238, "Percentage Program Erase Cycle Remaining"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringVarn, 1, "Unknown"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringZorvek, 9, "Power on Hours Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringZorvek, 233, "Normalized Media Wear-Out"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringZorvek, 177, "Unknown"),
    // G620M line: the UZA table starts from the other, not from Common.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEString_G620M, 199, "Ultra-DMA CRC Error Rate"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEString_G620M, 7, "Unknown"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZA_G620M, 199, "Ultra-DMA CRC Error Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZA_G620M, 202, "Percentage Lifetime Remaining"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringUZA_G620M, 235, "Total Host Sectors Written"),
    // SMI-controller models.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringSMI, 168, "Max Erase Count of Spec"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringSMI, 245, "Total Flash Write Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringSMIRK280, 245, "Total TLC Write Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringSMIRK280, 247, "RAID Recovery Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTEStringSMIRK280, 168, "Unknown"),
    // Family A.
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTEString, 197, "Current Pending ECC Count"),
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTEString, 211, "Unknown"),
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTEStringVarn, 195, "UECC Rate"),
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTEStringVarn, 238, "Percentage Lifetime Remaining"),
    ROW(GetTarvolenDriveSATA_SMART_ATTRIBUTEStringZorvek, 249, "Cumulative Programmed NAND GB"),
    ROW(GetTarvolenDriveSATA_SMART_ATTRIBUTEStringZorvek, 1, "Unknown"),
    ROW(GetBrannowaySATA_SMART_ATTRIBUTEString, 247, "Number of NAND Pages of data Written by the Host"),
    ROW(GetBrannowaySATA_SMART_ATTRIBUTEString, 223, "Total Background Scan Ecc Fail Count"),
    ROW(GetBrannowaySATA_SMART_ATTRIBUTEString, 233, "Unknown"),
    // Family B.
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEString, 188, "Command Time Out Count"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEString, 212, "Integrity Scan Folding Completed Count"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEString, 241, "Unknown"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringVarn, 245, "Percent Lifetime Remaining"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringVarn, 13, "ECC Rate"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZA, 173, "Per Block Max Erase count"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZA, 235, "UECC Rate"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZA, 170, "Unknown"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringZorvek, 170, "Used Reserved Block Count"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringZorvek, 231, "Media Wear Out Count Down"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringZorvek, 202, "Unknown"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZR, 173, "P/E cycles Remaining"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZR, 103, "Translation Table Rebuild"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZR, 180, "Unknown"),
    ROW(GetParvaneOneSATA_SMART_ATTRIBUTEString, 241, "Power On Minutes "),
    ROW(GetParvaneOneSATA_SMART_ATTRIBUTEString, 204, "Percentage Lifetime Used"),
    ROW(GetParvaneOneSATA_SMART_ATTRIBUTEString, 7, "Unknown"),
    // General customer legend tables.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZR, 181, "Aligned Accesses"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZR, 294, "Highest Lifetime Temperature (C)"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZA, 237, "backup capacitor failure"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZA, 290, "Unknown"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendJX, 11, "Rebuild Count"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendJX, 290, "Highest Lifetime Temperature (C)"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendJX, 394, "Unknown"),
    ROW(GetDriveSATA_SMART_ATTRIBUTELegendJX, 243, "NAND Page "),
    ROW(GetDriveSATA_SMART_ATTRIBUTELegendJX, 8, "Outstanding Commands Since Last Reset"),
    ROW(GetDriveSATA_SMART_ATTRIBUTELegendJX, 290, "Unknown"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendVarn, 179, "Blocks in total SSD"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendVarn, 294, "Highest Lifetime Temperature (C)"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendZorvek, 233, "PE cycles"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendZorvek, 241, "GB"),
    // G620M line.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegend_G620M, 1, "Errors/MB"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegend_G620M, 247, "512 Byte Sectors"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZA_G620M, 1, "Errors/Page"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZA_G620M, 171, "Failures"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendUZA_G620M, 247, "512 Byte Sectors"),
    // SMI-controller models.
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendSMI, 232, "% Spare Blocks Remaining"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendSMI, 241, "32MB Units"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendSMIRK280, 247, "Units"),
    ROW(GetClientDriveSATA_SMART_ATTRIBUTELegendSMIRK280, 195, "Unknown"),
    // Family A.
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTELegend, 197, "ECC Counts"),
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTELegend, 294, "Highest Lifetime Temperature (C)"),
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTELegendVarn, 181, "NAND Page Program Failures"),
    ROW(GetTolvinDriveSATA_SMART_ATTRIBUTELegendVarn, 294, "Highest Lifetime Temperature (C)"),
    ROW(GetTarvolenDriveSATA_SMART_ATTRIBUTELegendZorvek, 194, "Enclosure Temperature(C)"),
    ROW(GetTarvolenDriveSATA_SMART_ATTRIBUTELegendZorvek, 294, "Unknown"),
    ROW(GetBrannowaySATA_SMART_ATTRIBUTELegend, 180, "BLocks"),
    ROW(GetBrannowaySATA_SMART_ATTRIBUTELegend, 223, "Count"),
    // Family B.
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegend, 170, "Bad Blocks"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegend, 294, "Highest Lifetime Temperature (C)"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendVarn, 202, "Read-Only Mode"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendVarn, 245, "% Lifetime Remaining"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZA, 14, "Capacity"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZA, 197, "Blocks"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendZorvek, 103, "Power Cycles"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendZorvek, 197, "512 Byte Sectors"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZR, 103, "Unit Tables"),
    ROW(GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZR, 173, "Cycles"),
    ROW(GetParvaneOneSATA_SMART_ATTRIBUTELegend, 288, "Outstanding Commands over life"),
    ROW(GetParvaneOneSATA_SMART_ATTRIBUTELegend, 232, "Spare Blocks"),
};
#undef ROW

// Goes through the lookup functions, where the test above reads the rows themselves. No model or
// customer is involved, so a failure here concerns a table or its lookup and not the rule that
// selects it.
TEST(SataAttributeTables, TellingRowsOfEachTable) {
    std::set<std::string> covered;
    for (const TellingRow& row : kTellingRows) {
        // The longest expected text, the Common legend of id 242, has 51 characters, so nothing is
        // cut at this size and every text is compared whole.
        char strOut[255];
        row.pfnLookup(row.nId, sizeof(strOut), strOut);
        // A mismatch is recorded and the loop goes on, so one run lists all wrong rows and the
        // coverage count below is still complete.
        EXPECT_STREQ(strOut, row.strExpected) << row.strTable << " id " << row.nId;
        // A set keeps one entry per table however many rows it has, which makes its size a count
        // of tables and not of rows.
        covered.insert(row.strTable);
    }
    // The map lists 42 tables, so 42 different names must have turned up among the rows. A table
    // added to kExpectedIds without a row of its own in kTellingRows leaves the count one short
    // and fails here.
    EXPECT_EQ(covered.size(), kExpectedIds.size()) << "every table has telling rows";
}

}  // namespace
