/*
 * Turns raw NVMe identify data into labelled lines or one JSON object by walking a table of rows
 * that give each field's place, width and label. A value row either prints its field at once or
 * leaves a label and a format in shared state, to which the following bit rows add until the
 * field's last row prints the line. Power states, LBA formats and the version are pieced together
 * over several rows, so the order of the table rows matters. NvmeParseId picks the table and runs
 * the walk; feature tables go to ParseIdTable instead.
 */
#include "cli/nvme_identify_printer.h"

#include <cjson/cJSON.h>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "base/text_utils.h"
#include "catalogue/identify_fields.h"
#include "base/byte_fields.h"
#include "cli/format_text.h"
#include "cli/ata_identify_printer.h"

int nNsid = 1;

namespace {

constexpr int kIdentifyBytes = 4096;
constexpr int kMinorVersionByte = 81;   // VER bits 15:8
constexpr int kMajorVersionByte = 82;   // VER bits 31:16
constexpr int kVersionStart = 80;
// The power states fill bytes 2048 to 3071, 32 of 32 bytes each; the LBA formats fill bytes 128 to
// 191, 16 of 4 bytes each.
constexpr int kPowerStateStart = 2048;
constexpr int kPowerStateSize = 32;
constexpr int kPowerStates = 32;
constexpr int kLbaFormatStart = 128;
constexpr int kLbaFormatSize = 4;
constexpr int kLbaFormats = 16;

// The match is exact, case included. The walk picks its formatting by the desc texts of the
// tables, so renaming a label there can change how its field prints.
bool Is(const char* strLabel, const char* strName) { return strcmp(strLabel, strName) == 0; }

// Data of version 1.3 or later (2.x included) print with the later tables.
bool IsVersion13OrLater(const unsigned char* data) {
  const unsigned int uiMajor = data[kMajorVersionByte] | (data[kMajorVersionByte + 1] << 8);
  // The minor number counts only for major 1: bytes 80 to 83 of 00 04 01 00 are 1.4 and pass,
  // while 00 00 02 00 is 2.0 and passes on the major number alone.
  return uiMajor > 1 || (uiMajor == 1 && data[kMinorVersionByte] >= 3);
}

bool IsOneOf(const char* strLabel, std::initializer_list<const char*> names) {
  for (const char* strName : names) {
    if (Is(strLabel, strName)) return true;
  }
  return false;
}

// The element index of a start inside an array of like elements, or -1.
int ElementOf(int nStart, int nBase, int nSize, int nCount) {
  // Only the first byte of an element matches: with the power-state constants 2080 gives 1, while
  // 2084 (inside an element) and 3072 (past the last) give -1.
  if (nStart < nBase || (nStart - nBase) % nSize != 0 || (nStart - nBase) / nSize >= nCount) return -1;
  return (nStart - nBase) / nSize;
}

// The walk over one NVMe identify table.
class NvmeWalk {
 public:
  // The pointers are borrowed and must outlive the walk. The state and format counters are not
  // reset, so each table needs a new object.
  NvmeWalk(const unsigned char* data, FILE* stream, cJSON* pRowObject)
      : m_data(data), m_stream(stream), m_pRowObject(pRowObject) {}

  // Walks the rows; answers whether the printout ended before the last row
  // at a "RepeatEnd" (no closing line break then).
  bool Walk(const idAttr* rows, int nRows) {
    for (int i = 0; i < nRows && !m_bEnded; ++i) {
      const idAttr& row = rows[i];
      if (row.wsize == 0 && Is(row.desc, IDD_REPEAT_END)) return true;
      if ((row.wsize == 0 && Is(row.desc, IDD_REPEAT_START)) || Is(row.desc, IDD_RESERVED)) continue;
      // This is the raw next row, skipped ones included; BitRow compares its wstart to see whether
      // the current field goes on.
      const idAttr* pNext = i + 1 < nRows ? &rows[i + 1] : nullptr;
      if (row.isBit) {
        BitRow(row, pNext);
      } else {
        ValueRow(row);
      }
    }
    // Also reached when m_bEnded stopped the loop, so a list cut off after its last reported
    // element still gets the closing line break.
    return false;
  }

