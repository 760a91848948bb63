/*
 * Turns raw identify and inquiry bytes into readable text or JSON on a stream. The live path fills
 * one buffer, by an NVMe command or from the drive record, and then picks a parser by the same
 * tests on drive type, namespace flag and zoned flag that chose the read, so both sets of tests
 * must change together. The saved path takes its bytes from files below a debug-data folder and
 * checks their length before a layout is laid over them. It answers 0 or 1, while the live path
 * answers a QPX_STATUS.
 */
#include "cli/parse_identify_command.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "base/file_utils.h"
#include "base/printer.h"
#include "base/text_utils.h"
#include "catalogue/identify_fields.h"
#include "cli/ata_identify_printer.h"
#include "cli/identify_dump.h"
#include "cli/nvme_identify_printer.h"
#include "cli/run_globals.h"
#include "cmdset/nvme_commands.h"
#include "record/nvme_layouts.h"
#include "record/scsi_layouts.h"

namespace {

constexpr int kNvmeIdentifyBytes = 4096;
constexpr int kAtaIdentifyBytes = 512;
constexpr int kInquiryBytes = 36;
// Needed only when the vendor block is printed; the standard inquiry part is accepted from 36
// bytes on.
constexpr int kInquiryWithVendorBytes = static_cast<int>(sizeof(INQUIRY_STD_DATA));
// Identify selectors 05h and 06h ask for data specific to one command set, so they yield zoned
// data only together with the zoned command set identifier passed beside them.
constexpr uint32_t kCnsZonedNamespace = 0x05;
constexpr uint32_t kCnsZonedController = 0x06;
constexpr int kMaxSavedNamespaces = 256;
// Number of namespace files to look for when the saved controller data give no count.
constexpr int kUnknownNamespaceCount = 32;

const char kDumpFailed[] = "Dumping the parsed IDD failed";

// The SAS models whose inquiry data carry the maker's vendor block.
const char* const kVendorBlockProducts[] = {"W758DC", "W736DC", "W724DC", "W759DC"};

// Reads the identify data the command prints: live from an NVMe drive, from
// the drive record for the others.
QPX_STATUS ReadIdentifyData(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive, unsigned char* pData) {
  // No command is sent for these drives. The copy fills the first 512 bytes of the caller's
  // 4,096-byte buffer and leaves the remainder as the caller set it.
  if (pDrive->eDriveType != NVME) {
    memcpy(pData, pDrive->SataDriveInfo.usIdentifyData, kAtaIdentifyBytes);
    return QPX_STATUS_SUCCESS;
  }
  int nStatus;
  if (pRecord->bIsDumpNamespaceCommandSet) {
    nStatus = pRecord->bIsZNSFlagSet
                  ? NVMEIdentify(pDrive, pData, pRecord->uiNamespaceID, kCnsZonedNamespace, NVME_IDENTIFY_CSI_ZONED)
                  : NVMEIdentifyNamespace(pDrive, pRecord->uiNamespaceID, pData);
  } else {
    // Controller data belong to no single namespace, hence the namespace ID of 0 in the zoned
    // request.
    nStatus = pRecord->bIsZNSFlagSet ? NVMEIdentify(pDrive, pData, 0, kCnsZonedController, NVME_IDENTIFY_CSI_ZONED)
                                     : NVMEIdentifyController(pDrive, pData);
  }
  return static_cast<QPX_STATUS>(nStatus);
}

// The branches mirror ReadIdentifyData: a buffer read as zoned namespace data must reach the zoned
// namespace parser, since nothing in the bytes is checked to tell the layouts apart.
QPX_STATUS PrintIdentifyData(PCOMMONVARIABLES pRecord, PDRIVE_INFO pDrive, const unsigned char* pData, FILE* stream) {
  const bool bJson = pRecord->bIsJSONSet;
  if (pDrive->eDriveType != NVME) {
    return ParseDumpIdentify(stream, pData, kAtaIdentifyBytes, pDrive->eDriveType, false, bJson, pDrive->eModel);
  }
  if (pRecord->bIsDumpNamespaceCommandSet) {
    if (pRecord->bIsZNSFlagSet) return ParseZNSIdentifyNSData(stream, pData, bJson);
    return ParseDumpIdentify(stream, pData, kNvmeIdentifyBytes, NVME, true, false, pDrive->eModel);
  }
  if (pRecord->bIsZNSFlagSet) return ParseZNSIdentifyCntrlData(stream, pData, bJson);
  return ParseDumpIdentify(stream, pData, kNvmeIdentifyBytes, NVME, false, bJson, pDrive->eModel);
}

// A saved file of at least nMinimum bytes; null (the reason printed by the
// reader, or here for a short file) otherwise.
std::unique_ptr<unsigned char, decltype(&free)> ReadSavedFile(const char* strFolder, const char* strName,
                                                              long nMinimum, int nTries, long* pnSize) {
  // The buffer is released with free, not delete, so the deleter has to stay matched to the way
  // the reader allocates.
  std::unique_ptr<unsigned char, decltype(&free)> pData(ReadBinaryFile(strFolder, strName, pnSize, nTries), &free);
  // A longer file passes, and *pnSize keeps its full length for the caller. The null test must
  // come first.
  if (pData != nullptr && *pnSize < nMinimum) {
    printf("\nFile %s/%s holds %ld bytes, fewer than the %ld expected\n", strFolder, strName, *pnSize, nMinimum);
    pData.reset();
  }
  return pData;
}

// Fixed-width fields may fill their whole width without a terminator, so the length is bounded by
// nSize. The trim works on the string's own buffer and cannot change its recorded length;
// returning through c_str() builds the result anew up to the first NUL, dropping what lies behind
// it.
std::string BoundedText(const char* pText, size_t nSize) {
  std::string strText(pText, strnlen(pText, nSize));
  TrimStartingAndTrailingWhiteSpaces(&strText[0]);
  return strText.c_str();
}

// The product ID has no guaranteed terminator, so the string is built from the field's full width.
// A model matches anywhere in it, whatever padding or suffix surrounds it.
bool HasVendorBlock(const INQUIRY_STD_DATA* pInquiry) {
  const std::string strProduct(pInquiry->strProductID, sizeof(pInquiry->strProductID));
  for (const char* strModel : kVendorBlockProducts) {
    if (strProduct.find(strModel) != std::string::npos) return true;
  }
  return false;
}

// Reads beyond the 36 standard bytes, so the caller must first have checked that the data hold a
// whole INQUIRY_STD_DATA.
void PrintVendorBlock(const INQUIRY_STD_DATA* pInquiry, FILE* stream) {
  const NERBOLD_INQ_VS_DATA* pVendor = reinterpret_cast<const NERBOLD_INQ_VS_DATA*>(pInquiry->ucVendorSpec);
  printSectionHeader("Nerbold Inquiry VS Data", stream);
  fprintf(stream, "*\tByte 36-55: Serial Number    = %s\n",
          BoundedText(pVendor->strSerialNumber, sizeof(pVendor->strSerialNumber)).c_str());
  for (int n = 0; n < 8; ++n) {
    // Descriptors are stored high byte first: the bytes 04 and 60 print as 0x0460. The labels
    // advance by two bytes each, from 58-59 for n = 0 to 72-73 for n = 7.
    const unsigned int uiDescriptor = (pVendor->ucVersionDescriptor[n][0] << 8) | pVendor->ucVersionDescriptor[n][1];
    fprintf(stream, "*\tByte %d-%d: VersionDesc[%d]   = 0x%04X\n", 58 + 2 * n, 59 + 2 * n, n, uiDescriptor);
  }
  fprintf(stream, "*\tByte 96-135: MPN             = %s\n",
          BoundedText(pVendor->strMPN, sizeof(pVendor->strMPN)).c_str());
  printSectionFooter("Nerbold Inquiry VS Data", stream);
}

}  // namespace

