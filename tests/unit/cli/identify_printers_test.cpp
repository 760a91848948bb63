// The ATA/inquiry and NVMe identify printers, the table choice and the dump
// entry, over small fixtures written at the standards' offsets.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "base/printer.h"
#include "catalogue/identify_fields.h"
#include "cli/ata_identify_printer.h"
#include "cli/identify_dump.h"
#include "cli/nvme_identify_printer.h"
#include "cli/parse_identify_command.h"

namespace {

// Runs the identify printers over buffers filled at chosen offsets and compares the exact lines,
// or parses the JSON with cJSON. Text goes to the stream passed in, while the ATA and NVMe JSON
// goes through the console printer, whose globals gbIsSuppressSet and gfp a helper swaps and
// restores. The last tests write such buffers to a temporary folder, where the parsers of saved
// data open them by name. Reading a stream back also closes it, so it can be done only once.
std::string ReadBack(FILE* fp) {
  std::string strText;
  rewind(fp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) strText.append(buf, n);
  fclose(fp);
  return strText;
}

// What a printer writes to its stream.
std::string StreamText(const std::function<void(FILE*)>& print) {
  // A temporary file vanishes when ReadBack closes it, so nothing is left to clean up.
  FILE* fp = tmpfile();
  print(fp);
  return ReadBack(fp);
}

// What the console JSON printer receives (the console silenced, the copy
// going to a file), and what the printer wrote to its stream meanwhile.
std::string ConsoleJson(const std::function<void(FILE*)>& print, std::string* pStreamText = nullptr) {
  // Both globals are kept and put back at the end, because other tests in this process use the
  // same printer.
  const bool bSuppress = gbIsSuppressSet;
  FILE* const fpPrevious = gfp;
  gbIsSuppressSet = true;
  gfp = tmpfile();
  FILE* stream = tmpfile();
  print(stream);
  // Read even when the caller does not want the text, since this is also what closes the stream.
  const std::string strStream = ReadBack(stream);
  if (pStreamText != nullptr) *pStreamText = strStream;
  // This closes the file behind gfp, so the old pointer has to be restored before anything prints
  // again.
  const std::string strJson = ReadBack(gfp);
  gfp = fpPrevious;
  gbIsSuppressSet = bSuppress;
  return strJson;
}

// ---- ATA identify data ------------------------------------------------------

class AtaIdentify {
 public:
  // 256 words of two bytes. Word numbers must stay within 0-255, as the setters do not check them.
  AtaIdentify() : m_bytes(512, 0) {}
  // Stores the low byte first: Word(47, 0x8010) puts 10h in byte 94 and 80h in byte 95. Returning
  // the object lets the calls be chained.
  AtaIdentify& Word(int n, uint16_t v) {
    m_bytes[2 * n] = static_cast<unsigned char>(v & 0xFF);
    m_bytes[2 * n + 1] = static_cast<unsigned char>(v >> 8);
    return *this;
  }
  // An ATA string: two characters per word, the first in the high byte.
  AtaIdentify& Text(int nFirst, int nWords, const std::string& s) {
    // Short text is filled up with blanks and text beyond 2 * nWords characters is dropped. "S1"
    // in ten words gives 5331h and then nine times 2020h.
    for (int i = 0; i < nWords; ++i) {
      const char hi = 2 * i < static_cast<int>(s.size()) ? s[2 * i] : ' ';
      const char lo = 2 * i + 1 < static_cast<int>(s.size()) ? s[2 * i + 1] : ' ';
      // Going through unsigned char keeps a character above 7Fh from spreading its sign bit over
      // the other byte.
      Word(nFirst + i, static_cast<uint16_t>((static_cast<unsigned char>(hi) << 8) | static_cast<unsigned char>(lo)));
    }
    return *this;
  }
  const unsigned char* Data() const { return m_bytes.data(); }

