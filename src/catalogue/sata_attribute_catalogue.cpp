/*
 * Chooses the text for a SMART attribute in two steps: the drive's model and customer select a
 * rule, and the rule supplies one lookup for names and one for legends. The rules are tried in
 * order and the first match decides, so their order carries meaning. Only the general rule at the
 * end also consults a short list of fixed texts, which take priority over its tables. Both public
 * functions go through WriteSataAttributeText and differ only in a flag, so a drive's name and
 * legend come from the same rule. All the tables here are constant.
 */
#include "catalogue/sata_attribute_catalogue.h"

#include "catalogue/sata_attribute_lookup.h"
#include "catalogue/sata_attribute_tables.h"

namespace {

// A set of enumeration values (models or customers); an empty set matches any.
typedef struct _SATA_ATTRIBUTE_VALUE_SET {
    // Borrowed from one of the constant arrays below; the set does not own it.
    const int* pValues;
    // Zero is the wildcard, so a set with no values matches everything, not nothing.
    int nCount;
} SATA_ATTRIBUTE_VALUE_SET;

// Deduces the count from the array type, so adding a model to a group needs no second edit. The
// set keeps the array's address, so the array must outlive it; the namespace-scope arrays here do.
template <int N>
constexpr SATA_ATTRIBUTE_VALUE_SET ValueSet(const int (&aValues)[N]) {
    return {aValues, N};
}
constexpr SATA_ATTRIBUTE_VALUE_SET gAnyValue = {nullptr, 0};

// Models and customers are both compared as plain integers, which lets one set type serve the two
// enumerations.
bool IsInValueSet(const SATA_ATTRIBUTE_VALUE_SET& set, int nValue) {
    if (set.nCount == 0) {
        return true;
    }
    for (int i = 0; i < set.nCount; ++i) {
        if (set.pValues[i] == nValue) {
            return true;
        }
    }
    return false;
}

// Model groups that have tables of their own.
constexpr int gaModelsRK130[] = {RK130};
constexpr int gaModelsRK280[] = {RK280};
constexpr int gaModelsG620M[] = {G620M, G640M};
constexpr int gaModelsFamilyA[] = {JV470, S3R60, S3R80, RK350, JV620, RK710, S3W50, JV880,
                                   RK590, RK591, JV621, RK592, RK593, RK594, JV624, DASK1};
// These models are also in gaModelsFamilyA. Their rule stands after the family's customer rules
// and before its catch-all, so RK593 uses the family's table for VARN but its own table for a
// customer such as UZA.
constexpr int gaModelsBrannoway[] = {RK593, RK594, DASK1};
constexpr int gaModelsFamilyB[] = {S6K20ECO, S6K20PRO, S6K20MAX};

constexpr int gaCustomerVarn[] = {VARN};
constexpr int gaCustomerUza[] = {UZA};
constexpr int gaCustomerUzr[] = {UZR};
constexpr int gaCustomerZorvek[] = {ZORVEK};
constexpr int gaCustomerJxiJxa[] = {JXI, JXA};
// Used only by the rules for models outside the groups, where JXI and JXE share a table and JXA
// has a rule of its own. Inside families A and B it is JXI and JXA that share one, and JXE falls
// to the family's last rule.
constexpr int gaCustomerJxiJxe[] = {JXI, JXE};
constexpr int gaCustomerJxa[] = {JXA};

// One selection rule: the models and customers it covers and the name and
// legend tables it chooses. bFixedTexts marks the general rule, where a few
// enterprise models name two ids in their own way.
typedef struct _SATA_ATTRIBUTE_RULE {
    SATA_ATTRIBUTE_VALUE_SET sModels;
    SATA_ATTRIBUTE_VALUE_SET sCustomers;
    // Both lookups are called without a null check, so every rule has to supply the two of them.
    SATA_ATTRIBUTE_LOOKUP pfnName;
    SATA_ATTRIBUTE_LOOKUP pfnLegend;
    bool bFixedTexts;
} SATA_ATTRIBUTE_RULE;

// The first rule that covers the drive's model and customer decides. Model
// groups come first; a group's last rule takes its remaining customers.
const SATA_ATTRIBUTE_RULE gaSataAttributeRules[] = {
    {ValueSet(gaModelsRK130), gAnyValue, GetClientDriveSATA_SMART_ATTRIBUTEStringSMI,
     GetClientDriveSATA_SMART_ATTRIBUTELegendSMI, false},
    {ValueSet(gaModelsRK280), gAnyValue, GetClientDriveSATA_SMART_ATTRIBUTEStringSMIRK280,
     GetClientDriveSATA_SMART_ATTRIBUTELegendSMIRK280, false},
    {ValueSet(gaModelsG620M), ValueSet(gaCustomerUza), GetClientDriveSATA_SMART_ATTRIBUTEStringUZA_G620M,
     GetClientDriveSATA_SMART_ATTRIBUTELegendUZA_G620M, false},
    {ValueSet(gaModelsG620M), gAnyValue, GetClientDriveSATA_SMART_ATTRIBUTEString_G620M,
     GetClientDriveSATA_SMART_ATTRIBUTELegend_G620M, false},
    {ValueSet(gaModelsFamilyA), ValueSet(gaCustomerVarn), GetTolvinDriveSATA_SMART_ATTRIBUTEStringVarn,
     GetTolvinDriveSATA_SMART_ATTRIBUTELegendVarn, false},
    {ValueSet(gaModelsFamilyA), ValueSet(gaCustomerJxiJxa), GetDriveSATA_SMART_ATTRIBUTEStringJX,
     GetDriveSATA_SMART_ATTRIBUTELegendJX, false},
    {ValueSet(gaModelsFamilyA), ValueSet(gaCustomerZorvek), GetTarvolenDriveSATA_SMART_ATTRIBUTEStringZorvek,
     GetTarvolenDriveSATA_SMART_ATTRIBUTELegendZorvek, false},
    {ValueSet(gaModelsBrannoway), gAnyValue, GetBrannowaySATA_SMART_ATTRIBUTEString,
     GetBrannowaySATA_SMART_ATTRIBUTELegend, false},
    {ValueSet(gaModelsFamilyA), gAnyValue, GetTolvinDriveSATA_SMART_ATTRIBUTEString,
     GetTolvinDriveSATA_SMART_ATTRIBUTELegend, false},
    {ValueSet(gaModelsFamilyB), ValueSet(gaCustomerJxiJxa), GetDriveSATA_SMART_ATTRIBUTEStringJX,
     GetDriveSATA_SMART_ATTRIBUTELegendJX, false},
    {ValueSet(gaModelsFamilyB), ValueSet(gaCustomerVarn), GetMeridaneDriveSATA_SMART_ATTRIBUTEStringVarn,
     GetMeridaneDriveSATA_SMART_ATTRIBUTELegendVarn, false},
    {ValueSet(gaModelsFamilyB), ValueSet(gaCustomerZorvek), GetMeridaneDriveSATA_SMART_ATTRIBUTEStringZorvek,
     GetMeridaneDriveSATA_SMART_ATTRIBUTELegendZorvek, false},
    {ValueSet(gaModelsFamilyB), ValueSet(gaCustomerUza), GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZA,
     GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZA, false},
    {ValueSet(gaModelsFamilyB), ValueSet(gaCustomerUzr), GetMeridaneDriveSATA_SMART_ATTRIBUTEStringUZR,
     GetMeridaneDriveSATA_SMART_ATTRIBUTELegendUZR, false},
    {ValueSet(gaModelsFamilyB), gAnyValue, GetMeridaneDriveSATA_SMART_ATTRIBUTEString,
     GetMeridaneDriveSATA_SMART_ATTRIBUTELegend, false},
    {gAnyValue, ValueSet(gaCustomerZorvek), GetClientDriveSATA_SMART_ATTRIBUTEStringZorvek,
     GetClientDriveSATA_SMART_ATTRIBUTELegendZorvek, false},
    {gAnyValue, ValueSet(gaCustomerVarn), GetClientDriveSATA_SMART_ATTRIBUTEStringVarn,
     GetClientDriveSATA_SMART_ATTRIBUTELegendVarn, false},
    {gAnyValue, ValueSet(gaCustomerUza), GetClientDriveSATA_SMART_ATTRIBUTEStringUZA,
     GetClientDriveSATA_SMART_ATTRIBUTELegendUZA, false},
    {gAnyValue, ValueSet(gaCustomerJxiJxe), GetClientDriveSATA_SMART_ATTRIBUTEStringJX,
     GetClientDriveSATA_SMART_ATTRIBUTELegendJX, false},
    {gAnyValue, ValueSet(gaCustomerJxa), GetDriveSATA_SMART_ATTRIBUTEStringJX,
     GetDriveSATA_SMART_ATTRIBUTELegendJX, false},
    {gAnyValue, ValueSet(gaCustomerUzr), GetClientDriveSATA_SMART_ATTRIBUTEStringUZR,
     GetClientDriveSATA_SMART_ATTRIBUTELegendUZR, false},
    {gAnyValue, gAnyValue, GetClientDriveSATA_SMART_ATTRIBUTEStringCommon,
     GetClientDriveSATA_SMART_ATTRIBUTELegendCommon, true},
};

// Ids that some enterprise models name apart from the general tables.
constexpr int gaModelsIntegrityScan[] = {S6N30ECO, S6N30PRO, S6N30MAX, S6T50MAX, S6T50PRO, S6T50BOOT};
// A subset of gaModelsIntegrityScan: the 6T50 models get both fixed texts, the 6N30 models only
// the one for id 211.
constexpr int gaModelsLifetimeRemaining[] = {S6T50MAX, S6T50PRO, S6T50BOOT};

// One override: for these models the id gets this name and legend in place of the general table's.
typedef struct _SATA_ATTRIBUTE_FIXED_TEXT {
    SATA_ATTRIBUTE_VALUE_SET sModels;
    int nSmartId;
    const char* strName;
    const char* strLegend;
} SATA_ATTRIBUTE_FIXED_TEXT;

const SATA_ATTRIBUTE_FIXED_TEXT gaSataAttributeFixedTexts[] = {
    {ValueSet(gaModelsIntegrityScan), 211, "Integrity Scan Complete Count", "Count"},
    {ValueSet(gaModelsLifetimeRemaining), 202, "Percentage Lifetime Remaining", "% Lifetime Remaining"},
};

// Both sets of a rule must match. S6K20PRO for JXE passes the family B rules for JXI/JXA, VARN,
// ZORVEK, UZA and UZR and stops at that family's catch-all, so it never reaches the later rule
// that pairs JXE with any model.
const SATA_ATTRIBUTE_RULE& SelectSataAttributeRule(DRIVE_MODEL eModel, DRIVE_CUSTOMER eCustomer) {
    constexpr int nRules = static_cast<int>(sizeof(gaSataAttributeRules) / sizeof(gaSataAttributeRules[0]));
    // Leaves out the last rule, which matches everything and is returned when the loop finds
    // nothing. That rule must stay last, and new ones go before it; a narrower rule placed after a
    // wider one would never be chosen.
    for (int i = 0; i < nRules - 1; ++i) {
        const SATA_ATTRIBUTE_RULE& rule = gaSataAttributeRules[i];
        if (IsInValueSet(rule.sModels, static_cast<int>(eModel)) &&
            IsInValueSet(rule.sCustomers, static_cast<int>(eCustomer))) {
            return rule;
        }
    }
    return gaSataAttributeRules[nRules - 1];
}

// Null means there is no override, and the caller then goes on to the rule's own table.
const SATA_ATTRIBUTE_FIXED_TEXT* FindSataAttributeFixedText(DRIVE_MODEL eModel, int nSmartId) {
    for (const SATA_ATTRIBUTE_FIXED_TEXT& fixed : gaSataAttributeFixedTexts) {
        if (fixed.nSmartId == nSmartId && IsInValueSet(fixed.sModels, static_cast<int>(eModel))) {
            return &fixed;
        }
    }
    return nullptr;
}

// S6T50MAX for a customer without a rule ends at the general rule, so id 202 gives "Percentage
// Lifetime Remaining". The same drive for VARN takes the VARN rule, whose flag is false, and gets
// whatever that table holds for 202.
void WriteSataAttributeText(bool bLegend, int nSmartId, int nBufferSize, char* strOut, DRIVE_MODEL eModel,
                            DRIVE_CUSTOMER eCustomer) {
    const SATA_ATTRIBUTE_RULE& rule = SelectSataAttributeRule(eModel, eCustomer);
    if (rule.bFixedTexts) {
        const SATA_ATTRIBUTE_FIXED_TEXT* pFixed = FindSataAttributeFixedText(eModel, nSmartId);
        if (pFixed != nullptr) {
            // Goes through the same bounded copy as the table lookups, then returns so that the
            // general table does not overwrite the text.
            CopySataAttributeText(bLegend ? pFixed->strLegend : pFixed->strName, nBufferSize, strOut);
            return;
        }
    }
    (bLegend ? rule.pfnLegend : rule.pfnName)(nSmartId, nBufferSize, strOut);
}

}  // namespace

void GetClientDriveSATA_SMART_ATTRIBUTEString(int nSmartIdVal, int nBufferSize, char* strSmartString,
                                              DRIVE_MODEL eModel, DRIVE_CUSTOMER customerName) {
    WriteSataAttributeText(false, nSmartIdVal, nBufferSize, strSmartString, eModel, customerName);
}

// Legends take the same rule as names; only the lookup or the fixed text taken from it differs.
void GetClientDriveSATA_SMART_ATTRIBUTELegend(int nSmartId, int nBufferSize, char* strSmartLegend,
                                              DRIVE_MODEL eModel, DRIVE_CUSTOMER customerName) {
    WriteSataAttributeText(true, nSmartId, nBufferSize, strSmartLegend, eModel, customerName);
}
