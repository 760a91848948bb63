// The device internal status report: header lines, the structured layout's
// sections and its error block on a short image, and the raw layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "smart/telemetry_parser.h"

namespace {

using Image = std::vector<unsigned char>;

// Stores v lowest byte first. There is no bounds check, so the image must reach at least to at +
// 3.
void Put32(Image& image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) image[at + i] = (v >> (8 * i)) & 0xFF;
}

// Runs the parser into a memory stream. The text pointer and size are dependable only after fclose
// has flushed the stream, and the buffer then belongs to this function, which copies and frees it.
std::string Report(Image image, DRIVE_MODEL eModel, DRIVE_TYPE eType = SATA) {
  char* pText = nullptr;
  size_t nSize = 0;
  FILE* pOut = open_memstream(&pText, &nSize);
  ParseCurrentAndOldDataTelemetryData(image.data(), static_cast<long>(image.size()), pOut, eType, eModel);
  fclose(pOut);
  std::string text(pText, nSize);
  free(pText);
  return text;
}

// The message comes twice at the end of a cut report, the second time without its leading line
// end; hence the kError + 1 in the expected texts.
const char kError[] = "\nERROR: Requested length exceeds file length. Aborting further processing\n";

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(TelemetryHeader, LinesOfTheHeader) {
  Image image(512, 0);
  image[0] = 0x24;
  Put32(image, 364, 3);
  // As a signed number this timestamp would print as -16; the expected text is 4294967280.
  Put32(image, 368, 0xFFFFFFF0);  // unsigned
  memcpy(&image[386], "EVRI4002", 8);  // ATA string: pairs swapped
  // The PCB number is an 8-byte little-endian field starting at 413. Byte 413 adds 1 and byte 417
  // adds 2^32, which together make 4294967297.
  image[413] = 1;
  image[417] = 1;
  image[427] = 0x5A;
  const std::string text = Report(image, RK350);
  EXPECT_EQ(0u, text.find("Log Address 0x24\nOrganization Identifier 00000000\nArea1 last page0x0000\n"));
  EXPECT_NE(std::string::npos, text.find("Trigger event 00000003=Unknown\nTimestamp(10ms) 4294967280\n"));
  EXPECT_NE(std::string::npos, text.find("External FW name: VEIR0420\n"));
  EXPECT_NE(std::string::npos, text.find("PCB_num:4294967297\n"));
  EXPECT_NE(std::string::npos, text.find("SATA ATA Features Enabled:0x5a\n\nFW Information:\n00 00 "));
}

// Known events have a blank before the equals sign, unlike the "=Unknown" line of the header test.
// The number is hex, so event 0x10 prints as 00000010.
TEST(TelemetryHeader, TriggerTexts) {
  struct Case {
    uint32_t uEvent;
    const char* strLine;
  };
  for (const Case& c : {Case{0, "00000000 =Default\n"}, Case{1, "00000001 =NCQ Timeout\n"},
                        Case{2, "00000002 =nonNCQ Timeout\n"}, Case{4, "00000004 =Core0 Assert\n"},
                        Case{0x10, "00000010 =Core1 Assert\n"}, Case{0x8000, "00008000 =Read Log 24h\n"}}) {
    Image image(512, 0);
    Put32(image, 364, c.uEvent);
    EXPECT_NE(std::string::npos, Report(image, RK350).find(std::string("Trigger event ") + c.strLine));
  }
}

