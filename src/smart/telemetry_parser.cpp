/*
 * Writes a text report from the raw image of a telemetry log. ParseCurrentAndOldDataTelemetryData
 * checks that the 512-byte header is there, prints it, and then picks by drive type and model
 * between parsed sections and a plain byte dump. A Report carries the image, its size and the
 * output stream through all the printers. Offsets and counts come partly from the image itself, so
 * each section is tested with Inside before its bytes are read, and the first one that does not
 * fit ends the report with the error block.
 */
#include "smart/telemetry_parser.h"

#include <algorithm>
#include <cstdint>

#include "base/text_utils.h"

namespace {

constexpr long kPage = 512;
constexpr long kArmStart = 512;
constexpr long kArmValues = 68;
// Equals 512 + 8 + 68, the end of the ARM block with its two header words, so it must change
// together with the two constants above.
constexpr long kFirstControllerSection = 588;
constexpr int kControllerSections = 9;
constexpr long kFirstDramSection = 303640;

const char* const kExceeds = "ERROR: Requested length exceeds file length. Aborting further processing\n";

// One memory block of fixed size: its header (type, start, count) and values.
struct MEMORY_BLOCK {
  // Start of the 12-byte header; the values follow at lOffset + 12.
  long lOffset;
  const char* strName;
  // Length of the values in bytes.
  long lValues;
};
// Header and values end at 25088 + 12 + 131072 = 156172, where the DTCM block begins.
const MEMORY_BLOCK kItcm = {25088, "ITCM", 131072};
const MEMORY_BLOCK kDtcm = {156172, "DTCM", 65536};
const MEMORY_BLOCK kSpm = {221720, "SPM", 81920};

// A view of the caller's image and stream; it owns and frees neither. U32, U16 and Rows do no
// range check, so callers must have tested the range with Inside.
class Report {
 public:
  Report(const unsigned char* pImage, long lSize, FILE* pOut) : m_p(pImage), m_lSize(lSize), m_pOut(pOut) {}

  // Subtracts rather than adding offset and length, because that sum could overflow for a huge
  // count from the image. With a size of 1024, offset 1020 passes with length 4 and fails with 5;
  // offset 1024 passes with length 0.
  bool Inside(long lOffset, long lLength) const {
    return lOffset >= 0 && lLength >= 0 && lOffset <= m_lSize && lLength <= m_lSize - lOffset;
  }
  // Little-endian. The top byte is widened to unsigned first, so that a value of 80h or more is
  // not shifted into the sign bit of an int.
  uint32_t U32(long o) const {
    return m_p[o] | (m_p[o + 1] << 8) | (m_p[o + 2] << 16) | (static_cast<uint32_t>(m_p[o + 3]) << 24);
  }
  uint16_t U16(long o) const { return static_cast<uint16_t>(m_p[o] | (m_p[o + 1] << 8)); }

  // Bytes as "%02x " with a line end after every 16th.
  void Rows(long lOffset, long lLength) {
    for (long i = 0; i < lLength; i++) {
      fprintf(m_pOut, "%02x ", m_p[lOffset + i]);
      // Counts from the start of the run, not of the image. A run that is no multiple of 16 leaves
      // its last line open: 68 bytes give four full lines and four bytes more.
      if (i % 16 == 15) fputc('\n', m_pOut);
    }
  }

  // The error block; fnHeader writes the section's header lines that lie
  // inside the image.
  template <typename HeaderFn>
  void Error(HeaderFn fnHeader) {
    // The message is written before and after the header lines, so it appears twice in a row when
    // there are none.
    fprintf(m_pOut, "\n%s", kExceeds);
    fnHeader();
    fputs(kExceeds, m_pOut);
  }
  void Error() {
    Error([] {});
  }

  // One labelled u32 of a section header, when it lies inside the image.
  void HeaderLine(const char* strFormat, int k, long lOffset) {
    if (Inside(lOffset, 4)) fprintf(m_pOut, strFormat, k, U32(lOffset));
  }