 private:
  // ---- Reading the data ----

  uint64_t LittleEndian(int nOffset, int nBytes) const {
    return LittleEndianFieldIn(m_data, kIdentifyBytes, nOffset, nBytes);
  }

  int FieldBit(const idAttr& row, int nBit) const {
    // Bits count from the low bit of the first byte: bit 10 is bit 2 of the second byte. A
    // position outside the field or the buffer reads as 0.
    const int nByte = row.wstart + nBit / 8;
    if (nBit < 0 || nBit >= row.wsize * 8 || nByte >= kIdentifyBytes) return 0;
    return (m_data[nByte] >> (nBit % 8)) & 1;
  }

  // Bits bstart + bsize - 1 down to bstart of the field (the low 64 of them).
  uint64_t BitValue(const idAttr& row) const {
    uint64_t ullValue = 0;
    // Runs from the top bit down, each step shifting the earlier bits up: with bstart 4 and bsize
    // 4 the byte 0xA3 gives 0xA.
    for (int n = row.bsize - 1; n >= 0; --n) {
      if (n < 64) ullValue = (ullValue << 1) | static_cast<uint64_t>(FieldBit(row, row.bstart + n));
    }
    return ullValue;
  }

  int SetBits(const idAttr& row) const {
    int nSet = 0;
    for (int n = 0; n < row.bsize; ++n) nSet += FieldBit(row, row.bstart + n);
    return nSet;
  }

  // ---- Output ----

  bool Json() const { return m_pRowObject != nullptr; }

  // A field's line: text "<name>\t: <value>\n", or the value as a member.
  void Field(const char* strName, const std::string& strValue) {
    if (Json()) {
      // Between a "ps" row and its "aps" row the member goes into that power state's object,
      // otherwise into the row object.
      cJSON_AddStringToObject(m_pPowerState != nullptr ? m_pPowerState : m_pRowObject, strName, strValue.c_str());
    } else {
      fprintf(m_stream, "%s\t: %s\n", strName, strValue.c_str());
    }
  }

  // A line that is text in either mode.
  void TextLine(const std::string& strLine) { fprintf(m_stream, "%s\n", strLine.c_str()); }

  // A power-state member in JSON mode.
  void PowerStateMember(const char* strName, const std::string& strValue) {
    if (m_pPowerState != nullptr) cJSON_AddStringToObject(m_pPowerState, strName, strValue.c_str());
  }

  // ---- Value rows ----

  void ValueRow(const idAttr& row) {
    // Kept for the bit rows that may follow: ContainerLine takes its fallback name and the field
    // size from here.
    m_strContainerName = row.desc;
    m_nContainerSize = row.wsize;
    if (row.isStr && row.wsize >= 2) return TextRow(row);
    if (row.wsize == 1) return OneByteRow(row);
    const int nOffset = row.wstart + row.bstart;
    // wvalue is the width to print and is separate from wsize; 0 leaves the choice to the label.
    switch (row.wvalue) {
      case 0: return DefaultRow(row);
      case 2: {
        const unsigned int uiValue = static_cast<unsigned int>(LittleEndian(nOffset, 2));
        const bool bDecimal = IsOneOf(row.desc, {"cntlid", "awun", "awupf", "acwu"});
        return Field(row.desc, FormatText(bDecimal ? "%d" : "0x%x", uiValue));
      }
      case 4: {
        const unsigned int uiValue = static_cast<unsigned int>(LittleEndian(nOffset, 4));
        return Field(row.desc, FormatText(IsOneOf(row.desc, {"rtd3r", "rtd3e"}) ? "%x" : "%d", uiValue));
      }
      case 8: return EightByteRow(row, nOffset);
      case 16: {
        std::string strHex;
        // Read byte by byte so that the digits follow the stored order, not the little-endian
        // value.
        for (int i = 0; i < 16; ++i) strHex += FormatText("%02x", static_cast<unsigned int>(LittleEndian(nOffset + i, 1)));
        return TextLine(FormatText("%s\t: %s", row.desc, strHex.c_str()));
      }
      default: return;  // negative or another width: nothing
    }
  }

