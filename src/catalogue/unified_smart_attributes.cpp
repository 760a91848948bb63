/*
 * Gives names to unified SMART attribute ids and translates them into the ATA ids that a customer
 * sees on a given drive. Translation starts from the model, which selects a family function; that
 * function finds the unified id's row in its family table and returns the column for the customer.
 * A result of 0 stands for no id, whether the model has no family, the table has no row or the
 * customer's column is empty. The naming part is separate and depends on neither model nor
 * customer.
 */
#include "catalogue/unified_smart_attributes.h"

#include <cstddef>

#include "catalogue/sata_attribute_lookup.h"

namespace {

// Keyed by unified ids, not ATA ids: 5 is the power-on hours here. The search compares ids and
// does not index, so gaps are allowed; 119 and 120 have no row and give "Unknown".
const SATA_ATTRIBUTE_TEXT_ROW kUnifiedNameRows[] = {
    {1, "Raw Read Error Rate"},
    {2, "Reallocated Sector Count"},
    {3, "Reallocated Page Count"},
    {4, "Reallocated NAND Block Count"},
    {5, "Power-On Hours Count"},
    {6, "Meta Rebuild Count"},
    {7, "Power Cycle Count"},
    {8, "Soft Error Rate"},
    {9, "Device Capacity (GB)"},
    {10, "User Capacity (LBA)"},
    {11, "Used Reserved Block Count"},
    {12, "Program Fail Count"},
    {13, "Erase Fail Count"},
    {14, "Block Wear-Leveling Count"},
    {15, "Unexpected Power Loss Count"},
    {16, "Worst Erase Count"},
    {17, "Unaligned Access Count"},
    {18, "SATA Interface Downshift"},
    {19, "Error Correction Count"},
    {20, "Reported Uncorrectable Errors (Online)"},
    {21, "Reported Uncorrectable Errors (Online + Offline)"},
    {22, "Command Time Out Count"},
    {23, "Factory Bad Block Count"},
    {24, "Enclosure Temperature"},
    {25, "Cumulative Corrected ECC (Host)"},
    {26, "Reallocation Event Count"},
    {27, "Current Pending ECC Count"},
    {28, "SMART Offline Scan Uncorrectable Error Count"},
    {29, "Ultra-DMA CRC Error Count"},
    {30, "Percent Lifetime Remaining"},
    {31, "Write Error Rate"},
    {32, "Total Bytes Read"},
    {33, "Power-On Minutes"},
    {34, "Write Protect Progress"},
    {35, "ECC Bits Corrected"},
    {36, "UECC and CECC Count"},
    {37, "Cumulative NAND Pages Programmed"},
    {38, "Cumulative Host Sectors Written"},
    {39, "Host Program Page Count"},
    {40, "FTL Program Page Count"},
    {41, "Host Read Page Count"},
    {42, "FTL Read Page Count"},
    {43, "Worst Program Fail Count"},
    {44, "Worst Erase Fail Count"},
    {45, "Worst Used Reserved Block Count"},
    {46, "Unused Reserved (Spare) Block Count"},
    {47, "UECC Rate"},
    {48, "Total LBA Written"},
    {49, "Total LBA Read"},
    {50, "FTL Die Rebuilds"},
    {51, "Total Reserved Block Count"},
    {52, "Power Interrupt Count"},
    {53, "Write Amplification"},
    {54, "Life Gauge"},
    {55, "DPP Error Count (JXC)"},
    {56, "DPP Error Count (JXE)"},
    {57, "DPP Error Rate (JXE)"},
    {58, "Cumulative Programmed NAND GB"},
    {59, "Host Program GB"},
    {60, "Current Pending Sector Count"},
    {61, "Percent Lifetime Used"},
    {62, "RAIN Success Recover Page Count"},
    {63, "RAIN Fail Recover Page Count"},
    {64, "RAIN Fail Recover Valid Page Count"},
    {65, "RLC Success Recover Page Count"},
    {66, "RLC Fail Recover Page Count"},
    {67, "Power Holdup Circuit Failure"},
    {68, "Cumulative Corrected ECC (Host and BG)"},
    {69, "Reallocated Block Count"},
    {70, "Media Wear Out Count Down (Zorvek Spec 3.17)"},
    {71, "Media Wear Out Count Down (Zorvek Spec 4.02)"},
    {72, "Firmware Assert Count"},
    {73, "DevSleep Cycle Count"},
    {74, "DEVSLP Assertion_Deassertion Count"},
    {75, "Transition to Partial Count"},
    {76, "Transition to Slumber Count"},
    {77, "Enter/Exit Thermal Throttling"},
    {78, "Critical Thermal Level Count"},
    {79, "IC Communication Error Count"},
    {80, "Forced Unit Access Command Count"},
    {81, "Flush Cache Command Count"},
    {82, "Logical Space Used Percentage"},
    {83, "TLC Direct Program Page Count"},
    {84, "Aborted Firmware Download Count"},
    {85, "VU Unlock Attempts"},
    {86, "Failed ATA Security Password Attempts"},
    {87, "SATA Interface Code Violation Count"},
    {88, "SATA Interface CRC Error Count"},
    {89, "SATA Interface Disparity Error Count"},
    {90, "SATA Interface Rx FIS Type Error Count"},
    {91, "SATA Interface Tx FIS Type Error Count"},
    {92, "SATA Interface Error Count"},
    {93, "Unused Reserved (Spare) Block Count Enhance"},
    {94, "Minimum Erase Count"},
    {95, "Total Erase Count"},
    {96, "Raw Capacity"},
    {97, "Total Spare Blocks at Manufacturing End (Time 0)"},
    {98, "Max Erase Count Delta"},
    {99, "Current Temperature"},
    {100, "Life Gauge (Zorvek)"},
    {101, "Percent of Rated Lifetime Remaining"},
    {102, "Percent Lifetime Remaining (Varn)"},
    {103, "Total Block Stripe Count for User Data"},
    {104, "Free Block Stripe Count for User Data"},
    {105, "Block Stripe Size (User Data)"},
    {106, "Translation Unit Size"},
    {107, "Total Host Accessible TU Count"},
    {108, "Total Mapped Host TU Count"},
    {109, "Power Consumption (Datasheet)"},
    {110, "Power Holdup Circuit Failure or Security Locked for Flush Fail Detected (JXE)"},
    {111, "SATA System Crash Protection (SCP) Assert"},
    {112, "Unused Reserved(Spare) Block Count(Kelzor)"},
    {113, "DIPM Enabled Count"},
    {114, "DIPM Disabled Count"},
    {115, "Device Sleep Enabled Count"},
    {116, "Device Sleep Disabled Count"},
    {117, "HIPM Slumber Count"},
    {118, "HIPM Partial Count"},
    {121, "Integrity Scan Completed Count"},
    {122, "Integrity Scan Folding Completed Count"},
};

// The count comes from the array's size, so a new name row is picked up without another edit.
const SATA_ATTRIBUTE_TABLE kUnifiedNames = {"GetUnifiedSMARTAttributeString", kUnifiedNameRows,
                                            sizeof kUnifiedNameRows / sizeof kUnifiedNameRows[0]};

// The family tables: the unified id, then the ATA id each group of customers
// sees (0: none). INCOMPLETE: the maker's full tables were not given; each
// holds the rows known so far, and a unified id missing from a table
// translates to 0.
struct TOLVIN_ROW { unsigned short usInternalId, usDistyId, usVarnId, usJXClient, usJXValue, usJXIss, usZorvekId; };
// The row types differ in their customer columns, and the tables fill them by position, so a
// column that is added or moved has to be changed in every row of its table. This one has no
// usJXIss, which is why JXE gets the usDistyId column in this family.
struct TARVOLEN_ROW { unsigned short usInternalId, usDistyId, usVarnId, usJXClient, usJXValue, usZorvekId; };
// The JXE column comes before the JXI one here, the reverse of TOLVIN_ROW, where JXI reads
// usJXClient and JXE the later usJXIss.
struct MERIDANE_ROW { unsigned short usInternalId, usDistyId, usVarnId, usJXEId, usJXIId, usZorvekId, usUZRId; };
struct RUVELIN_ROW { unsigned short usInternalId, usDistyId, usVarnId, usJXEId, usZorvekId; };
struct HOLLISFERN_ROW { unsigned short usInternalId, usDistyId, usJXEId, usZorvekId; };

// In the row for unified id 22, JXI, JX and JXA see 188, JXE sees 8, and the other customers get
// 0.
const TOLVIN_ROW kTolvin[] = {
    {1, 1, 0, 1, 1, 1, 0},
    {22, 0, 0, 188, 188, 8, 0},
    {30, 202, 238, 0, 0, 0, 0},
    {71, 0, 0, 0, 0, 0, 233},
};
// An array needs at least one element and FindRow takes its size from the type, so a row of zeros
// holds the place. FindRow refuses id 0, so this row is never returned.
const TARVOLEN_ROW kTarvolen[] = {
    {0, 0, 0, 0, 0, 0},  // no row known yet; id 0 is never a unified id
};
// The row for unified id 24 gives 190 to ZORVEK and UZR and 194 to everyone else. In the row for
// 67 only VARN and UZR (201) and the JXI column (175) have an id.
const MERIDANE_ROW kMeridane[] = {
    {6, 0, 0, 11, 0, 103, 103},
    {24, 194, 194, 194, 194, 190, 190},
    {30, 202, 0, 0, 0, 173, 173},
    {67, 0, 201, 0, 175, 0, 201},
};
const RUVELIN_ROW kRuvelin[] = {
    {112, 180, 0, 0, 0},
};
const HOLLISFERN_ROW kHollisfern[] = {
    {30, 202, 0, 0},
};

// Works for each family's row type because all of them have usInternalId. The result points into
// the constant table, or is null when no row has the id.
template <typename ROW, size_t N>
const ROW* FindRow(const ROW (&rows)[N], unsigned short usId) {
  // Id 0 must never match, or the row of zeros in kTarvolen would count as found.
  for (const ROW& r : rows)
    if (usId != 0 && r.usInternalId == usId) return &r;
  return nullptr;
}

}  // namespace