  const unsigned char* m_p;
  long m_lSize;
  FILE* m_pOut;
};

const char* TriggerText(uint32_t uEvent) {
  switch (uEvent) {
    case 0: return " =Default";
    case 1: return " =NCQ Timeout";
    case 2: return " =nonNCQ Timeout";
    case 4: return " =Core0 Assert";
    case 0x10: return " =Core1 Assert";
    case 0x8000: return " =Read Log 24h";
    default: return "=Unknown";
  }
}

// Reads up to byte 511 without checks, so the caller must have made sure that the whole header
// page is present.
void PrintHeader(Report& r) {
  const unsigned char* p = r.m_p;
  FILE* f = r.m_pOut;
  fprintf(f, "Log Address 0x%x\n", p[0]);
  fprintf(f, "Organization Identifier %08x\n", r.U32(4));
  fprintf(f, "Area1 last page0x%04x\n", r.U16(8));
  fprintf(f, "Area2 last page0x%04x\n", r.U16(10));
  fprintf(f, "Area3 last page0x%04x\n", r.U16(12));
  fprintf(f, "Trigger event %08x%s\n", r.U32(364), TriggerText(r.U32(364)));
  fprintf(f, "Timestamp(10ms) %u\n", r.U32(368));
  fprintf(f, "PWcycles %u\n", r.U32(372));
  fprintf(f, "POH %u\n", r.U32(376));
  fprintf(f, "MAX Temp(C) %u\n", p[380]);
  fprintf(f, "MIN Temp(C) %u\n", p[381]);
  fprintf(f, "Saved data available 0x%02x\n", p[382]);
  fprintf(f, "Saved data generation 0x%02x\n", p[383]);
  fprintf(f, "Product Model %x\n", p[384]);
  fprintf(f, "Reason ID Version:%u\n", p[385]);
  // The precision limits the read to the field, which need not end in a zero byte.
  fprintf(f, "External FW name: %.8s\n", reinterpret_cast<const char*>(p + 386));
  fprintf(f, "msp430rev: %u\n", p[394]);
  fprintf(f, "Bootloader Rev:%.16s\n", reinterpret_cast<const char*>(p + 395));
  fprintf(f, "Density:%d\n", r.U16(411));
  unsigned long long ullPcb = 0;
  // A 5-byte little-endian number, taken from the highest byte down: 01h 02h 00h 00h 00h gives
  // 513.
  for (int i = 4; i >= 0; i--) ullPcb = (ullPcb << 8) | p[413 + i];
  fprintf(f, "PCB_num:%llu\n", ullPcb);
  static const char* const kFeatureLines[] = {
      "ATA Features Supported 1:0x%02x\n",     "ATA Features Supported 2:0x%02x\n",
      "ATA Features Supported 3:0x%02x\n",     "SATA ATA Features Supported:0x%02x\n",
      "SATA ATA Features Supported 1:0x%02x\n", "SATA ATA Features Supported 2:0x%02x\n",
      "ATA Features Enabled 1:0x%02x\n",       "ATA Features Enabled 2:0x%02x\n",
      "SATA Features Enabled:0x%02x\n",        "SATA ATA Features Enabled:0x%02x\n\n"};
  // The lines stand in the order of the bytes 418 to 427, so the table cannot be reordered on its
  // own.
  for (int i = 0; i < 10; i++) fprintf(f, kFeatureLines[i], p[418 + i]);
  fputs("FW Information:\n", f);
  r.Rows(432, 80);
}

// Areas dumped as bytes; an area that runs past the image is shown as far
// as it lies inside, then the error block ends the report.
void PrintRawAreas(Report& r) {
  static const char* const kTitles[] = {"", "\nDevice Internal Status Data Area 2 \n\n",
                                        "\nDevice Internal Status Data Area 3 \n\n"};
  // Page 0 is the header that has already been printed.
  long lFirstPage = 1;
  for (int a = 0; a < 3; a++) {
    const long lLastPage = r.U16(8 + 2 * a);
    fputs(kTitles[a], r.m_pOut);
    // An area whose last page lies before its first is empty. Last pages 3, 3 and 10 give area 1
    // the bytes 512 to 2047, area 2 nothing, and area 3 the bytes 2048 to 5631.
    if (lLastPage >= lFirstPage) {
      const long lStart = lFirstPage * kPage;
      const long lEnd = (lLastPage + 1) * kPage;
      if (lEnd > r.m_lSize) {
        // Without this test an area that starts past the end would give a negative length.
        if (lStart < r.m_lSize) r.Rows(lStart, r.m_lSize - lStart);
        r.Error();
        return;
      }
      r.Rows(lStart, lEnd - lStart);
    }
    // The maximum keeps the start from moving back when an area names a last page below the pages
    // already covered.
    lFirstPage = std::max(lFirstPage, lLastPage + 1);
  }
  fputs("\n\n", r.m_pOut);
}

// A fixed memory block; false when it does not lie whole inside the image.
bool PrintMemoryBlock(Report& r, const MEMORY_BLOCK& block, int nItcmNumber) {
  const long o = block.lOffset;
  if (!r.Inside(o, 12)) return false;
  const uint32_t uCount = r.U32(o + 8);
  // A block with a count of 0 needs only its header inside the image. Nothing has been printed
  // when this returns false, so the caller writes the error block.
  if (uCount != 0 && !r.Inside(o + 12, block.lValues)) return false;
  FILE* f = r.m_pOut;
  fprintf(f, "\nMemory Type:0x%08x\n", r.U32(o));
  fprintf(f, "%s Start Address:0x%08x\n", block.strName, r.U32(o + 4));
  fprintf(f, "%s Byte Count:0x%08x\n", block.strName, uCount);
  if (nItcmNumber > 0)
    fprintf(f, "ITCM Values %d:\n", nItcmNumber);
  else
    fprintf(f, "%s Values:\n", block.strName);
  // The count only decides whether values are shown; how many comes from the table entry.
  if (uCount != 0)
    r.Rows(o + 12, block.lValues);
  else
    fputc('\n', f);
  return true;
}

// Controller register sections from offset 588, each a start address and a
// byte count followed by the values; the number of the next section.
bool PrintControllerSections(Report& r, int* pnNext) {
  long o = kFirstControllerSection;
  *pnNext = 1;
  // A missing or empty first section is no error: nothing is printed and the next number stays 1.
  if (!r.Inside(o, 8) || r.U32(o + 4) == 0) return true;
  for (int k = 1; k <= kControllerSections; k++) {
    const long lCount = r.Inside(o, 8) ? static_cast<long>(r.U32(o + 4)) : -1;
    // Where long has 32 bits, a count of 80000000h or more turns negative and is refused here too.
    if (lCount < 0 || !r.Inside(o + 8, lCount)) {
      r.Error([&] {
        r.HeaderLine("Controller Register Start Address %d:0x%08x\n", k, o);
        r.HeaderLine("Controller Register Count %d:0x%08x\n", k, o + 4);
      });
      // The error block is already written, so the caller must stop without adding its own.
      return false;
    }
    FILE* f = r.m_pOut;
    fprintf(f, "\n\nController Register Start Address %d:0x%08x\n", k, r.U32(o));
    fprintf(f, "Controller Register Count %d:0x%08x\n", k, static_cast<uint32_t>(lCount));
    fprintf(f, "Controller Register Values %d:\n", k);
    r.Rows(o + 8, lCount);
    *pnNext = k + 1;
    // Sections follow each other without gaps: one at 588 with 16 bytes of values puts the next at
    // 612.
    o += 8 + lCount;
    // After the ninth section the bytes that follow are not read as another header.
    if (k == kControllerSections) break;
    if (!r.Inside(o, 8)) {
      r.Error();
      return false;
    }
    if (r.U32(o + 4) == 0) break;
  }
  fputc('\n', r.m_pOut);
  return true;
}

// DRAM sections from offset 303640, each a memory type, start address and
// byte count followed by the values, up to one with a byte count of 0.
void PrintDramSections(Report& r) {
  long o = kFirstDramSection;
  // Has no fixed limit but must end: each further round moves at least 13 bytes on, until a count
  // of 0 or the end of the image.
  for (int k = 1;; k++) {
    const bool bHeader = r.Inside(o, 12);
    const long lCount = bHeader ? static_cast<long>(r.U32(o + 8)) : -1;
    // A later section with a count of 0 is the end mark and is not shown. A first one still prints
    // its header lines and then leaves the loop further down.
    if (k > 1 && lCount == 0) break;
    // An image that stops right after a section, without an end mark, also lands here and gets the
    // error block.
    if (!bHeader || !r.Inside(o + 12, lCount)) {
      r.Error([&] {
        r.HeaderLine("Memory Type %d:0x%08x\n", k, o);
        r.HeaderLine("DRAM Section Start Address %d:0x%08x\n", k, o + 4);
        r.HeaderLine("DRAM Byte Count %d:0x%08x\n", k, o + 8);
      });
      return;
    }
    FILE* f = r.m_pOut;
    fprintf(f, "\nMemory Type %d:0x%08x\n", k, r.U32(o));
    fprintf(f, k == 1 ? "DRAM Section Start Address %d:0x%08x\n" : "DRAM Start Address %d:0x%08x\n", k, r.U32(o + 4));
    fprintf(f, "DRAM Byte Count %d:0x%08x\n", k, static_cast<uint32_t>(lCount));
    fprintf(f, "DRAM Register Values %d:\n", k);
    r.Rows(o + 12, lCount);
    if (lCount == 0) break;
    o += 12 + lCount;
  }
  fputs("\n\n", r.m_pOut);
}

void PrintStructuredAreas(Report& r) {
  if (!r.Inside(kArmStart, 8 + kArmValues)) {
    r.Error();
    return;
  }
  FILE* f = r.m_pOut;
  fprintf(f, "\nARM Register Start Address:0x%08x\n", r.U32(kArmStart));
  fprintf(f, "ARM Register Count:0x%08x\n", r.U32(kArmStart + 4));
  fputs("ARM Register Values:\n", f);
  r.Rows(kArmStart + 8, kArmValues);
  int nNext = 1;
  if (!PrintControllerSections(r, &nNext)) return;
  const MEMORY_BLOCK* const kBlocks[] = {&kItcm, &kDtcm, &kSpm};
  for (const MEMORY_BLOCK* pBlock : kBlocks) {
    // The ITCM values carry on the numbering of the controller sections: after three of those the
    // title is "ITCM Values 4:". The other blocks pass 0 and have no number.
    if (!PrintMemoryBlock(r, *pBlock, pBlock == &kItcm ? nNext : 0)) {
      r.Error();
      return;
    }
  }
  PrintDramSections(r);
}

bool HasStructuredLayout(DRIVE_TYPE eDriveType, DRIVE_MODEL eModel) {
  return eDriveType == SATA &&
         IsModelInRanges(eModel, {JV470, S3R60, S3R80, S6K20ECO, S6K20PRO, S6K20MAX, RK710, S3W50, JV880});
}

}  // namespace

void ParseCurrentAndOldDataTelemetryData(unsigned char* strBuffer, long bufferSize, FILE* pFPOut,
                                         DRIVE_TYPE eDriveType, DRIVE_MODEL eModel) {
  if (!pFPOut || !strBuffer) return;
  Report r(strBuffer, bufferSize, pFPOut);
  // Must come before the swap and the header, which both use fixed offsets in the first page.
  if (!r.Inside(0, kPage)) {
    r.Error();
    return;
  }
  // Has to precede PrintHeader, which prints these 8 bytes. It works in the caller's buffer, so a
  // second run on the same image starts from changed bytes.
  ConvertATAString(reinterpret_cast<char*>(strBuffer + 386), 8);
  PrintHeader(r);
  if (HasStructuredLayout(eDriveType, eModel))
    PrintStructuredAreas(r);
  else
    PrintRawAreas(r);
  fflush(pFPOut);
}