 private:
  std::vector<unsigned char> m_bytes;
};

TEST(AtaIdentifyPrinterTest, WordAndBitLines) {
  // Word 47 splits into 80h and 10h. The serial number has ten characters, so it fills five of its
  // ten words and the other five stay 2020h; the printed text drops those blanks.
  const AtaIdentify id = AtaIdentify().Word(47, 0x8010).Text(10, 10, "S123456789").Text(129, 8, "");
  const std::string strText = StreamText([&](FILE* fp) { ParseId(id.Data(), fp, PVN_ONE_CLIENT_IDD, false); });
  // Word 47: a value row with an empty label, then its two bit fields.
  EXPECT_NE(strText.find("\nWord 47: 8010h   " + std::string(40, ' ') + "\n"
                         "    Bits 15-08:      10000000b           80h" + std::string(37, ' ') + "\n"
                         "    Bits 07-00:      00010000b           00h = Reserved\n"),
            std::string::npos)
      << strText;
  // Ten words: eight, a line break and 13 blanks, the last two and the text.
  EXPECT_NE(strText.find("\nWords 10-19:  5331h 3233h 3435h 3637h 3839h 2020h 2020h 2020h\n"
                         "              2020h 2020h [Serial Number = S123456789]\n"),
            std::string::npos)
      << strText;
  // Exactly eight words put the bracket on the next line.
  const std::string strAcs3 = StreamText([&](FILE* fp) { ParseId(id.Data(), fp, CLIENT_ACS3_IDD, false); });
  // The empty string given for words 129-136 made all eight of them 2020h.
  EXPECT_NE(strAcs3.find("\nWords 129-136:  2020h 2020h 2020h 2020h 2020h 2020h 2020h 2020h\n"
                         "              [(QY) Internal FW Version]\n"),
            std::string::npos)
      << strAcs3;
}

// Twenty blanks are trimmed down to nothing, yet the label and the brackets must remain.
TEST(AtaIdentifyPrinterTest, BlankSerialNumberPrintsEmptyText) {
  const AtaIdentify id = AtaIdentify().Text(10, 10, "");
  const std::string strText = StreamText([&](FILE* fp) { ParseId(id.Data(), fp, PVN_ONE_CLIENT_IDD, false); });
  EXPECT_NE(strText.find(" [Serial Number = ]\n"), std::string::npos);
}

// A small table of its own: a bit field with bstart 8 and bsize 7, and a
// repeat block over two words.
TEST(AtaIdentifyPrinterTest, TwoDigitBitNumbersAndRepeatBlocks) {
  // 7F00h has bits 14 to 8 set, which gives seven ones. Words 1 to 3 hold their own numbers, so a
  // printed value shows which word was read.
  const AtaIdentify id = AtaIdentify().Word(0, 0x7F00).Word(1, 0x0001).Word(2, 0x0002).Word(3, 0x0003);
  const IDD_LAYOUT words = {true, 512, false};
  // The first row stands for the word and the second for a field in it. The field's top bit is 8 +
  // 7 - 1 = 14, hence "Bits 14-08".
  const idAttr bits[] = {{0, 1, false, false, 0, 0, 0, "w"}, {0, 1, true, false, 8, 7, 0, "seven bits"}};
  EXPECT_NE(StreamText([&](FILE* fp) { ParseIdTable(bits, 2, words, id.Data(), fp, false); })
                .find("    Bits 14-08:      1111111b            seven bits"),
            std::string::npos);

  // Prints one table with a varying repeat count, which sits in the row that starts the block.
  auto walk = [&](int nCount) {
    const idAttr rows[] = {{0, 0, false, false, 0, 0, nCount, IDD_REPEAT_START},
                           {1, 1, false, false, 0, 0, 0, "element"},
                           {0, 0, false, false, 0, 0, 0, IDD_REPEAT_END},
                           {3, 1, false, false, 0, 0, 0, "after"}};
    return StreamText([&](FILE* fp) { ParseIdTable(rows, 4, words, id.Data(), fp, false); });
  };
  // A count below 1 walks the block once; the row after it keeps its start.
  EXPECT_EQ(walk(0), "\nWord 01: 0001h   element" + std::string(33, ' ') + "\n\nWord 03: 0003h   after" +
                         std::string(35, ' ') + "\n\n");
  EXPECT_EQ(walk(-3), walk(0));
  // Each pass moves the element on by its length of one word: the first reads word 1, the second
  // word 2. The row after the block still reads word 3.
  const std::string strTwice = walk(2);
  EXPECT_NE(strTwice.find("Word 01: 0001h   element"), std::string::npos);
  EXPECT_NE(strTwice.find("Word 02: 0002h   element"), std::string::npos);
  EXPECT_NE(strTwice.find("Word 03: 0003h   after"), std::string::npos);
}

TEST(AtaIdentifyPrinterTest, JsonGoesToTheConsolePrinterOnly) {
  // 0040h has only bit 6 set, so the field of bits 7-6 reads 01b.
  const AtaIdentify id = AtaIdentify().Text(10, 10, "S1").Word(0, 0x0040);
  std::string strStream;
  const std::string strJson =
      ConsoleJson([&](FILE* fp) { EXPECT_EQ(ParseId(id.Data(), fp, CLIENT_ACS3_IDD, true), 0); }, &strStream);
  EXPECT_TRUE(strStream.empty());
  cJSON* pRoot = cJSON_Parse(strJson.c_str());
  // An ASSERT, because the lines below dereference what they find in the parsed tree.
  ASSERT_NE(pRoot, nullptr) << strJson;
  cJSON* pRow = cJSON_GetArrayItem(cJSON_GetObjectItem(pRoot, "sata idd"), 0);
  ASSERT_NE(pRow, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItem(pRow, "Serial Number")->valuestring, "S1");
  EXPECT_STREQ(cJSON_GetObjectItem(pRow, "Value_0")->valuestring, "0040h");
  // The bit fields of word 0 sit in an object of their own, "data_0". Its keys carry the bit
  // numbers unpadded ("7-6"), while the text value pads them ("07-06").
  cJSON* pBits = cJSON_GetObjectItem(pRow, "data_0");
  ASSERT_NE(pBits, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItem(pBits, "Bits_7-6")->valuestring, "07-06");
  EXPECT_STREQ(cJSON_GetObjectItem(pBits, "Value_7-6")->valuestring, "01b");
  cJSON_Delete(pRoot);
}

// INQUIRY bytes have no bit 15: each byte's bits get a container of their own.
TEST(AtaIdentifyPrinterTest, InquiryJsonParsesWithOneContainerPerByte) {
  // Byte 5 has bit 0 set and byte 7 has bit 1 set; these are the two flags looked up below.
  unsigned char inquiry[36] = {0x00, 0x00, 0x06, 0x12, 0x5B, 0x01, 0x10, 0x02};
  // Fills bytes 8-35 exactly: 8 characters of vendor, 16 of product and 4 of revision. The blanks
  // are part of the layout and must keep their number.
  memcpy(inquiry + 8, "QUVERA  W736DC-1600     C3A0", 28);
  const std::string strJson = ConsoleJson([&](FILE* fp) { ParseId(inquiry, fp, SAS_INQ_DATA, true); });
  cJSON* pRoot = cJSON_Parse(strJson.c_str());
  ASSERT_NE(pRoot, nullptr) << strJson;
  cJSON* pRow = cJSON_GetArrayItem(cJSON_GetObjectItem(pRoot, "sata idd"), 0);
  // The blanks that fill the product field up to 16 characters do not reach the JSON.
  EXPECT_STREQ(cJSON_GetObjectItem(pRow, "Product ID")->valuestring, "W736DC-1600");
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(pRow, "data_5"), "Value_0")->valuestring, "1b");  // Protect
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(pRow, "data_7"), "Value_1")->valuestring, "1b");  // CMD Queue
  cJSON_Delete(pRoot);
  const std::string strText = StreamText([&](FILE* fp) { ParseId(inquiry, fp, SAS_INQ_DATA, false); });
  EXPECT_NE(strText.find("\nByte 02: 06h   Version"), std::string::npos);
  EXPECT_NE(strText.find(" [Vendor = QUVERA]\n"), std::string::npos);
}