void GetUnifiedSMARTAttributeString(int nSmartIdVal, int nBufferSize, char* strSmartString) {
  LookupSataAttributeText(&kUnifiedNames, nSmartIdVal, nBufferSize, strSmartString);
}

// A customer without a case of its own, UZA for example, reads usDistyId. Unified id 30 therefore
// gives 238 for VARN, 202 for UZA and 0 for ZORVEK, whose column is empty in that row.
unsigned short GetUnifiedSMARTAttribute_Tolvin_ExternalId(DRIVE_CUSTOMER c, unsigned short usAttributeId) {
  const TOLVIN_ROW* r = FindRow(kTolvin, usAttributeId);
  if (!r) return 0;
  switch (c) {
    case VARN: return r->usVarnId;
    case JX:
    case JXA: return r->usJXValue;
    case ZORVEK: return r->usZorvekId;
    case JXI: return r->usJXClient;
    case JXE: return r->usJXIss;
    default: return r->usDistyId;
  }
}

// The same scheme as for Tolvin, except that JXE has no case and takes the default column.
unsigned short GetUnifiedSMARTAttribute_Tarvolen_ExternalId(DRIVE_CUSTOMER c, unsigned short usAttributeId) {
  const TARVOLEN_ROW* r = FindRow(kTarvolen, usAttributeId);
  if (!r) return 0;
  switch (c) {
    case VARN: return r->usVarnId;
    case JX:
    case JXA: return r->usJXValue;
    case ZORVEK: return r->usZorvekId;
    case JXI: return r->usJXClient;
    default: return r->usDistyId;
  }
}