// A structured image: two controller sections of 8 and 4 bytes, then a
// short ITCM block unless the image ends before it.
Image Structured(size_t nSize) {
  // The ARM block has its address at 512, its byte count at 516 and 68 bytes of values from 520,
  // so the first controller section starts at 520 + 68 = 588. Its 8 bytes of values end at 604,
  // where the second section starts. The zeros from 616 on read as a section with count 0, which
  // ends the walk. The image needs at least 612 bytes.
  Image image(nSize, 0);
  Put32(image, 512, 0x10000000);
  Put32(image, 516, 68);
  Put32(image, 588, 0x40001000);
  Put32(image, 592, 8);
  const unsigned char values[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  memcpy(&image[596], values, 8);
  Put32(image, 604, 0x40002000);
  Put32(image, 608, 4);
  return image;
}

TEST(TelemetryStructured, ControllerSectionsThenTheErrorBlockOnAShortImage) {
  const std::string text = Report(Structured(50 * 512), JV470);
  EXPECT_NE(std::string::npos, text.find("\nARM Register Start Address:0x10000000\nARM Register Count:0x00000044\n"));
  EXPECT_NE(std::string::npos, text.find("Controller Register Values 1:\n11 22 33 44 55 66 77 88 "));
  EXPECT_NE(std::string::npos, text.find("Controller Register Start Address 2:0x40002000\n"));
  EXPECT_EQ(std::string::npos, text.find("Controller Register Start Address 3:"));
  EXPECT_TRUE(EndsWith(text, std::string("\n") + kError + (kError + 1))) << text.substr(text.size() - 200);
}

TEST(TelemetryStructured, SectionPastTheDataShowsItsHeaderInTheErrorBlock) {
  Image image = Structured(1024);
  // A count of 4096 cannot fit into a 1024-byte image. The section's address and count are then
  // shown between the two error messages, and no values are printed.
  Put32(image, 592, 0x1000);
  const std::string text = Report(image, S3R60);
  EXPECT_TRUE(EndsWith(text, std::string(kError) +
                                 "Controller Register Start Address 1:0x40001000\n"
                                 "Controller Register Count 1:0x00001000\n" +
                                 (kError + 1)));
  EXPECT_EQ(std::string::npos, text.find("Controller Register Values 1:"));
  // An image cut inside the ARM block shows the header only.
  EXPECT_TRUE(EndsWith(Report(Image(540, 0), JV470), std::string("\n") + kError + (kError + 1)));
}

TEST(TelemetryStructured, NoControllerSectionsAndEmptyMemoryBlocksThenDram) {
  // Room for two 12-byte section headers, the 4 data bytes of the first section and 12 spare
  // bytes, so the walk ends at the zero count and not at the end of the image.
  Image image(303640 + 12 * 2 + 4 + 12, 0);
  Put32(image, 25088 + 8, 0);  // ITCM count 0: a lone line end
  Put32(image, 303640, 2);
  Put32(image, 303644, 0x80000000);
  Put32(image, 303648, 4);
  Put32(image, 303652, 0xDDCCBBAA);
  Put32(image, 303656 + 4, 0x80001000);  // section 2, count 0 ends the walk
  const std::string text = Report(image, S6K20PRO);
  EXPECT_EQ(std::string::npos, text.find("Controller Register"));
  EXPECT_NE(std::string::npos, text.find("ITCM Byte Count:0x00000000\nITCM Values 1:\n\n\nMemory Type:"));
  EXPECT_NE(std::string::npos, text.find("\nMemory Type 1:0x00000002\nDRAM Section Start Address 1:0x80000000\n"
                                         "DRAM Byte Count 1:0x00000004\nDRAM Register Values 1:\naa bb cc dd "));
  EXPECT_EQ(std::string::npos, text.find("Memory Type 2:"));
  // The report ends right after the DRAM bytes, with no error block, because nothing asked for
  // more than the image holds.
  EXPECT_TRUE(EndsWith(text, "aa bb cc dd \n\n"));
}

// The header gives the last page of each area, in pages of 512 bytes, and an area begins where the
// one before it ended. The first image stops exactly after page 3, so it must finish without an
// error.
TEST(TelemetryRaw, AreasDumpedAndAnAreaPastTheDataCut) {
  Image image(4 * 512, 0);
  image[8] = 1;   // area 1: page 1
  image[10] = 2;  // area 2: page 2
  image[12] = 3;  // area 3: page 3
  image[512] = 0xA1;
  image[1024] = 0xA2;
  image[1536] = 0xA3;
  const std::string text = Report(image, RK350);
  EXPECT_NE(std::string::npos, text.find("\na1 00 "));
  EXPECT_NE(std::string::npos, text.find("\nDevice Internal Status Data Area 2 \n\na2 00 "));
  EXPECT_NE(std::string::npos, text.find("\nDevice Internal Status Data Area 3 \n\na3 00 "));
  EXPECT_TRUE(EndsWith(text, "00 \n\n\n"));
  // A structured model's image on a raw-layout model, and area 1 past the end.
  Image pattern(2 * 512);
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = static_cast<unsigned char>(i);
  // Bytes 8 and 9 of the pattern read as last page 0x0908 = 2312, but the image has just page 1
  // after the header. That page is dumped, then the error block ends the report before area 2.
  const std::string cut = Report(pattern, RK590);
  EXPECT_NE(std::string::npos, cut.find("Area1 last page0x0908\n"));
  EXPECT_NE(std::string::npos, cut.find("fe ff \n"));  // page 1 shown whole
  EXPECT_TRUE(EndsWith(cut, std::string("fe ff \n") + kError + (kError + 1)));
  EXPECT_EQ(std::string::npos, cut.find("Data Area 2"));
}

}  // namespace
