// The drive model catalogue: the display strings and NVMe family names of the
// models, the product codes of the SATA models, and the lookups over them.
// The string tables are indexed by the model's value minus the base of its
// range.
#pragma once

#include "record/drive_model.h"

// Display strings of the models, index = value minus the range base.
extern const char* const SATA_DRIVE_MODEL_STRING[SATA_MODEL_COUNT];
extern const char* const SAS_DRIVE_MODEL_STRING[SAS_MODEL_COUNT];
extern const char* const NVME_DRIVE_MODEL_STRING[NVME_MODEL_COUNT];
// Internal family (controller) names of the NVMe models; several models share
// one name.
extern const char* const NVME_INTERNAL_DRIVE_MODEL_NAMES[NVME_MODEL_COUNT];

// One row of the SATA product-code table: the two-character product code at
// positions 11 and 12 of the maker's part number, and the model it names.
typedef struct _DRIVE_MODEL_CODE {
    const char* strModelCode;
    DRIVE_MODEL cDriveModel;
} DRIVE_MODEL_CODE, *PDRIVE_MODEL_CODE;

constexpr int SATA_PRODUCT_CODE_COUNT = 33;

// The SATA product codes, searched first to last; every row names a model.
extern const DRIVE_MODEL_CODE DriveModels[SATA_PRODUCT_CODE_COUNT];

// The display string of a model: "Unsupported Model" for 999 and below (so
// also for UNKNOWN_QUVERA_MODEL) and for a number beyond its range's last
// row. Points into the constant tables; never freed or written.
const char* GetDriveModelStringFromEnum(DRIVE_MODEL eModel);

// The internal family name of an NVMe model; null for any other value.
const char* GetInternalDriveFamilyForNVME(DRIVE_MODEL eModel);

// The first model, searching the SATA, then the SAS, then the NVMe strings in
// value order, whose display string contains strText; UNSUPPORTED_MODEL when
// none does or strText is null. The empty text matches the first SATA row.
DRIVE_MODEL GetDriveModelEnumFromString(const char* strText);

// The model of the first DriveModels row whose code equals strCode exactly;
// UNSUPPORTED_MODEL when no row does or strCode is null.
DRIVE_MODEL GetDriveModelFromProductCode(const char* strCode);
