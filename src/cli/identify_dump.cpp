/*
 * Picks the field table that fits a drive's identify data, prints the data through it, and
 * supplies banner and hex-dump printers. ParseDumpIdentify gets the table from ChooseIdentifyTable
 * and hands it to the NVMe or the ATA parser; only ATA text output gets a banner and a word dump
 * here. GetNSCountFromIDDFileNVME stands apart and reads one count from a saved identify file.
 */
#include "cli/identify_dump.h"

#include <cstdint>
#include <cstring>

#include "catalogue/identify_fields.h"
#include "cli/ata_identify_printer.h"
#include "base/byte_fields.h"
#include "cli/nvme_identify_printer.h"

namespace {

const char kBannerLine[] = "************************************************";  // 48
const char kDumpLine[] = "*****************************";                        // 29

constexpr int kAtaMinorVersionWord = 81;
constexpr uint16_t kAcs3MinorVersions[] = {0x006D, 0x011B};
constexpr int kNsCountOffset = 516;

// The NVMe models whose identify data follow NVMe 1.3.
constexpr DRIVE_MODEL kNvme13Models[] = {P1X80, Y8, P1Z40, P1X80S, P1Z40V, P1Z60, Y2S, PRYLE, P2Q60, P1W50, Y9, P1W50BGA};
// The SATA models whose identify data follow ACS-4.
constexpr DRIVE_MODEL kAcs4Models[] = {RK710, S3W50, JV880};

// The array length is deduced from the argument, so a model list can grow without a separate
// count.
template <size_t N>
bool IsIn(DRIVE_MODEL eModel, const DRIVE_MODEL (&models)[N]) {
  for (DRIVE_MODEL e : models) {
    if (e == eModel) return true;
  }
  return false;
}

// Words are stored low byte first: the bytes 34 12 print as 1234. The inner loop also stops at
// nWords, so a last line may be short, and an odd final byte is left out.
void PrintWordDump(FILE* stream, const unsigned char* data, int nSize) {
  fputs("Binary dump of identify data:\n", stream);
  const int nWords = nSize / 2;
  for (int nWord = 0; nWord < nWords; nWord += 8) {
    fprintf(stream, "Word %02d:\t", nWord);
    for (int i = nWord; i < nWord + 8 && i < nWords; ++i) fprintf(stream, "%04X ", data[2 * i] | (data[2 * i + 1] << 8));
    fputc('\n', stream);
  }
}

}  // namespace

int ChooseIdentifyTable(DRIVE_TYPE eType, DRIVE_MODEL eModel, bool bNamespace, const unsigned char* data) {
  if (eType == NVME) {
    const bool b13 = IsIn(eModel, kNvme13Models);
    if (bNamespace) return b13 ? NVME3_NAMESPACE_IDD : NVME_NAMESPACE_IDD;
    return b13 ? NVME3_IDD : NVME_IDD;
  }
  // The model list goes first, so the version word is not consulted for these models.
  if (IsIn(eModel, kAcs4Models)) return CLIENT_ACS4_IDD;
  // Word 81 starts at byte 162, so data for a drive that is not NVMe must hold at least 164 bytes.
  // The bytes 6D 00 there give 0x006D and select the ACS-3 table.
  const uint16_t usMinor =
      static_cast<uint16_t>(data[2 * kAtaMinorVersionWord] | (data[2 * kAtaMinorVersionWord + 1] << 8));
  for (uint16_t usAcs3 : kAcs3MinorVersions) {
    if (usMinor == usAcs3) return CLIENT_ACS3_IDD;
  }
  return PVN_ONE_CLIENT_IDD;
}

// nSize bounds only the word dump; the parsers are given no length.
QPX_STATUS ParseDumpIdentify(FILE* stream, const unsigned char* data, int nSize, DRIVE_TYPE eType, bool bNamespace,
                             bool bJson, DRIVE_MODEL eModel) {
  const int nKind = ChooseIdentifyTable(eType, eModel, bNamespace, data);
  if (eType == NVME) return NvmeParseId(data, stream, nKind, bJson);
  // JSON leaves before the banner and dump, which would break its syntax.
  if (bJson) return ParseId(data, stream, nKind, true);
  printSectionHeader("Identify Data", stream);
  // The status is kept until the end, so the dump and footer are printed even when the parser
  // reports a failure.
  const QPX_STATUS eStatus = ParseId(data, stream, nKind, false);
  PrintWordDump(stream, data, nSize);
  printSectionFooter("Identify Data", stream);
  return eStatus;
}

void printSectionHeader(const char* strTitle, FILE* stream) {
  if (stream == nullptr) return;
  fprintf(stream, "%s\n*\n* %s\n*\n%s\n", kBannerLine, strTitle, kBannerLine);
}

void printSectionFooter(const char* strTitle, FILE* stream) {
  if (stream == nullptr) return;
  fprintf(stream, "\n%s\n*\n* END - %s\n*\n%s\n", kBannerLine, strTitle, kBannerLine);
}

void ParseBinaryDumpByBytes(const unsigned char* bytes, FILE* stream, int nSize, const char* strTitle) {
  if (stream == nullptr) return;
  fprintf(stream, "\nBinary Dump of %s\n%s\n", strTitle, kDumpLine);
  for (int i = 0; i < nSize; ++i) {
    // Each group of 16 bytes starts a new line headed by its hexadecimal offset.
    if (i % 16 == 0) fprintf(stream, "\n%04Xh :", i);
    fprintf(stream, "%02X ", bytes[i]);
  }
  fputc('\n', stream);
}

int GetNSCountFromIDDFileNVME(const char* strFolder) {
  char strPath[257];
  const int nLength = snprintf(strPath, sizeof(strPath), "%s/%s", strFolder, "Controller/nvme_controller_identify_data.bin");
  // snprintf returns the length it needed, so a result of 257 or more means the path was cut and
  // must not be opened.
  if (nLength < 0 || nLength >= static_cast<int>(sizeof(strPath))) {
    printf("Failed to open %s. File may not exist.\n", strPath);
    return -1;
  }
  FILE* fp = fopen(strPath, "rb");
  if (fp == nullptr) {
    printf("Failed to open %s. File may not exist.\n", strPath);
    return -1;
  }
  unsigned char bytes[4] = {};
  // A file too short to hold all four bytes counts as a failed read. The result is kept so that
  // the file is closed on both paths.
  const bool bRead = fseek(fp, kNsCountOffset, SEEK_SET) == 0 && fread(bytes, 1, sizeof(bytes), fp) == sizeof(bytes);
  fclose(fp);
  if (!bRead) {
    printf("Failed to read %s\n", strPath);
    return -1;
  }
  const uint32_t uiCount = static_cast<uint32_t>(LittleEndianField(bytes, 4));
  // Negative results mean failure, so large counts are limited: 0xFFFFFFFF would otherwise turn
  // into -1.
  return uiCount > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(uiCount);
}