QPX_STATUS DisplayParseIDDOption(PCOMMONVARIABLES pRecord) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  if (pRecord == nullptr || pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Sized for the largest answer and zero-filled, so after a 512-byte ATA copy the other 3,584
  // bytes are zero rather than stray memory.
  std::unique_ptr<unsigned char[]> pData(new unsigned char[kNvmeIdentifyBytes]());
  const QPX_STATUS eRead = ReadIdentifyData(pRecord, pDrive, pData.get());
  if (eRead != QPX_STATUS_SUCCESS) {
    // In JSON mode a failed read prints no status block here and shows only in the returned code.
    // Otherwise the block names the general failure, while the caller still gets the specific one.
    if (!pRecord->bIsJSONSet) {
      PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, pDrive->strDriveId, kDumpFailed, gbIsSuppressSet, gfp);
    }
    return eRead;
  }
  // The parsed text goes into the run's output file when there is one (it
  // was opened with the output-file checks and holds the run's earlier
  // lines), else to standard output.
  const bool bToFile = gbIsFileSet && gfp != nullptr;
  if (gbIsFileSet && !bToFile) printf("Failed to open output file %s, printing to stdout:\n", gstrFileName);
  FILE* stream = bToFile ? gfp : stdout;
  const QPX_STATUS eStatus = PrintIdentifyData(pRecord, pDrive, pData.get(), stream);
  // Hands over the parsed text before the status block is printed, so that buffering in this
  // stream cannot put it after the block.
  fflush(stream);
  // A status block behind the JSON text would make the output unparsable.
  if (pRecord->bIsJSONSet) return eStatus;
  if (eStatus == QPX_STATUS_SUCCESS) {
    PrintErrorMessageCommon(QPX_STATUS_SUCCESS, nullptr,
                            bToFile ? "Parsed IDD data is saved successfully in the specified file"
                                    : "Parsed IDD data is retrieved successfully",
                            gbIsSuppressSet, gfp);
  } else {
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, nullptr, kDumpFailed, gbIsSuppressSet, gfp);
  }
  return eStatus;
}