  void TextRow(const idAttr& row) {
    std::string strText;
    for (int i = 0; i < row.wsize && row.wstart + i < kIdentifyBytes; ++i) {
      const char ch = static_cast<char>(m_data[row.wstart + i]);
      if (ch == '\0') break;
      strText += ch;
    }
    // Trimming through a char pointer cannot change the length the std::string holds; the
    // assignment below cuts it at the first null.
    TrimStartingAndTrailingWhiteSpaces(&strText[0]);
    strText = strText.c_str();
    if (Json()) return Field(row.desc, strText);
    fprintf(m_stream, "%s\t:%c%s\n", row.desc, ' ', strText.c_str());
  }

  void OneByteRow(const idAttr& row) {
    const unsigned int uiByte = m_data[row.wstart];
    if (Is(row.desc, "nlbaf")) {
      // LbaFormatRow compares against this to end the walk, so the row must come before the
      // formats.
      m_nLbaFormats = static_cast<int>(uiByte);
      return Field(row.desc, FormatText("%d", uiByte));
    }
    if (Is(row.desc, "fpi")) return Field(row.desc, FormatText(uiByte == 0 ? "%d" : "0x%x", uiByte));
    if (Is(row.desc, "npss")) m_nPowerStates = static_cast<int>(uiByte);
    if (IsOneOf(row.desc, {"mdts", "npss", "acl", "rab", "aerl", "elpe", "fwug"})) {
      return Field(row.desc, FormatText("%d", uiByte));
    }
    // From here on nothing is printed. The branches choose how ContainerLine shows the byte after
    // the last bit row: whole in hexadecimal with m_bHex, else as a count of set bits.
    if (IsOneOf(row.desc, {"rescap", "nsfeat", "sqes", "cqes", "vwc", "apsta"})) {
      m_strLine = row.desc;
      m_bHex = true;
    } else if (IsOneOf(row.desc, {"lpa", "avscc", "frmw"})) {
      m_bHex = true;
    } else if (IsOneOf(row.desc, {"nmic", "fna"})) {
      // A zero byte takes the counting form, so it prints as 0 rather than 0x0.
      m_bHex = uiByte != 0;
    } else if (Is(row.desc, "dlfeat")) {
      m_strLine = row.desc;
    } else if (Is(row.desc, "flbas")) {
      m_uiFlbas = uiByte;
    }
  }

  void EightByteRow(const idAttr& row, int nOffset) {
    if (Is(row.desc, "eui64")) {
      // The eight bytes in stored order as one number.
      uint64_t ullValue = 0;
      // The first byte ends up highest: stored bytes beginning 01 02 03 print as 010203 and so on.
      for (int i = 0; i < 8; ++i) ullValue = (ullValue << 8) | LittleEndian(nOffset + i, 1);
      return TextLine(FormatText("%s\t: %016llx", row.desc, static_cast<unsigned long long>(ullValue)));
    }
    const unsigned long long ullValue = LittleEndian(nOffset, 8);
    if (IsOneOf(row.desc, {"tnvmcap", "unvmcap", "nvmcap"})) {
      // The capacities are 128-bit byte counts: printed whole.
      const uint64_t ullUpper = row.wsize >= 16 ? LittleEndian(nOffset + 8, 8) : 0;
      // For a row of fewer than 16 bytes the upper half stays 0, which keeps the bytes after the
      // field out of the number.
      return Field(row.desc, Uint128DecimalText(ullUpper, ullValue));
    }
    TextLine(FormatText("%s\t: 0x%llx", row.desc, ullValue));
  }

