// The generated identify-field tables: the row count of every kind, the
// shape rules the printers rely on, and which slots each initialiser fills.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue/identify_fields.h"

namespace {

// Rows per kind, in IDD_TYPE order.
const int kExpectedRows[MAX_IDD_TYPE] = {353, 426, 426, 30, 919, 80, 6, 2, 2, 9, 2, 2, 2,
                                         3,   3,   3,   2,  2,   2,  946, 90, 4, 4, 3, 5};

// Each row is read as one of three sorts: a zero-size row is a repeat marker, a bit row describes
// part of a word field, and the rest are field heads. A single pass over the rows checks how these
// may follow one another.
TEST(IdentifyTablesTest, EveryKindHasItsRowCountAndShape) {
  for (int nKind = 0; nKind < MAX_IDD_TYPE; ++nKind) {
    const IDD_TABLE& t = gaIddTables[nKind];
    EXPECT_EQ(t.eKind, nKind);
    EXPECT_EQ(t.nRows, kExpectedRows[nKind]) << "kind " << nKind;
    int nOpenMarkers = 0;
    const idAttr* pHead = nullptr;
    for (int i = 0; i < t.nRows; ++i) {
      const idAttr& r = t.pRows[i];
      if (r.wsize == 0) {
        ASSERT_TRUE(strcmp(r.desc, IDD_REPEAT_START) == 0 || strcmp(r.desc, IDD_REPEAT_END) == 0) << nKind << ":" << i;
        nOpenMarkers += strcmp(r.desc, IDD_REPEAT_START) == 0 ? 1 : -1;
        // The count rises at a start marker and falls at an end marker, so 2 would mean a nested
        // repeat and -1 an end without a start.
        EXPECT_TRUE(nOpenMarkers == 0 || nOpenMarkers == 1) << nKind << ":" << i;
        // A marker cuts the link to the last head, so a bit row directly after it fails; each
        // repeat block must open with its own head.
        pHead = nullptr;
      } else if (r.isBit) {
        ASSERT_NE(pHead, nullptr) << nKind << ":" << i;
        // Bit rows carry the start word of the head above them, however many bit rows stand
        // between.
        EXPECT_EQ(r.wstart, pHead->wstart) << nKind << ":" << i << " " << r.desc;
      } else {
        pHead = &r;
      }
    }
    EXPECT_EQ(nOpenMarkers, 0) << "kind " << nKind;
  }
}

TEST(IdentifyTablesTest, NvmeTablesEndWithTheirArrayAndListEveryElement) {
  for (int nKind : {NVME_IDD, NVME3_IDD, NVME_NAMESPACE_IDD, NVME3_NAMESPACE_IDD}) {
    const IDD_TABLE& t = gaIddTables[nKind];
    EXPECT_STREQ(t.pRows[t.nRows - 1].desc, IDD_REPEAT_END) << nKind;
    const bool bController = nKind == NVME_IDD || nKind == NVME3_IDD;
    int nHeads = 0, nLast = -1;
    for (int i = 0; i < t.nRows; ++i) {
      if (strcmp(t.pRows[i].desc, bController ? "ps" : "lbaf") == 0) {
        ++nHeads;
        // Strictly rising start words rule out an element listed twice or out of order.
        EXPECT_GT(t.pRows[i].wstart, nLast);
        nLast = t.pRows[i].wstart;
      }
    }
    EXPECT_EQ(nHeads, bController ? 32 : 6) << nKind;
    // The last power state starts at 2048 + 31 * 32 = 3040, and the last LBA format at 128 + 5 * 4
    // = 148.
    EXPECT_EQ(nLast, bController ? 2048 + 31 * 32 : 128 + 5 * 4) << nKind;
  }
}

TEST(IdentifyTablesTest, ShippedRowsGivenInFull) {
  const IDD_TABLE& acs3 = gaIddTables[CLIENT_ACS3_IDD];
  const IDD_TABLE& acs4 = gaIddTables[CLIENT_ACS4_IDD];
  // Returns the first row whose label matches exactly, so a label used by several rows gives the
  // earliest one.
  auto find = [](const IDD_TABLE& t, const char* strLabel) -> const idAttr* {
    for (int i = 0; i < t.nRows; ++i) {
      if (strcmp(t.pRows[i].desc, strLabel) == 0) return &t.pRows[i];
    }
    return nullptr;
  };
  for (const IDD_TABLE* t : {&acs3, &acs4}) {
    const idAttr* pFw = find(*t, "(QY) Internal FW Version");
    ASSERT_NE(pFw, nullptr);
    EXPECT_EQ(pFw->wstart, 129);
    EXPECT_EQ(pFw->wsize, 8);
    EXPECT_FALSE(pFw->isStr);
    const idAttr* pMpn = find(*t, "MPN");
    ASSERT_NE(pMpn, nullptr);
    EXPECT_EQ(pMpn->wstart, 147);
    EXPECT_EQ(pMpn->wsize, 7);
  }
  EXPECT_NE(find(acs4, "1 = ACS-4 commands allowed by sanitize bit"), nullptr);
  EXPECT_EQ(find(acs3, "1 = ACS-4 commands allowed by sanitize bit"), nullptr);
  // The ATA8-ACS table shows words 129-159 as one row.
  const idAttr* pVendor = find(gaIddTables[PVN_ONE_CLIENT_IDD], "Vendor Specific");
  ASSERT_NE(pVendor, nullptr);
  // Words 129 to 159, both included, make 159 - 129 + 1 = 31.
  EXPECT_EQ(pVendor->wsize, 31);
  // A label over several lines keeps its line breaks.
  bool bMultiLine = false;
  const IDD_TABLE& ctrl = gaIddTables[NVME_IDD];
  for (int i = 0; i < ctrl.nRows; ++i) {
    // The 33 compared characters include the line break, so a label that ends or goes on without
    // one there does not match.
    bMultiLine = bMultiLine || strncmp(ctrl.pRows[i].desc, "1 = Max Power Scale 0.0001 Watts\n", 33) == 0;
  }
  EXPECT_TRUE(bMultiLine);
}

TEST(IdentifyTablesTest, EachInitialiserFillsOnlyItsKinds) {
  const idAttr* tables[MAX_IDD_TYPE] = {};
  int counts[MAX_IDD_TYPE] = {};
  InitAttribute(tables, counts);
  // The array starts out all null, so a non-null slot is one that the call filled.
  for (int k = 0; k < MAX_IDD_TYPE; ++k) EXPECT_EQ(tables[k] != nullptr, k <= SAS_INQ_DATA) << k;
  const idAttr* nvmeTables[MAX_IDD_TYPE] = {};
  int nvmeCounts[MAX_IDD_TYPE] = {};
  NVMEInitAttribute(nvmeTables, nvmeCounts);
  for (int k = 0; k < MAX_IDD_TYPE; ++k) {
    EXPECT_EQ(nvmeTables[k] != nullptr, k >= NVME_IDD) << k;
    if (k >= NVME_IDD) {
      EXPECT_EQ(nvmeCounts[k], kExpectedRows[k]);
    }
  }
}

}  // namespace
