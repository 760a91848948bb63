// The model tables and their lookups.
#include "catalogue/model_catalogue.h"

#include <cstring>

#include "config/qpx_config.h"

namespace {

// Both rejection paths of GetDriveModelStringFromEnum return this array, so its callers get a
// printable text and never a null.
const char kUnsupportedModelString[] = "Unsupported Model";

// One range of models: its base, its display strings and their count.
typedef struct _MODEL_RANGE {
    // The model value of string 0; value and index convert by adding or subtracting it.
    int nBase;
    const char* const* pStrings;
    int nCount;
} MODEL_RANGE;

// The ranges in the order the text search visits them.
const MODEL_RANGE kModelRanges[] = {
    {SATA_MODEL_BASE, SATA_DRIVE_MODEL_STRING, SATA_MODEL_COUNT},
    {SAS_MODEL_BASE, SAS_DRIVE_MODEL_STRING, SAS_MODEL_COUNT},
    {NVME_MODEL_BASE, NVME_DRIVE_MODEL_STRING, NVME_MODEL_COUNT},
};

}  // namespace

// The position is the model's value: the trailing comments give the value of each line's first
// string, so "H870", the last one on the 1006 line, is 1011. Inserting a string in the middle
// would shift every later model. A missing string would leave a null pointer that the text search
// hands to strstr.
const char* const SATA_DRIVE_MODEL_STRING[SATA_MODEL_COUNT] = {
    "K260",     "G620M",   "G620E",   "G640M",   "G580",    "H820",     // 1000
    "H820DC",   "H820IT",  "H820ITL", "H840",    "H840DC",  "H870",     // 1006
    "H930",     "JV240",   "JV310",   "JV470",   "RK130",   "RK280",    // 1012
    "3R60",     "3R80",    "6K20ECO", "6K20PRO", "6K20MAX", "RK350",    // 1018
    "6N30ECO",  "6N30PRO", "6N30MAX", "JV620",   "6N31",    "6N32",     // 1024
    "RK710",    "3W50",    "JV880",   "RK590",   "RK591",   "6T50MAX",  // 1030
    "6T50PRO",  "6T50BOOT", "JV621",  "RK592",   "RK593",   "RK594",    // 1036
    "JV624",    "DASK1",   "6V80MAX", "6V80PRO", "6V80BOOT",            // 1042
};

const char* const SAS_DRIVE_MODEL_STRING[SAS_MODEL_COUNT] = {
    "W724DC", "W736DC", "W758DC", "W759DC", "DASK2",                    // 2000
};

const char* const NVME_DRIVE_MODEL_STRING[NVME_MODEL_COUNT] = {
    "4G10ECO", "4G10MAX", "8M60MAX", "8M60PRO", "8P70ECO", "8P70MAX",   // 3000
    "8P70PRO", "SKARUL",  "1X80",    "4J30ECO", "4J30MAX", "4J30PRO",   // 3006
    "Y3",      "Y8",      "8S90PRO", "8S90MAX", "1U70IT",  "8S90ECO",   // 3012
    "1Z40",    "1X80S",   "Y3W2",    "1X90",    "R7",      "1Z40V",     // 3018
    "4L60PRO", "4L60MAX", "1Z60",    "Y6",      "Y2S",     "PRYLE",     // 3024
    "2Q60",    "1W50",    "Y9",      "3H10",    "4L75PRO", "4L75MAX",   // 3030
    "9H60PRO", "9H60MAX", "3H30",    "5Y70",    "1W30",    "1W50BGA",   // 3036
};

// Runs parallel to NVME_DRIVE_MODEL_STRING, so a change to one needs the same change at the same
// index of the other. Index 7, for example, is "SKARUL" there and "Skarul" here, both for 3007.
const char* const NVME_INTERNAL_DRIVE_MODEL_NAMES[NVME_MODEL_COUNT] = {
    "Vormel",    "Vormel",    "Tosk",      "Tosk",        "Holvenark", "Holvenark",  // 3000
    "Holvenark", "Skarul",    "Mirovelle", "Drevik",      "Drevik",    "Drevik",     // 3006
    "Pellwick",  "Mirovelle", "Vosk",      "Vosk",        "Galdo",     "Vosk",       // 3012
    "Morvane",   "Mirovelle", "Pellwick2", "Pellwick2",   "Brenu",     "MorvaneV",   // 3018
    "Tirnel",    "Tirnel",    "Orvid",     "Lumer",       "Orvid",     "Pryle",      // 3024
    "Sabrune",   "SabruneV",  "Sabrune",   "Dornavellet", "Ulmar",     "Ulmar",      // 3030
    "Ulmar",     "Ulmar",     "UlmarQLC",  "U740",        "Corvanel",  "Tebrun",     // 3036
};