  void DefaultRow(const idAttr& row) {
    // Nothing is printed for these yet: "ver" starts the text that VersionPiece extends, the
    // others wait for ContainerLine.
    if (IsOneOf(row.desc, {"sgls", "ver", "fguid"})) {
      m_strLine = row.desc;
    } else if (IsOneOf(row.desc, {"oacs", "ctratt"})) {
      m_strLine = row.desc;
      m_bHex = true;
    } else if (IsOneOf(row.desc, {"oncs", "rpmbs", "hctma", "sanicap"})) {
      m_bHex = true;
    } else if (Is(row.desc, "oaes")) {
      Field(row.desc, FormatText("0x%x", static_cast<unsigned int>(LittleEndian(row.wstart, 2))));
    } else if (Is(row.desc, "lbaf")) {
      LbaFormatRow(row);
    } else if (Is(row.desc, "ps")) {
      PowerStateRow(row);
    } else if (!Is(row.desc, "fuses")) {
      // The labels not named above show two bytes in decimal; "fuses" is left out, so only its bit
      // rows can print it.
      Field(row.desc, FormatText("%d", static_cast<unsigned int>(LittleEndian(row.wstart + row.bstart, 2))));
    }
  }

  // ---- Bit rows ----

  void BitRow(const idAttr& row, const idAttr* pNext) {
    if (row.bsize >= 2) {
      if (IsOneOf(row.desc, {"rtd3r", "rtd3e"})) {
        return Field(row.desc, FormatText("%x", static_cast<unsigned int>(BitValue(row))));
      }
      if (Is(row.desc, "ieee")) {
        const unsigned long ulValue = static_cast<unsigned long>(BitValue(row));
        if (Json()) return Field(row.desc, FormatText("%c%06lx", ' ', ulValue));
        fprintf(m_stream, "%s\t:%c%06lx\n", row.desc, ' ', ulValue);
        return;
      }
      // The place decides, not the label: a row of a descriptor must carry the descriptor's start
      // in wstart and its own offset in bstart. These pieces return before the container line.
      if (ElementOf(row.wstart, kPowerStateStart, kPowerStateSize, kPowerStates) >= 0) return PowerStatePiece(row);
      if (ElementOf(row.wstart, kLbaFormatStart, kLbaFormatSize, kLbaFormats) >= 0) return LbaFormatPiece(row);
      if (row.wstart == kVersionStart) return VersionPiece(row, pNext);
      m_nSetBits += SetBits(row);
    } else {
      m_nSetBits += FieldBit(row, row.bstart);
      // Only these two one-bit rows add to a power-state line; other one-bit rows are just
      // counted.
      if (strstr(row.desc, "Max Power Scale") != nullptr || strstr(row.desc, "Non-Operational State") != nullptr) {
        PowerStatePiece(row);
      }
    }
    // A field ends where the next row starts at another byte or the table ends; until then the
    // shared state keeps building up.
    if (pNext == nullptr || pNext->wstart != row.wstart) ContainerLine(row);
  }

  // The line of a value row and the bit rows folded into it: the whole field
  // in hexadecimal, or the number of its listed bits that are set.
  void ContainerLine(const idAttr& row) {
    const std::string strName = m_strLine.empty() ? m_strContainerName : m_strLine;
    if (m_bHex) {
      // The value is printed as an unsigned int, so a longer field shows its low four bytes.
      const int nBytes = m_nContainerSize < 4 ? m_nContainerSize : 4;
      Field(strName.c_str(), FormatText("0x%x", static_cast<unsigned int>(LittleEndian(row.wstart, nBytes))));
    } else {
      // A field whose listed bits read 1, 0, 1, 1 prints 3, the count and not the value.
      Field(strName.c_str(), FormatText("%d", m_nSetBits));
    }
    // Without this reset the next field would inherit the label, the format and the count.
    m_strLine.clear();
    m_bHex = false;
    m_nSetBits = 0;
  }

  // ---- Version ----