// ---- Table choice and the dump entry ---------------------------------------

TEST(IdentifyDumpTest, TableFollowsTypeModelAndMinorVersion) {
  // Word 81 matters for RK590: 011Bh and 006Dh choose the ACS-3 table, 0 the older one. JV880 gets
  // the ACS-4 table even with 0, and H820DC stays with the older one even with FFFFh. The NVMe
  // rows differ by model and by bNamespace only.
  struct Case {
    DRIVE_TYPE eType;
    DRIVE_MODEL eModel;
    bool bNamespace;
    uint16_t usWord81;
    int nKind;
  } cases[] = {
      {SATA, JV880, false, 0x0000, CLIENT_ACS4_IDD}, {SATA, RK710, false, 0x011B, CLIENT_ACS4_IDD},
      {SATA, RK590, false, 0x011B, CLIENT_ACS3_IDD}, {SATA, RK590, false, 0x006D, CLIENT_ACS3_IDD},
      {SATA, RK590, false, 0x0000, PVN_ONE_CLIENT_IDD}, {SATA, H820DC, false, 0xFFFF, PVN_ONE_CLIENT_IDD},
      {NVME, P1X80, false, 0, NVME3_IDD}, {NVME, P1W50BGA, true, 0, NVME3_NAMESPACE_IDD},
      {NVME, P8M60PRO, false, 0, NVME_IDD}, {NVME, P8M60PRO, true, 0, NVME_NAMESPACE_IDD},
  };
  for (const Case& c : cases) {
    const AtaIdentify id = AtaIdentify().Word(81, c.usWord81);
    EXPECT_EQ(ChooseIdentifyTable(c.eType, c.eModel, c.bNamespace, id.Data()), c.nKind) << c.eModel << " " << c.usWord81;
  }
}

TEST(IdentifyDumpTest, AtaTextHasBannersParsedWordsAndWordDump) {
  // The two marked words sit at the edges of dump lines of eight: 104 = 13 * 8 starts a line, and
  // 255 = 248 + 7 ends the last one.
  const AtaIdentify id = AtaIdentify().Word(104, 0xABCD).Word(255, 0x12A5);
  const std::string strText =
      StreamText([&](FILE* fp) { EXPECT_EQ(ParseDumpIdentify(fp, id.Data(), 512, SATA, false, false, RK590), 0); });
  const std::string strBanner(48, '*');
  const std::string strStart = strBanner + "\n*\n* Identify Data\n*\n" + strBanner + "\n" + "\nWord 00: ";
  // Compared from position 0, so nothing may come before the banner.
  EXPECT_EQ(strText.compare(0, strStart.size(), strStart), 0);
  const size_t nDump = strText.find("Binary dump of identify data:\n");
  ASSERT_NE(nDump, std::string::npos);
  // Cut off at the dump heading, because the parsed part above it has lines starting with "Word"
  // as well and would spoil the count.
  const std::string strDump = strText.substr(nDump);
  EXPECT_NE(strDump.find("Word 00:\t0000 "), std::string::npos);
  EXPECT_NE(strDump.find("\nWord 104:\tABCD 0000 "), std::string::npos);
  EXPECT_NE(strDump.find("\nWord 248:\t0000 0000 0000 0000 0000 0000 0000 12A5 \n\n" + strBanner + "\n*\n* END - Identify Data\n"),
            std::string::npos);
  int nLines = 0;
  for (size_t p = strDump.find("\nWord "); p != std::string::npos; p = strDump.find("\nWord ", p + 1)) ++nLines;
  // 256 words at eight to a line.
  EXPECT_EQ(nLines, 32);
  // A length of 1 does not hold one whole word, so the closing banner follows the dump heading
  // directly. The buffer itself is still complete for the parsed part.
  const std::string strEmpty = StreamText([&](FILE* fp) { ParseDumpIdentify(fp, id.Data(), 1, SATA, false, false, RK590); });
  EXPECT_NE(strEmpty.find("Binary dump of identify data:\n\n" + strBanner), std::string::npos);
}