QPX_STATUS ParseZNSIdentifyNSData(FILE* stream, const unsigned char* data, bool bJson) {
  NVME_ZNS_IDD_NS_DATA ns;
  // The copy lets the multi-byte fields be read whatever the alignment of data.
  memcpy(&ns, data, sizeof(ns));
  // One table feeds both output forms, which keeps their names and order the same.
  const struct {
    const char* strName;
    uint32_t uiValue;
  } fields[] = {{"mar", ns.mar},   {"mor", ns.mor},   {"rrl", ns.rrl},   {"frl", ns.frl},
                {"rrl1", ns.rrl1}, {"frl1", ns.frl1}, {"rrl2", ns.rrl2}, {"frl2", ns.frl2},
                {"rrl3", ns.rrl3}, {"frl3", ns.frl3}};
  if (!bJson) {
    fprintf(stream, "\nNVMe ZNS Identify Namespace:\n");
    fprintf(stream, "zoc     : %hu\n", ns.zoc);
    fprintf(stream, "ozcs    : %hu\n", ns.ozcs);
    for (const auto& f : fields) fprintf(stream, "%-8s: %u\n", f.strName, f.uiValue);
    for (int i = 0; i < NVME_ZNS_LBAFE_COUNT; ++i) {
      fprintf(stream, "lbafe %d : zsze : %llu zdes : %d\n", i, static_cast<unsigned long long>(ns.lbafe[i].zsze),
              ns.lbafe[i].zdes);
    }
    return QPX_STATUS_SUCCESS;
  }
  fprintf(stream, "{\n");
  fprintf(stream, "\t\"zoc\"     : %hu,\n", ns.zoc);
  fprintf(stream, "\t\"ozcs\"    : %hu,\n", ns.ozcs);
  for (const auto& f : fields) {
    // Quoted before padding so that the colons line up: \"mar\" takes 5 characters and \"rrl1\" 6,
    // and both are padded to 10.
    const std::string strQuoted = std::string("\"") + f.strName + "\"";
    fprintf(stream, "\t%-10s: %u,\n", strQuoted.c_str(), f.uiValue);
  }
  fprintf(stream, "\t\"lbafe\"   : [\n");
  for (int i = 0; i < NVME_ZNS_LBAFE_COUNT; ++i) {
    fprintf(stream, "\t\t{\n\t\t\t\"zsze\" : %llu,\n\t\t\t\"zdes\" : %d\n", static_cast<unsigned long long>(ns.lbafe[i].zsze),
            ns.lbafe[i].zdes);
    // JSON allows no comma after the last element, so the entry at NVME_ZNS_LBAFE_COUNT - 1 closes
    // without one.
    fprintf(stream, i + 1 < NVME_ZNS_LBAFE_COUNT ? "\t\t},\n" : "\t\t}\n");
  }
  fprintf(stream, "\t]\n}\n");
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS ParseZNSIdentifyCntrlData(FILE* stream, const unsigned char* data, bool bJson) {
  const NVME_ZNS_IDD_CNTL_DATA* pCntrl = reinterpret_cast<const NVME_ZNS_IDD_CNTL_DATA*>(data);
  if (bJson) {
    fprintf(stream, "{\n   \"zasl\"    : %d\n}\n", pCntrl->zasl);
  } else {
    fprintf(stream, "\nNVMe ZNS Identify Controller:\nzasl   : %d\n", pCntrl->zasl);
  }
  return QPX_STATUS_SUCCESS;
}

int ParseIdentify(const char* strFolder, FILE* stream, DRIVE_TYPE eType, DRIVE_MODEL eModel) {
  const bool bNvme = eType == NVME;
  long nSize = 0;
  // Any type other than NVME takes the ATA file and its 512-byte minimum.
  auto pData = ReadSavedFile(strFolder, bNvme ? "Controller/nvme_controller_identify_data.bin" : "Controller/identify_data.bin",
                             bNvme ? kNvmeIdentifyBytes : kAtaIdentifyBytes, 4, &nSize);
  if (pData == nullptr) return 1;
  return ParseDumpIdentify(stream, pData.get(), static_cast<int>(nSize), eType, false, false, eModel) == QPX_STATUS_SUCCESS ? 0 : 1;
}

int ParseIdentifyNameSpaceNVME(const char* strFolder, FILE* stream) {
  int nCount = GetNSCountFromIDDFileNVME(strFolder);
  // A count of -1 means unknown and becomes 32; a count of 1,024 is cut to 256. With a count of 0
  // the loop is skipped and the answer is 0.
  if (nCount == -1) nCount = kUnknownNamespaceCount;
  if (nCount > kMaxSavedNamespaces) nCount = kMaxSavedNamespaces;
  for (int n = 1; n <= nCount; ++n) {
    char strName[64];
    snprintf(strName, sizeof(strName), "Controller/identify_namespace_%d_data.bin", n);
    const std::string strPath = std::string(strFolder) + "/" + strName;
    struct stat st;
    // Namespace numbers may have gaps, so an absent file is passed over silently. Without this
    // test ReadSavedFile would answer null and end the whole run with 1, as a file that exists but
    // is too short does.
    if (stat(strPath.c_str(), &st) != 0) continue;
    long nSize = 0;
    auto pData = ReadSavedFile(strFolder, strName, kNvmeIdentifyBytes, 1, &nSize);
    if (pData == nullptr || NvmeParseId(pData.get(), stream, NVME_NAMESPACE_IDD, false) != QPX_STATUS_SUCCESS) return 1;
  }
  return 0;
}

int ParseInquiryData(const char* strFolder, FILE* stream) {
  long nSize = 0;
  auto pData = ReadSavedFile(strFolder, "Controller/inquiry_data.bin", kInquiryBytes, 1, &nSize);
  if (pData == nullptr) return 1;
  printSectionHeader("Inquiry Data", stream);
  if (ParseId(pData.get(), stream, SAS_INQ_DATA, false) != QPX_STATUS_SUCCESS) return 1;
  // At this point only 36 bytes are certain; fields behind them may be read only after the size
  // check below.
  const INQUIRY_STD_DATA* pInquiry = reinterpret_cast<const INQUIRY_STD_DATA*>(pData.get());
  if (HasVendorBlock(pInquiry)) {
    // The vendor block needs the whole layout.
    if (nSize < kInquiryWithVendorBytes) {
      printf("\nFile %s/Controller/inquiry_data.bin holds %ld bytes, fewer than the %d expected\n", strFolder, nSize,
             kInquiryWithVendorBytes);
      return 1;
    }
    PrintVendorBlock(pInquiry, stream);
  }
  // Given the size of the file rather than of the layout, so bytes behind the known fields are
  // included.
  ParseBinaryDumpByBytes(pData.get(), stream, static_cast<int>(nSize), "Inquiry Data");
  printSectionFooter("Inquiry Data", stream);
  return 0;
}