  void VersionPiece(const idAttr& row, const idAttr* pNext) {
    const long lValue = static_cast<long>(BitValue(row));
    if (Is(row.desc, "Major Number")) {
      // The added zero pads the number that follows to two digits while it is below 10: version
      // 1.3.0 builds "10", "30" and "0" and shows as 10300.
      m_strLine += FormatText("\t:%c%ld0", ' ', lValue);
      m_lMajor = lValue;
    } else if (Is(row.desc, "Minor Number")) {
      if (pNext != nullptr && strstr(pNext->desc, "Tertiary") != nullptr) m_strLine += FormatText("%ld0", lValue);
    } else if (Is(row.desc, "Tertiary Number")) {
      m_strLine += FormatText("%ld", lValue);
      if (Json()) {
        // The label, tab, colon and space hold no digit, so the JSON member starts at the first
        // digit.
        const size_t nDigits = m_strLine.find_first_of("0123456789");
        cJSON_AddStringToObject(m_pRowObject, "ver",
                                m_lMajor == 0 ? " 0" : m_strLine.substr(nDigits == std::string::npos ? 0 : nDigits).c_str());
      } else if (m_lMajor == 0) {
        fprintf(m_stream, "ver\t:%c0\n", ' ');
      } else {
        TextLine(m_strLine);
      }
      m_strLine.clear();
    }
  }

  // ---- Power states ----

  void PowerStateRow(const idAttr& row) {
    (void)row;
    m_strLine = FormatText("ps%c%c%c%c%d%c:", ' ', ' ', ' ', ' ', m_nPowerState, ' ');
    if (Json()) {
      m_pPowerState = cJSON_CreateObject();
      // The row object owns the new object from here on; m_pPowerState only points to it and must
      // not be freed separately.
      cJSON_AddItemToObject(m_pRowObject, FormatText("ps%c%c%c%c%d%c", ' ', ' ', ' ', ' ', m_nPowerState, ' ').c_str(),
                            m_pPowerState);
    }
    // Counts the states begun, so it is one above the index of the current state.
    ++m_nPowerState;
  }

  std::string PowerText(long lPower, long lScale) const {
    switch (lScale) {
      // The raw number is in steps of 0.0001 W for scale 1 and 0.01 W for scale 2: 12345 gives
      // 1.2345W, and 250 gives 2.50W.
      case 1: return FormatText("%01u.%04ldW", static_cast<unsigned int>(lPower / 10000), lPower % 10000);
      case 2: return FormatText("%01u.%02ldW", static_cast<unsigned int>(lPower / 100), lPower % 100);
      default: return "-";  // 0: not reported; 3: reserved
    }
  }

  // Runs after "rrl" and again after "aps", which splits a state into two text lines. In JSON mode
  // the pieces are members already and the text is dropped.
  void EndPowerStateLine() {
    if (!Json()) TextLine(m_strLine);
    m_strLine.clear();
  }