TEST(IdentifyDumpTest, BannersNeedAStreamAndNamespaceCountNeedsItsFile) {
  // Nothing is compared for these two calls; the test passes them if they return with a null
  // stream.
  printSectionHeader("Identify Data", nullptr);
  printSectionFooter("Identify Data", nullptr);
  testing::internal::CaptureStdout();
  // The count comes from a file below the folder's Controller directory. When it cannot be opened,
  // the answer is -1 and the message shows the whole path.
  EXPECT_EQ(GetNSCountFromIDDFileNVME("/nonexistent/debug"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Failed to open /nonexistent/debug/Controller/nvme_controller_identify_data.bin. File may not exist.\n");
  const std::string strDump = StreamText([](FILE* fp) {
    // 18 bytes make one full line of 16 and a second line with only two, whose offset is 0010h.
    // The 15 bytes without an initializer are zero.
    const unsigned char bytes[18] = {0x00, 0x01, 0x02};
    ParseBinaryDumpByBytes(bytes, fp, 18, "Inquiry Data");
  });
  EXPECT_EQ(strDump, "\nBinary Dump of Inquiry Data\n" + std::string(29, '*') +
                         "\n\n0000h :00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 \n0010h :00 00 \n");
}

// ---- NVMe identify data -----------------------------------------------------

class NvmeIdentify {
 public:
  // Controller and namespace data both take 4096 bytes, so one builder serves for both; the
  // offsets passed in decide which layout is meant.
  NvmeIdentify() : m_bytes(4096, 0) {}
  NvmeIdentify& Byte(int n, uint8_t v) {
    m_bytes[n] = v;
    return *this;
  }
  // Writes the low byte first. nBytes may be at most 8, since a 64-bit value cannot be shifted by
  // 64 bits or more.
  NvmeIdentify& Le(int n, uint64_t v, int nBytes) {
    for (int i = 0; i < nBytes; ++i) m_bytes[n + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  // The major number goes to the upper 16 bits, the minor to bits 15-8: 1.3.0 becomes 00010300h,
  // which the printer shows as 10300.
  NvmeIdentify& Version(int nMajor, int nMinor, int nTertiary) {
    return Le(80, (static_cast<uint32_t>(nMajor) << 16) | (nMinor << 8) | nTertiary, 4);
  }
  // Power-state descriptor n: MP (bytes 0-1), MXPS (byte 3 bit 0), NOPS
  // (byte 3 bit 1), IDLP (bytes 16-17), IPS (byte 18 bits 7:6), ACTP (bytes
  // 20-21), APS (byte 22 bits 7:6).
  NvmeIdentify& PowerState(int n, uint16_t mp, bool bFineScale, bool bNonOperational, uint16_t idlp = 0,
                           int ips = 0, uint16_t actp = 0, int aps = 0) {
    // Descriptors take 32 bytes each from byte 2048 on, so state 1 starts at 2080.
    const int b = 2048 + 32 * n;
    Le(b, mp, 2).Byte(b + 3, static_cast<uint8_t>((bFineScale ? 1 : 0) | (bNonOperational ? 2 : 0)));
    // A scale of 2 shifted by 6 gives 80h, which is 10b in bits 7:6. The byte is written whole, so
    // its lower bits become zero.
    return Le(b + 16, idlp, 2).Byte(b + 18, static_cast<uint8_t>(ips << 6)).Le(b + 20, actp, 2).Byte(b + 22, static_cast<uint8_t>(aps << 6));
  }
  const unsigned char* Data() const { return m_bytes.data(); }

 private:
  std::vector<unsigned char> m_bytes;
};

// Also expects the result 0 on each call, so the callers only have to look at the text.
std::string NvmeText(const NvmeIdentify& id, int nKind) {
  return StreamText([&](FILE* fp) { EXPECT_EQ(NvmeParseId(id.Data(), fp, nKind, false), 0); });
}

// Goes on one character after each match, so overlapping matches would count too.
size_t Count(const std::string& strText, const std::string& strPart) {
  size_t n = 0;
  for (size_t p = strText.find(strPart); p != std::string::npos; p = strText.find(strPart, p + 1)) ++n;
  return n;
}

TEST(NvmeIdentifyPrinterTest, VersionChoosesTheTable) {
  EXPECT_NE(NvmeText(NvmeIdentify().Version(1, 3, 0), NVME_IDD).find("\nver\t: 10300\nrtd3r\t: 0\nrtd3e\t: 0\noaes\t: 0x0\nctratt\t: 0x0\n"),
            std::string::npos);
  // The field that appears for 1.3 must be missing for 1.2.
  EXPECT_EQ(NvmeText(NvmeIdentify().Version(1, 2, 0), NVME_IDD).find("ctratt"), std::string::npos);
  // 2.x is later than 1.3 whatever its minor number.
  for (int nMinor : {0, 1}) {
    // Minor 0 is the telling case: comparing minor numbers alone would put 2.0 before 1.3 and drop
    // the later fields.
    const std::string strTwo = NvmeText(NvmeIdentify().Version(2, nMinor, 0).Le(328, 0x20000003, 4), NVME_IDD);
    for (const char* strLine : {"\nctratt\t: 0x0\n", "\nfguid\t: ", "\nsanicap\t: 0x20000003\n", "\nmntmt\t: "})
      EXPECT_NE(strTwo.find(strLine), std::string::npos) << nMinor << " " << strLine << strTwo;
  }
  EXPECT_NE(NvmeText(NvmeIdentify().Version(2, 0, 0), NVME_IDD).find("\nver\t: 20000\n"), std::string::npos);
  // Version 0.3 is no later version.
  EXPECT_EQ(NvmeText(NvmeIdentify().Version(0, 3, 0), NVME_IDD).find("ctratt"), std::string::npos);
  // A controller that reports no version still gets its line, with 0.
  EXPECT_NE(NvmeText(NvmeIdentify(), NVME_IDD).find("\nver\t: 0\n"), std::string::npos);
  // Kind 19 stays whatever the byte holds.
  EXPECT_NE(NvmeText(NvmeIdentify().Version(1, 2, 0), NVME3_IDD).find("ctratt"), std::string::npos);
}

TEST(NvmeIdentifyPrinterTest, FieldLines) {
  // Each 128-bit capacity is stored with its low half first. TNVMCAP starts at byte 280, so a 1 at
  // byte 288 is the lowest bit of its high half and counts 2^64. UNVMCAP starts at 296, where only
  // the low half is filled, giving 2^64 - 1. A printer that read 64 bits would show 0 for the
  // first.
  const NvmeIdentify id = NvmeIdentify()
                              .Version(1, 2, 0)
                              .Le(0, 0x1F31, 2)
                              .Byte(73, 0x75).Byte(74, 0xA0).Byte(75, 0x00)  // IEEE OUI
                              .Le(256, 0x0117, 2)                            // OACS
                              .Le(312, 0x12345678, 4)                        // RPMBS
                              .Le(536, 0x00170001, 4)                        // SGLS
                              .Le(516, 8, 4)                                 // NN
                              .Le(288, 1, 8)                                 // TNVMCAP: 2^64
                              .Le(296, 0xFFFFFFFFFFFFFFFFull, 8)             // UNVMCAP: 2^64 - 1
                              .Byte(263, 0);                                 // NPSS
  const std::string strText = NvmeText(id, NVME_IDD);
  const std::string strStart = "\nNVME Identify Controller:\nvid\t: 0x1f31\n";
  EXPECT_EQ(strText.compare(0, strStart.size(), strStart), 0) << strText;
  // The bytes 75h, A0h, 00h are printed from the last to the first.
  EXPECT_NE(strText.find("\nieee\t: 00a075\n"), std::string::npos);
  EXPECT_NE(strText.find("\noacs\t: 0x117\n"), std::string::npos);
  EXPECT_NE(strText.find("\nrpmbs\t: 0x12345678\n"), std::string::npos);
  EXPECT_NE(strText.find("\nsgls\t: 4\n"), std::string::npos);
  EXPECT_NE(strText.find("\nnn\t: 8\n"), std::string::npos);
  // The capacities are 128-bit.
  EXPECT_NE(strText.find("\ntnvmcap\t: 18446744073709551616\nunvmcap\t: 18446744073709551615\n"), std::string::npos)
      << strText;
}

TEST(NvmeIdentifyPrinterTest, PowerStateLines) {
  // The scales set the unit. 900 is 9.00W in steps of 0.01 W and 0.0900W in steps of 0.0001 W. For
  // idle power, scale 2 makes 1234 into 12.34W and scale 1 into 0.1234W, while 0 and 3 give no
  // figure but "-".
  struct Case {
    uint16_t mp;
    bool bFine;
    uint16_t idlp;
    int ips;
    std::string strFirst, strIdle;
  } cases[] = {
      {900, false, 1234, 2, "ps    0 : mp:9.00W operational enlat:0", "idle_power:12.34W"},
      {900, true, 1234, 1, "ps    0 : mp:0.0900W operational enlat:0", "idle_power:0.1234W"},
      {900, false, 1234, 0, "ps    0 : mp:9.00W", "idle_power:-"},
      {900, false, 1234, 3, "ps    0 : mp:9.00W", "idle_power:-"},
  };
  for (const Case& c : cases) {
    // Active power is the same in all cases: 55 with scale 2 is 0.55W.
    const std::string strText = NvmeText(NvmeIdentify().Byte(263, 0).PowerState(0, c.mp, c.bFine, false, c.idlp, c.ips, 55, 2), NVME_IDD);
    EXPECT_NE(strText.find("\n" + c.strFirst), std::string::npos) << strText;
    EXPECT_NE(strText.find("\n\t  rwt:0 rwl:0 " + c.strIdle + " active_power:0.55W\n"), std::string::npos) << strText;
    // npss 0: two lines of power state 0 end the printout.
    EXPECT_EQ(Count(strText, "ps    "), 1u);
    EXPECT_EQ(strText.substr(strText.size() - 3), "W\n\n");
  }
  // NPSS counts from zero, so 1 means two states and no line for a third. State 1 draws 25 *
  // 0.0001 W = 0.0025W.
  const std::string strTwo = NvmeText(NvmeIdentify().Byte(263, 1).PowerState(1, 25, true, true), NVME_IDD);
  EXPECT_NE(strTwo.find("\nps    1 : mp:0.0025W non-operational "), std::string::npos);
  EXPECT_EQ(strTwo.find("ps    2"), std::string::npos);
}

TEST(NvmeIdentifyPrinterTest, NamespaceFieldsAndLbaFormats) {
  // The low four bits of flbas pick the format in use. 10h sets only bit 4, so format 0 stays
  // marked just as with 00h; 01h moves the mark to format 1.
  struct Case {
    uint8_t flbas;
    std::string strFirst, strSecond;
  } cases[] = {
      {0x00, "lbaf  0 : ms:0\tds:9\trp:0\t(in use)\n", "lbaf  1 : ms:8\tds:9\trp:0x2\t\n"},
      {0x10, "lbaf  0 : ms:0\tds:9\trp:0\t(in use)\n", "lbaf  1 : ms:8\tds:9\trp:0x2\t\n"},
      // The same data size does not mark a second format as in use.
      {0x01, "lbaf  0 : ms:0\tds:9\trp:0\t\n", "lbaf  1 : ms:8\tds:9\trp:0x2\t(in use)\n"},
  };
  for (const Case& c : cases) {
    // The heading takes its namespace number from this global, not from the data.
    nNsid = 3;
    // The EUI-64 bytes are printed in the order they are stored, unlike the IEEE OUI of the
    // controller. For NVMCAP the high half of 2 counts 2 * 2^64, and the low half adds 512.
    const NvmeIdentify id = NvmeIdentify()
                                .Le(0, 0x1000, 8)
                                .Byte(25, 1)       // NLBAF: two formats
                                .Byte(26, c.flbas)
                                .Byte(120, 0x00).Byte(121, 0x25).Byte(122, 0x38).Byte(123, 0x58)
                                .Byte(124, 0x00).Byte(125, 0x41).Byte(126, 0x80).Byte(127, 0x01)
                                .Le(48, 0x200, 8).Le(56, 2, 8)          // NVMCAP: 2^65 + 512
                                .Le(128, 9u << 16, 4)                   // LBAF0: 512 + 0
                                .Le(132, (2u << 24) | (9u << 16) | 8, 4);  // LBAF1: 512 + 8, rp 2
    const std::string strText = NvmeText(id, NVME_NAMESPACE_IDD);
    const std::string strStart = "\nNVME Identify Namespace 3:\nnsze\t: 0x1000\nncap";
    EXPECT_EQ(strText.compare(0, strStart.size(), strStart), 0) << strText;
    EXPECT_NE(strText.find("\neui64\t: 0025385800418001\n"), std::string::npos) << strText;
    EXPECT_NE(strText.find("\nnvmcap\t: 36893488147419103744\n"), std::string::npos) << strText;
    // Searched as one piece, so the two lines must follow each other and a blank line must close
    // the list.
    EXPECT_NE(strText.find(c.strFirst + c.strSecond + "\n"), std::string::npos) << strText;
    EXPECT_EQ(strText.find("lbaf  2"), std::string::npos);
  }
  // Put back to 1, which the heading in the JSON test below relies on.
  nNsid = 1;
  // nlbaf 0: one line, then the next format ends the printout.
  const std::string strOne = NvmeText(NvmeIdentify().Le(128, 12u << 16, 4), NVME_NAMESPACE_IDD);
  EXPECT_EQ(Count(strOne, "lbaf  "), 1u);
}

TEST(NvmeIdentifyPrinterTest, JsonHasNoControllerHeadingButKeepsTheNamespaceHeading) {
  std::string strStream;
  // The number at byte 4 is text stored low byte first: 53h, 32h, 31h and then blanks, which reads
  // "S21" once trimmed.
  const NvmeIdentify id = NvmeIdentify().Version(1, 3, 0).Le(4, 0x2020202020313253ull, 8).Le(288, 1, 8).Byte(263, 0).PowerState(0, 900, false, false);
  const std::string strJson = ConsoleJson([&](FILE* fp) { EXPECT_EQ(NvmeParseId(id.Data(), fp, NVME_IDD, true), 0); }, &strStream);
  // The stream must get neither the heading nor the power-state lines, since in JSON mode those
  // facts belong to the parsed tree.
  EXPECT_EQ(strStream.find("NVME Identify Controller"), std::string::npos);
  EXPECT_EQ(strStream.find("ps    0"), std::string::npos);
  cJSON* pRoot = cJSON_Parse(strJson.c_str());
  ASSERT_NE(pRoot, nullptr) << strJson;
  cJSON* pRow = cJSON_GetArrayItem(cJSON_GetObjectItem(pRoot, "nvme idd"), 0);
  EXPECT_STREQ(cJSON_GetObjectItem(pRow, "sn")->valuestring, "S21");
  EXPECT_STREQ(cJSON_GetObjectItem(pRow, "ver")->valuestring, "10300");
  // Kept as a string, because a JSON number read as a double could not hold every 128-bit value
  // exactly.
  EXPECT_STREQ(cJSON_GetObjectItem(pRow, "tnvmcap")->valuestring, "18446744073709551616");
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(pRow, "ps    0 "), "mp")->valuestring, "9.00W");
  cJSON_Delete(pRoot);
  // Only the stream matters here, so the returned JSON is dropped. The heading has 28 characters
  // with its two line breaks.
  ConsoleJson([&](FILE* fp) { NvmeParseId(NvmeIdentify().Data(), fp, NVME_NAMESPACE_IDD, true); }, &strStream);
  EXPECT_EQ(strStream.compare(0, 28, "\nNVME Identify Namespace 1:\n"), 0) << strStream;
}

TEST(NvmeIdentifyPrinterTest, FeatureTablePrintsBytesAndFieldBits) {
  // The four bytes are shown in stored order but form one value with the low byte first,
  // 30201003h. Bits 31-24 therefore come from the last byte, 30h, and bits 2-0 from the first,
  // where 03h gives 011b.
  const unsigned char arbitration[4] = {0x03, 0x10, 0x20, 0x30};
  const std::string strText = StreamText([&](FILE* fp) { NvmeArbitrationParse(arbitration, fp, NVME_ARBITRATION_FEATURE); });
  EXPECT_NE(strText.find("\nBytes 00-03:  03h 10h 20h 30h [Arbitration]\n"), std::string::npos) << strText;
  EXPECT_NE(strText.find("    Bits 31-24:      00110000b           High Priority Weight"), std::string::npos) << strText;
  EXPECT_NE(strText.find("    Bits 02-00:      011b                Arbitration Burst"), std::string::npos) << strText;
}

// ---- Zoned-namespace identify data ------------------------------------------

TEST(ZnsIdentifyPrinterTest, TextAndJsonText) {
  std::vector<unsigned char> cntrl(4096, 0);
  cntrl[0] = 5;
  EXPECT_EQ(StreamText([&](FILE* fp) { ParseZNSIdentifyCntrlData(fp, cntrl.data(), false); }),
            "\nNVMe ZNS Identify Controller:\nzasl   : 5\n");
  // The format entries start at byte 2816 and take 16 bytes each: an eight-byte zone size, low
  // byte first, and then zdes. An 8 in the third byte counts 8 * 65536 = 524288.
  std::vector<unsigned char> ns(4096, 0);
  ns[0] = 1;    // zoc
  ns[4] = 13;   // mar
  ns[40] = 7;   // frl3
  ns[2816 + 2] = 8;          // lbafe 0 zsze 80000h
  ns[2816 + 16 + 8] = 2;     // lbafe 1 zdes
  const std::string strText = StreamText([&](FILE* fp) { ParseZNSIdentifyNSData(fp, ns.data(), false); });
  EXPECT_NE(strText.find("\nNVMe ZNS Identify Namespace:\nzoc     : 1\nozcs    : 0\nmar     : 13\nmor     : 0\n"),
            std::string::npos);
  EXPECT_NE(strText.find("\nfrl3    : 7\nlbafe 0 : zsze : 524288 zdes : 0\nlbafe 1 : zsze : 0 zdes : 2\n"), std::string::npos);
  // Unlike the ATA and NVMe printers, this one writes its JSON to the stream passed in, so no
  // console capture is needed.
  const std::string strJson = StreamText([&](FILE* fp) { ParseZNSIdentifyNSData(fp, ns.data(), true); });
  cJSON* pRoot = cJSON_Parse(strJson.c_str());
  ASSERT_NE(pRoot, nullptr) << strJson;
  EXPECT_EQ(cJSON_GetObjectItem(pRoot, "mar")->valueint, 13);
  // The array has an entry for each of the 64 formats, although only two were filled in.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(pRoot, "lbafe")), 64);
  cJSON_Delete(pRoot);
}

}  // namespace

// ---- Saved debug-data folders ----------------------------------------------

namespace {

// A temporary folder laid out like saved debug data, with the files in a Controller directory. It
// removes itself at the end of the test, provided that each file in it was made through Write.
class SavedFolder {
 public:
  SavedFolder() {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // literal.
    char name[] = "/tmp/qpx-saved-XXXXXX";
    m_strFolder = mkdtemp(name);
    mkdir((m_strFolder + "/Controller").c_str(), 0755);
  }
  // From the inside out, because rmdir only removes an empty directory.
  ~SavedFolder() {
    for (const std::string& f : m_files) unlink((m_strFolder + "/Controller/" + f).c_str());
    rmdir((m_strFolder + "/Controller").c_str());
    rmdir(m_strFolder.c_str());
  }
  void Write(const std::string& strName, const std::vector<unsigned char>& bytes) {
    FILE* fp = fopen((m_strFolder + "/Controller/" + strName).c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    // Remembered for the destructor, which could not remove the directory with the file still in
    // it.
    m_files.push_back(strName);
  }
  const char* Path() const { return m_strFolder.c_str(); }

 private:
  std::string m_strFolder;
  std::vector<std::string> m_files;
};

}  // namespace

TEST(SavedFolderParsersTest, RefuseFilesShorterThanTheirLayout) {
  SavedFolder folder;
  folder.Write("identify_data.bin", std::vector<unsigned char>(100, 0x20));
  // One byte short of the 4096 that the layout takes, so the length check is tested at its edge.
  // The ATA file has 100 of its 512 bytes.
  folder.Write("nvme_controller_identify_data.bin", std::vector<unsigned char>(4095, 0));
  std::vector<unsigned char> inquiry(36, 0x20);
  memcpy(&inquiry[16], "W736DC-1600     ", 16);
  folder.Write("inquiry_data.bin", inquiry);
  // Keeps the messages out of the test log, along with anything the NVMe parser writes, as it gets
  // stdout for its stream.
  testing::internal::CaptureStdout();
  // Besides answering 1, the ATA parser must leave its stream empty: no banner for data it does
  // not show.
  EXPECT_EQ(StreamText([&](FILE* fp) { EXPECT_EQ(ParseIdentify(folder.Path(), fp, SATA, RK590), 1); }), "");
  EXPECT_EQ(ParseIdentify(folder.Path(), stdout, NVME, P8M60PRO), 1);
  // The product names the vendor block, which 36 bytes do not hold.
  EXPECT_EQ(StreamText([&](FILE* fp) { EXPECT_EQ(ParseInquiryData(folder.Path(), fp), 1); }).find("Nerbold"), std::string::npos);
  testing::internal::GetCapturedStdout();
}

TEST(SavedFolderParsersTest, InquiryWithTheVendorBlockAndSavedNamespaces) {
  SavedFolder folder;
  // 136 bytes reach just to the end of the part number in bytes 96-135, the last field looked for
  // below.
  std::vector<unsigned char> inquiry(136, 0);
  memcpy(&inquiry[8], "QUVERA  W736DC-1600     C3A0", 28);
  // Fills the serial number's 20 bytes up with blanks, which the printed line drops.
  memcpy(&inquiry[36], "QV7D1C0045B2        ", 20);
  // The high byte comes first here, so 04h and 60h read 0460h, the reverse of the order in NVMe
  // data.
  inquiry[58] = 0x04;  // version descriptor 0: 0460h
  inquiry[59] = 0x60;
  memcpy(&inquiry[96], "QVSD7D1C1600", 12);
  folder.Write("inquiry_data.bin", inquiry);
  const std::string strText = StreamText([&](FILE* fp) { EXPECT_EQ(ParseInquiryData(folder.Path(), fp), 0); });
  EXPECT_NE(strText.find("*\tByte 36-55: Serial Number    = QV7D1C0045B2\n"
                         "*\tByte 58-59: VersionDesc[0]   = 0x0460\n"),
            std::string::npos)
      << strText;
  EXPECT_NE(strText.find("*\tByte 96-135: MPN             = QVSD7D1C1600\n"), std::string::npos);
  EXPECT_NE(strText.find("\nBinary Dump of Inquiry Data\n"), std::string::npos);
  EXPECT_NE(strText.find("* END - Inquiry Data\n"), std::string::npos);

  // Two namespaces counted; only the second was saved.
  std::vector<unsigned char> controller(4096, 0);
  // Byte 516 is the low byte of the namespace count, which tells the parser how many files to try.
  controller[516] = 2;
  folder.Write("nvme_controller_identify_data.bin", controller);
  std::vector<unsigned char> ns(4096, 0);
  ns[0] = 0x10;
  folder.Write("identify_namespace_2_data.bin", ns);
  // The file for namespace 1 does not exist. It must be passed over without a failure, so the
  // result is still 0 and one heading appears, for namespace 2.
  const std::string strNs = StreamText([&](FILE* fp) { EXPECT_EQ(ParseIdentifyNameSpaceNVME(folder.Path(), fp), 0); });
  EXPECT_EQ(Count(strNs, "NVME Identify Namespace"), 1u);
  EXPECT_NE(strNs.find("nsze\t: 0x10\n"), std::string::npos);
}
