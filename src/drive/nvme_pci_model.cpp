// The model of an NVMe drive from its PCI vendor and device identifiers.
#include <cstring>

#include "config/qpx_config.h"
#include "drive/drive_info_nvme.h"

namespace {

// One vendor and device pair and the model it names. A row with a model text
// names strTextModel instead when the drive's model number contains that text.
struct PciModelRow {
  // Vendor and device must both match, and one model may own several pairs: P8S90PRO is listed
  // under the maker's and the partner's vendor identifier.
  uint16_t usVendorId;
  uint16_t usDeviceId;
  DRIVE_MODEL eModel;
  // Null where the identifiers alone settle the model; otherwise the text is searched for anywhere
  // in the model number, with case respected.
  const char* strText;
  // Read only when strText is found. Rows without a text carry UNSUPPORTED_MODEL here to fill the
  // field, so it never becomes their result.
  DRIVE_MODEL eTextModel;
};

using namespace qpxconfig;

// The table is searched from the top and the first matching pair ends the search, so a second row
// with the same pair would never be reached. Two models that share a pair therefore belong in one
// row, told apart by the text, as P1X80 and P1X80S are.
const PciModelRow kPciModels[] = {
    {kPciVendorIdMaker, kPciDeviceIdP4G10ECO, P4G10ECO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4G10MAX, P4G10MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8M60MAX, P8M60MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8M60PRO, P8M60PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8P70ECO, P8P70ECO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8P70MAX, P8P70MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8P70PRO, P8P70PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1X80, P1X80, "Quvera 1X80S", P1X80S},
    {kPciVendorIdMaker, kPciDeviceIdP4J30ECO, P4J30ECO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4J30ECOAlt, P4J30ECO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4J30MAX, P4J30MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4J30PRO, P4J30PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdY3, Y3, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdY8, Y8, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8S90PRO, P8S90PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdPartner, kPciDeviceIdP8S90PROPartner, P8S90PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8S90MAX, P8S90MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1U70IT, P1U70IT, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1U70ITAlt, P1U70IT, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP8S90ECO, P8S90ECO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1Z40, P1Z40, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdP1Z40Brand, P1Z40, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdY3W2, Y3W2, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1X90, P1X90, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdUsbBridge, kPciDeviceIdR7, R7, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1Z40V, P1Z40V, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4L60PRO, P4L60PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4L60PROAlt, P4L60PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4L60MAX, P4L60MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1Z60, P1Z60, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdY6, Y6, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdY2S, Y2S, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdPRYLE, PRYLE, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP2Q60, P2Q60, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1W50, P1W50, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdBrand, kPciDeviceIdY9, Y9, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP3H10, P3H10, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4L75PRO, P4L75PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP4L75MAX, P4L75MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP9H60PRO, P9H60PRO, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP9H60MAX, P9H60MAX, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP3H30, P3H30, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP5Y70, P5Y70, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1W30, P1W30, nullptr, UNSUPPORTED_MODEL},
    {kPciVendorIdMaker, kPciDeviceIdP1W50BGA, P1W50BGA, nullptr, UNSUPPORTED_MODEL},
};

}  // namespace

// Sets eModel by looking up the identifiers in sPCIInfo, which must be filled beforehand, along
// with strModelNumber as a terminated string. A null pDrive is ignored; otherwise eModel is
// overwritten, by a row of the table or by the fallback after the loop.
void GetNVMEDriveModel(PDRIVE_INFO pDrive, PNVME_IDD_CNTL_DATA /* the model comes from the PCI facts */) {
  if (!pDrive) return;
  const PCI_INFO& pci = pDrive->NVMEDriveInfo.sPCIInfo;
  for (const PciModelRow& row : kPciModels) {
    if (row.usVendorId != pci.nVendorId || row.usDeviceId != pci.nDeviceId) continue;
    // The null test must come first, as strstr cannot take a null text. With the P1X80 pair, a
    // model number containing "Quvera 1X80S" gives P1X80S, while "Quvera 1X80 1TB" lacks the S and
    // gives P1X80.
    const bool bTextNamesOther = row.strText && strstr(pDrive->strModelNumber, row.strText) != nullptr;
    pDrive->eModel = bTextNamesOther ? row.eTextModel : row.eModel;
    return;
  }
  // No row matched. A drive with the maker's or the brand's vendor identifier is still recorded as
  // the maker's own, only of unknown model. The partner's and the USB bridge's identifiers are not
  // tested here, so their unlisted devices end as UNSUPPORTED_MODEL.
  const bool bMakersDrive = pci.nVendorId == kPciVendorIdMaker || pci.nVendorId == kPciVendorIdBrand;
  pDrive->eModel = bMakersDrive ? UNKNOWN_QUVERA_MODEL : UNSUPPORTED_MODEL;
}