  void PowerStatePiece(const idAttr& row) {
    const long lValue = static_cast<long>(BitValue(row));
    if (strstr(row.desc, "Max Power Scale") != nullptr) {
      // The "mp" row must come first, as it stores the number scaled here: 900 gives 0.0900W with
      // the bit set and 9.00W without.
      const bool bFine = FieldBit(row, row.bstart) != 0;
      const std::string strPower = bFine ? FormatText("%.4f%s", m_dMaxPower * 0.0001, "W") : FormatText("%.2f%s", m_dMaxPower * 0.01, "W");
      m_strLine += FormatText("%c%s:%s", ' ', "mp", strPower.c_str());
      PowerStateMember("mp", strPower);
    } else if (strstr(row.desc, "Non-Operational State") != nullptr) {
      const char* strState = FieldBit(row, row.bstart) != 0 ? "non-operational" : "operational";
      m_strLine += FormatText("%c%s", ' ', strState);
      PowerStateMember("nop", strState);
    } else if (Is(row.desc, "mp")) {
      m_dMaxPower = static_cast<double>(lValue);
    } else if (IsOneOf(row.desc, {"enlat", "exlat", "rrt", "rrl", "rwl"})) {
      m_strLine += FormatText("%c%s:%ld", ' ', row.desc, lValue);
      PowerStateMember(row.desc, FormatText("%ld", lValue));
      if (Is(row.desc, "rrl")) EndPowerStateLine();
    } else if (Is(row.desc, "rwt")) {
      m_strLine += FormatText("\t%c%c%s:%ld", ' ', ' ', row.desc, lValue);
      PowerStateMember(row.desc, FormatText("%ld", lValue));
    } else if (Is(row.desc, "idlp")) {
      // Held until the "ips" row brings the scale, as "actp" is held for "aps".
      m_lIdlePower = lValue;
    } else if (Is(row.desc, "actp")) {
      m_lActivePower = lValue;
    } else if (Is(row.desc, "ips") || Is(row.desc, "aps")) {
      const bool bIdle = Is(row.desc, "ips");
      const std::string strPower = PowerText(bIdle ? m_lIdlePower : m_lActivePower, lValue);
      m_strLine += FormatText("%c%s:%s", ' ', bIdle ? "idle_power" : "active_power", strPower.c_str());
      PowerStateMember(row.desc, strPower);
      if (!bIdle) {
        EndPowerStateLine();
        m_pPowerState = nullptr;
        // With npss 4 the states are 0 to 4: after state 4 the counter is 5, 4 < 5 holds and the
        // walk stops.
        if (m_nPowerStates < m_nPowerState) m_bEnded = true;
      }
    }
  }

  // ---- LBA formats ----

  void LbaFormatRow(const idAttr& row) {
    // With nlbaf 1 the formats 0 and 1 print; the third row finds 2 > 1 and stops the walk before
    // starting a line.
    if (m_nLbaFormat > m_nLbaFormats) {
      m_bEnded = true;
      return;
    }
    m_strLine = FormatText("%s%c%c%d%c:", row.desc, ' ', ' ', m_nLbaFormat, ' ');
    ++m_nLbaFormat;
  }

  void LbaFormatPiece(const idAttr& row) {
    const long lValue = static_cast<long>(BitValue(row));
    if (Is(row.desc, "ms")) {
      m_strLine += FormatText("%c%s:%ld\t", ' ', row.desc, lValue);
    } else if (Is(row.desc, "ds")) {
      m_strLine += FormatText("%s:%ld\t", row.desc, lValue);
    } else if (row.bstart == 24) {
      // The piece at bit 24 completes the line. The counter has already moved on to the next
      // format, hence the minus 1 below: flbas 0x11 marks format 1.
      m_strLine += lValue != 0 ? FormatText("rp:0x%ld\t", lValue) : FormatText("rp:%ld\t", lValue);
      // The format that bits 3:0 of flbas select is the one in use.
      if (m_nLbaFormat - 1 == static_cast<int>(m_uiFlbas & 0x0F)) m_strLine += "(in use)";
      TextLine(m_strLine);
      m_strLine.clear();
    }
  }

 public:
  bool Ended() const { return m_bEnded; }

 private:
  const unsigned char* m_data;
  FILE* m_stream;
  cJSON* m_pRowObject;  // null in text mode
  cJSON* m_pPowerState = nullptr;

  std::string m_strLine;            // the line under construction
  std::string m_strContainerName;   // the label of the last value row
  int m_nContainerSize = 0;
  bool m_bHex = false;
  int m_nSetBits = 0;