// The only family with a column for UZR; in the others UZR takes the default. JX, JXI and JXA
// share one column here, while Tolvin and Tarvolen keep JXI apart. Unified id 30 gives 173 for
// ZORVEK and UZR and 202 by default.
unsigned short GetUnifiedSMARTAttribute_Meridane_ExternalId(DRIVE_CUSTOMER c, unsigned short usAttributeId) {
  const MERIDANE_ROW* r = FindRow(kMeridane, usAttributeId);
  if (!r) return 0;
  switch (c) {
    case VARN: return r->usVarnId;
    case JX:
    case JXI:
    case JXA: return r->usJXIId;
    case ZORVEK: return r->usZorvekId;
    case JXE: return r->usJXEId;
    case UZR: return r->usUZRId;
    default: return r->usDistyId;
  }
}

// JX, JXI and JXA have no case here and read the default column, so unified id 112 gives them 180,
// while VARN, ZORVEK and JXE get 0.
unsigned short GetUnifiedSMARTAttribute_Ruvelin_ExternalId(DRIVE_CUSTOMER c, unsigned short usAttributeId) {
  const RUVELIN_ROW* r = FindRow(kRuvelin, usAttributeId);
  if (!r) return 0;
  switch (c) {
    case VARN: return r->usVarnId;
    case ZORVEK: return r->usZorvekId;
    case JXE: return r->usJXEId;
    default: return r->usDistyId;
  }
}

// VARN also falls to the default here: unified id 30 gives it 202, but ZORVEK and JXE get 0.
unsigned short GetUnifiedSMARTAttribute_Hollisfern_ExternalId(DRIVE_CUSTOMER c, unsigned short usAttributeId) {
  const HOLLISFERN_ROW* r = FindRow(kHollisfern, usAttributeId);
  if (!r) return 0;
  switch (c) {
    case ZORVEK: return r->usZorvekId;
    case JXE: return r->usJXEId;
    default: return r->usDistyId;
  }
}

// The range tests rely on the order of the model values: RK710 to JV880 is 1030 to 1032, S6K20ECO
// to S6K20MAX is 1020 to 1022, and S6N30ECO to S6N30MAX is 1024 to 1026. A model given a value
// inside one of these ranges would join that family unasked. The families do not overlap, so the
// order of the tests does not matter.
unsigned short GetUnifiedSMARTAttributeExternalIdFor(DRIVE_MODEL m, DRIVE_CUSTOMER c, unsigned short usAttributeId) {
  if (m == JV470 || m == S3R60 || m == S3R80) return GetUnifiedSMARTAttribute_Tolvin_ExternalId(c, usAttributeId);
  if (m >= RK710 && m <= JV880) return GetUnifiedSMARTAttribute_Tarvolen_ExternalId(c, usAttributeId);
  if (m >= S6K20ECO && m <= S6K20MAX) return GetUnifiedSMARTAttribute_Meridane_ExternalId(c, usAttributeId);
  if (m >= S6N30ECO && m <= S6N30MAX) return GetUnifiedSMARTAttribute_Ruvelin_ExternalId(c, usAttributeId);
  if (m == S6N31 || m == S6N32) return GetUnifiedSMARTAttribute_Hollisfern_ExternalId(c, usAttributeId);
  // A model outside the five families gets the same 0 as an id without a row, so a caller cannot
  // tell the two apart.
  return 0;
}