// Found by comparing codes, not by index, so the rows need not follow the enumeration order. Some
// models with a display string have no row, RK130 for one, and no product code leads to them.
const DRIVE_MODEL_CODE DriveModels[SATA_PRODUCT_CODE_COUNT] = {
    {qpxconfig::kSataProductCodeK260, K260},
    {qpxconfig::kSataProductCodeH820, H820},
    {qpxconfig::kSataProductCodeH840, H840},
    {qpxconfig::kSataProductCodeH870, H870},
    {qpxconfig::kSataProductCodeH820DC, H820DC},
    {qpxconfig::kSataProductCodeJV240, JV240},
    {qpxconfig::kSataProductCodeJV310, JV310},
    {qpxconfig::kSataProductCodeH930, H930},
    {qpxconfig::kSataProductCodeG620M, G620M},
    {qpxconfig::kSataProductCodeH840DC, H840DC},
    {qpxconfig::kSataProductCodeG620E, G620E},
    {qpxconfig::kSataProductCodeH820IT, H820IT},
    {qpxconfig::kSataProductCodeG640M, G640M},
    {qpxconfig::kSataProductCodeG580, G580},
    {qpxconfig::kSataProductCodeJV470, JV470},
    {qpxconfig::kSataProductCodeS3R60, S3R60},
    {qpxconfig::kSataProductCodeS6K20ECO, S6K20ECO},
    {qpxconfig::kSataProductCodeS6K20PRO, S6K20PRO},
    {qpxconfig::kSataProductCodeS6K20MAX, S6K20MAX},
    {qpxconfig::kSataProductCodeS6N30ECO, S6N30ECO},
    {qpxconfig::kSataProductCodeS6N30PRO, S6N30PRO},
    {qpxconfig::kSataProductCodeS6N30MAX, S6N30MAX},
    {qpxconfig::kSataProductCodeS6N31, S6N31},
    {qpxconfig::kSataProductCodeS6N32, S6N32},
    {qpxconfig::kSataProductCodeRK710, RK710},
    {qpxconfig::kSataProductCodeS3W50, S3W50},
    {qpxconfig::kSataProductCodeJV880, JV880},
    {qpxconfig::kSataProductCodeS6T50PRO, S6T50PRO},
    {qpxconfig::kSataProductCodeS6T50MAX, S6T50MAX},
    {qpxconfig::kSataProductCodeS6T50BOOT, S6T50BOOT},
    {qpxconfig::kSataProductCodeS6V80PRO, S6V80PRO},
    {qpxconfig::kSataProductCodeS6V80MAX, S6V80MAX},
    {qpxconfig::kSataProductCodeS6V80BOOT, S6V80BOOT},
};

// Picks the range by comparing the value with the bases, then indexes its strings. 2004 selects
// the SAS range, gives index 4 and returns "DASK2"; 1999 stays in the SATA range, gives index 999
// and is rejected as past the last row.
const char* GetDriveModelStringFromEnum(DRIVE_MODEL eModel)
{
    // The range a value belongs to: 1000-1999, 2000-2999, 3000 and above.
    const int nModel = static_cast<int>(eModel);
    // With everything below the lowest base gone here, nIndex cannot become negative later, which
    // is why only its upper end is checked.
    if (nModel < SATA_MODEL_BASE) {
        return kUnsupportedModelString;
    }
    const MODEL_RANGE* pRange = &kModelRanges[0];
    // The highest base has to be tested first, because an NVMe value would also pass the SAS test.
    if (nModel >= NVME_MODEL_BASE) {
        pRange = &kModelRanges[2];
    } else if (nModel >= SAS_MODEL_BASE) {
        pRange = &kModelRanges[1];
    }
    const int nIndex = nModel - pRange->nBase;
    if (nIndex >= pRange->nCount) {
        return kUnsupportedModelString;
    }
    return pRange->pStrings[nIndex];
}

const char* GetInternalDriveFamilyForNVME(DRIVE_MODEL eModel)
{
    // SATA and SAS values come out negative, 1011 for instance as -1989, so the lower bound check
    // is what turns them away.
    const int nIndex = static_cast<int>(eModel) - NVME_MODEL_BASE;
    if (nIndex < 0 || nIndex >= NVME_MODEL_COUNT) {
        return nullptr;
    }
    return NVME_INTERNAL_DRIVE_MODEL_NAMES[nIndex];
}

DRIVE_MODEL GetDriveModelEnumFromString(const char* strText)
{
    if (strText == nullptr) {
        return UNSUPPORTED_MODEL;
    }
    // The table string must contain the text, not the other way round.
    for (const MODEL_RANGE& sRange : kModelRanges) {
        // The earliest match wins, so a partial text gives the lowest model value within the first
        // range that has one: "6V80" gives 1044 ("6V80MAX"), and "DASK" gives the SATA model
        // "DASK1" before the SAS range is looked at. The match is case-sensitive.
        for (int nIndex = 0; nIndex < sRange.nCount; ++nIndex) {
            if (strstr(sRange.pStrings[nIndex], strText) != nullptr) {
                return static_cast<DRIVE_MODEL>(sRange.nBase + nIndex);
            }
        }
    }
    return UNSUPPORTED_MODEL;
}

DRIVE_MODEL GetDriveModelFromProductCode(const char* strCode)
{
    if (strCode == nullptr) {
        return UNSUPPORTED_MODEL;
    }
    for (const DRIVE_MODEL_CODE& sRow : DriveModels) {
        // The whole string has to match, including case, so a caller must pass the code alone and
        // terminated, not the part number that contains it.
        if (strcmp(sRow.strModelCode, strCode) == 0) {
            return sRow.cDriveModel;
        }
    }
    return UNSUPPORTED_MODEL;
}