  int m_nPowerStates = 0;  // npss: power states minus 1
  int m_nLbaFormats = 0;   // nlbaf: LBA formats minus 1
  unsigned int m_uiFlbas = 0;
  long m_lIdlePower = 0, m_lActivePower = 0, m_lMajor = 0;
  double m_dMaxPower = 0;
  int m_nPowerState = 0, m_nLbaFormat = 0;
  bool m_bEnded = false;
};

QPX_STATUS PrintJsonDocument(cJSON* pRoot) {
  char* strDocument = cJSON_Print(pRoot);
  // This function takes over pRoot and frees it on both outcomes; the printed text is a separate
  // buffer, released with cJSON_free.
  cJSON_Delete(pRoot);
  if (strDocument == nullptr) {
    LogMessage("NvmeParseId", LOGLEVEL_ERROR, "Unable to get JSON buffer from cJSON Array");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  PrintJSONConsoleValues(strDocument);
  PrintJSONConsoleValues("\n");
  cJSON_free(strDocument);
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS NvmeParseId(const unsigned char* data, FILE* stream, int kind, bool bJson) {
  if (data == nullptr || stream == nullptr ||
      (kind != NVME_IDD && kind != NVME_NAMESPACE_IDD && kind != NVME3_IDD && kind != NVME3_NAMESPACE_IDD)) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Settled first because both the table and the heading are chosen from kind afterwards.
  if (IsVersion13OrLater(data)) {
    if (kind == NVME_IDD) kind = NVME3_IDD;
    if (kind == NVME_NAMESPACE_IDD) kind = NVME3_NAMESPACE_IDD;
  }
  const idAttr* tables[MAX_IDD_TYPE] = {};
  int counts[MAX_IDD_TYPE] = {};
  NVMEInitAttribute(tables, counts);
  const bool bNamespace = kind == NVME_NAMESPACE_IDD || kind == NVME3_NAMESPACE_IDD;

  cJSON* pRoot = nullptr;
  cJSON* pRowObject = nullptr;
  if (bJson) {
    pRoot = cJSON_CreateObject();
    if (pRoot == nullptr) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create cJSON IDD Object");
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    // The document is one object whose "nvme idd" array holds a single object with the fields.
    cJSON* pArray = cJSON_AddArrayToObject(pRoot, "nvme idd");
    if (pArray == nullptr) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create cJSON Array Object");
      cJSON_Delete(pRoot);
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    pRowObject = cJSON_CreateObject();
    if (pRowObject == nullptr) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create cJSON Object");
      cJSON_Delete(pRoot);
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    // From here the tree owns the row object, so deleting pRoot frees everything.
    cJSON_AddItemToArray(pArray, pRowObject);
  }

  if (bNamespace) {
    fprintf(stream, "\nNVME Identify Namespace %d:\n", nNsid);
  } else if (!bJson) {
    fputs("\nNVME Identify Controller:\n", stream);
  }
  NvmeWalk walk(data, stream, pRowObject);
  const bool bAtRepeatEnd = walk.Walk(tables[kind], counts[kind]);
  if (bJson) return PrintJsonDocument(pRoot);
  if (!bAtRepeatEnd) fputc('\n', stream);
  return QPX_STATUS_SUCCESS;
}

void NvmeArbitrationParse(const unsigned char* data, FILE* stream, int kind) {
  // The two later identify kinds lie inside the feature range and are cut out; a bad argument
  // returns without output.
  if (data == nullptr || stream == nullptr || kind < NVME_ARBITRATION_FEATURE || kind >= MAX_IDD_TYPE ||
      kind == NVME3_IDD || kind == NVME3_NAMESPACE_IDD) {
    return;
  }
  const idAttr* tables[MAX_IDD_TYPE] = {};
  int counts[MAX_IDD_TYPE] = {};
  NVMEInitAttribute(tables, counts);
  // The caller holds the bytes the table describes.
  int nBytes = 0;
  // The furthest row end gives the length: rows at 0 with 4 bytes and at 4 with 8 bytes make 12,
  // which the caller's buffer must hold.
  for (int i = 0; i < counts[kind]; ++i) {
    const int nEnd = tables[kind][i].wstart + tables[kind][i].wsize;
    if (nEnd > nBytes) nBytes = nEnd;
  }
  ParseIdTable(tables[kind], counts[kind], IDD_LAYOUT{false, nBytes, true}, data, stream, false);
}
