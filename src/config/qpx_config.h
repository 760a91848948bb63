// The maker's configuration values: product codes, form-factor codes, PCI
// identifiers, and the constants that the drives check. One place to change
// each. Values that were not given to us are distinct placeholders of the
// stated width, marked as such beside them. The simulated drives read this
// unit too, because they must accept what the maker's drives accept.
#pragma once

#include <cstdint>

namespace qpxconfig {

// ---- SATA product codes (two characters of the part number) ---------------

// ---- SAS product codes ------------------------------------------------------

// ---- NVMe product codes -----------------------------------------------------

// ---- Form-factor codes of part numbers --------------------------------------

// ---- PCI identifiers ---------------------------------------------------------

// ---- Vendor-unique guard values ---------------------------------------------

}  // namespace qpxconfig
