/*
 * Copies row pointers and counts out of gaIddTables for one inclusive range of kinds; the kind
 * itself is the index, so the table rows must stay in IDD_TYPE order.
 */
#include "catalogue/identify_fields.h"

namespace {

void StoreTables(int nFirst, int nLast, const idAttr** tables, int* counts) {
  for (int nKind = nFirst; nKind <= nLast; ++nKind) {
    tables[nKind] = gaIddTables[nKind].pRows;
    counts[nKind] = gaIddTables[nKind].nRows;
  }
}

}  // namespace

void InitAttribute(const idAttr** tables, int* counts) { StoreTables(PVN_ONE_CLIENT_IDD, SAS_INQ_DATA, tables, counts); }

void NVMEInitAttribute(const idAttr** tables, int* counts) {
  StoreTables(NVME_IDD, NVME3_ASYNC_EVENT_CONFIG_FEATURE, tables, counts);
}
