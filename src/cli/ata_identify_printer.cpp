/*
 * Prints ATA identify or SCSI inquiry data row by row from a field table, as text or as one JSON
 * document. ParseId picks the table and the data layout for a kind and hands them to ParseIdTable,
 * which prepares the output and builds an IdentifyWalk. WalkTable then goes through the rows, lets
 * FollowMarker handle the repeat markers and gives every other row to one of the walk's three row
 * methods. A null row object is what puts those methods in text mode. In JSON mode the walk only
 * adds to a tree, which ParseIdTable owns, prints and deletes.
 */
#include "cli/ata_identify_printer.h"

#include <cjson/cJSON.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/printer.h"
#include "base/text_utils.h"
#include "catalogue/identify_fields.h"
#include "base/byte_fields.h"
#include "cli/format_text.h"

namespace {

constexpr int kAtaIdentifyBytes = 512;
constexpr int kInquiryBytes = 36;
constexpr int kWordsPerLine = 8;
constexpr int kBytesPerLine = 16;
constexpr int kMaxFieldBytes = 16;  // the widest field a bit row reads
const char kContinuation[] = "\n             ";  // 13 blanks line the units up

typedef IDD_LAYOUT IDD_UNITS;

// The unit at nIndex as stored (little-endian); 0 beyond the data.
unsigned int Unit(const unsigned char* data, const IDD_UNITS& u, int nIndex) {
  const int nByte = u.bWords ? nIndex * 2 : nIndex;
  // The end of the unit is tested, not its start. With 512 bytes, word 255 ends at 510 + 2 = 512
  // and is read; word 256 would end at 514 and gives 0.
  if (nIndex < 0 || nByte + (u.bWords ? 2 : 1) > u.nDataBytes) return 0;
  return u.bWords ? static_cast<unsigned int>(data[nByte] | (data[nByte + 1] << 8)) : data[nByte];
}

std::string Name(const char* strStem, int nStart) { return FormatText("%s_%d", strStem, nStart); }
std::string Name(const char* strStem, int nFirst, int nLast) { return FormatText("%s_%d-%d", strStem, nFirst, nLast); }

// The text of a text row: two characters per word, high byte first (ATA), or
// the bytes as they are (INQUIRY), up to the first zero, without blanks
// around it.
std::string FieldText(const unsigned char* data, const IDD_UNITS& u, int nStart, int nSize) {
  std::string strText;
  for (int i = 0; i < nSize; ++i) {
    const unsigned int uiUnit = Unit(data, u, nStart + i);
    if (u.bWords) {
      // The stored bytes 43h 51h form the word 5143h and give "QC".
      strText += static_cast<char>(uiUnit >> 8);
      strText += static_cast<char>(uiUnit & 0xFF);
    } else {
      strText += static_cast<char>(uiUnit);
    }
  }
  strText = strText.substr(0, strlen(strText.c_str()));
  TrimStartingAndTrailingWhiteSpaces(&strText[0]);
  // The trim gets only a char pointer and cannot change size(), so going through c_str() measures
  // the text again up to its terminator.
  return strText.c_str();
}

// The walk over one table; the JSON members go into the row object, bit
// rows into the current bit container.
class IdentifyWalk {
 public:
  IdentifyWalk(const unsigned char* data, FILE* stream, IDD_UNITS units, cJSON* pRowObject)
      : m_data(data), m_stream(stream), m_units(units), m_pRowObject(pRowObject) {}

  // A bsize of 0 or 1 is a single flag. A wider row is labelled from its top bit down: bstart 4
  // with bsize 3 gives nHigh 6 and the label 06-04.
  void BitRow(const idAttr& row, int nStart) {
    const int nTopBit = m_units.bWords ? 15 : 7;
    const int nHigh = row.bstart + row.bsize - 1;
    const bool bSingle = row.bsize <= 1;
    const std::string strValue = bSingle ? (IsFieldBitSet(row, nStart, row.bstart) ? "1b" : "0b") : BitText(row, nStart);
    if (m_pRowObject == nullptr) {
      if (bSingle) {
        fprintf(m_stream, "    Bit  %02d:         %-20s%-40s\n", row.bstart, strValue.c_str(), row.desc);
      } else {
        fprintf(m_stream, "    Bits %02d-%02d:      %-20s%-40s\n", nHigh, row.bstart, strValue.c_str(), row.desc);
      }
      return;
    }
    // A field that reaches the top bit of its unit opens a new container, and
    // so does the first bit row of a unit without one (INQUIRY bytes).
    if (row.bstart == nTopBit || nHigh == nTopBit || m_pContainer == nullptr || m_nContainerStart != nStart) {
      // Rows in falling bit order share one container: bit 15, bit 14 and bits 13-08 of word 83
      // all go into data_83, opened by bit 15.
      m_pContainer = cJSON_CreateObject();
      cJSON_AddItemToObject(m_pRowObject, Name("data", nStart).c_str(), m_pContainer);
      m_nContainerStart = nStart;
    }
    if (bSingle) {
      AddString(m_pContainer, Name("Bit", row.bstart), FormatText("%02d", row.bstart));
      AddString(m_pContainer, Name("Value", row.bstart), strValue);
      AddString(m_pContainer, Name("description", row.bstart), row.desc);
    } else {
      AddString(m_pContainer, Name("Bits", nHigh, row.bstart), FormatText("%02d-%02d", nHigh, row.bstart));
      AddString(m_pContainer, Name("Value", nHigh, row.bstart), strValue);
      AddString(m_pContainer, Name("description", nHigh, row.bstart), row.desc);
    }
  }

  void OneUnitRow(const idAttr& row, int nStart) {
    const unsigned int uiUnit = Unit(m_data, m_units, nStart);
    if (m_pRowObject == nullptr) {
      fprintf(m_stream, m_units.bWords ? "\nWord %02d: %04Xh   %-40s\n" : "\nByte %02d: %02Xh   %-40s\n", nStart, uiUnit,
              row.desc);
      return;
    }
    AddString(m_pRowObject, Name("Word", nStart), FormatText("%02d", nStart));
    AddString(m_pRowObject, Name("Value", nStart), FormatText("%04Xh", uiUnit));
    AddString(m_pRowObject, Name("description", nStart), row.desc);
  }

  // Writes the raw units first, then lets TextValue or FieldValue add the meaning. In text mode
  // the line stays open after the units so that the bracketed part can finish it.
  void MultiUnitRow(const idAttr& row, int nStart) {
    const int nLast = nStart + row.wsize - 1;
    const int nPerLine = m_units.bWords ? kWordsPerLine : kBytesPerLine;
    std::string strUnits;
    if (m_pRowObject == nullptr) fprintf(m_stream, m_units.bWords ? "\nWords %02d-%02d: " : "\nBytes %02d-%02d: ", nStart, nLast);
    for (int i = 0; i < row.wsize; ++i) {
      const unsigned int uiUnit = Unit(m_data, m_units, nStart + i);
      if (m_pRowObject == nullptr) {
        fprintf(m_stream, m_units.bWords ? " %04Xh" : " %02Xh", uiUnit);
        // The break follows a full line even when it is the last one, so a row of exactly 8 words
        // has its bracketed part on the next line.
        if ((i + 1) % nPerLine == 0) fputs(kContinuation, m_stream);
      } else {
        if (i > 0) strUnits += " ";
        strUnits += FormatText(m_units.bWords ? "%04Xh" : "%02Xh", uiUnit);
      }
    }
    if (m_pRowObject != nullptr) {
      AddString(m_pRowObject, Name("Words", nStart, nLast), FormatText("%02d-%02d", nStart, nLast));
      AddString(m_pRowObject, Name("Value", nStart, nLast), strUnits);
    }
    if (row.isStr) {
      TextValue(row, nStart);
    } else {
      FieldValue(row, nStart, nLast);
    }
  }

 private:
  // The bytes a bit row reads: its unit, or with bFieldBits its whole field.
  int FieldBytes(const idAttr& row, int nStart, unsigned char* pBytes, int nMax) const {
    const int nUnitBytes = m_units.bWords ? 2 : 1;
    // With bFieldBits, a word row of wsize 4 at nStart 3 reads 8 bytes from byte 6; without it,
    // only bytes 6 and 7.
    const int nBytes = m_units.bFieldBits ? row.wsize * nUnitBytes : nUnitBytes;
    const int nFirst = nStart * nUnitBytes;
    for (int i = 0; i < nMax; ++i) {
      // All nMax bytes are written, with 0 outside the field or the data, so callers may pass an
      // uninitialised array.
      pBytes[i] = i < nBytes && nFirst + i >= 0 && nFirst + i < m_units.nDataBytes ? m_data[nFirst + i] : 0;
    }
    return nBytes < nMax ? nBytes : nMax;
  }

  bool IsFieldBitSet(const idAttr& row, int nStart, int nBit) const {
    unsigned char bytes[kMaxFieldBytes];
    const int nBytes = FieldBytes(row, nStart, bytes, kMaxFieldBytes);
    // A bit number outside the bytes read counts as clear, and the row then shows 0b.
    return nBit >= 0 && nBit < nBytes * 8 && IsBitSet(nBit, bytes) != 0;
  }

  std::string BitText(const idAttr& row, int nStart) const {
    unsigned char bytes[kMaxFieldBytes];
    const int nBytes = FieldBytes(row, nStart, bytes, kMaxFieldBytes);
    // A range that does not fit gives a lone b without digits. The test also limits the digits
    // asked of GetBitField to 16 * 8 = 128, for which strBits has 130 characters.
    if (row.bstart < 0 || row.bstart + row.bsize > nBytes * 8) return "b";
    char strBits[kMaxFieldBytes * 8 + 2] = {};
    GetBitField(bytes, row.bstart, row.bsize, strBits);
    return strBits;
  }

  // cJSON copies both strings, so the temporaries made by Name and FormatText may end with the
  // call.
  static void AddString(cJSON* pObject, const std::string& strName, const std::string& strValue) {
    cJSON_AddStringToObject(pObject, strName.c_str(), strValue.c_str());
  }

  void TextValue(const idAttr& row, int nStart) {
    const std::string strText = FieldText(m_data, m_units, nStart, row.wsize);
    if (m_pRowObject == nullptr) {
      fprintf(m_stream, " [%s = %s]\n", row.desc, strText.c_str());
    } else {
      AddString(m_pRowObject, row.desc, strText);
    }
  }

  void FieldValue(const idAttr& row, int nStart, int nLast) {
    // In a row that is not a bit row, bstart is a byte offset. Word 100 with bstart 0 and wvalue 8
    // takes bytes 200 to 207.
    const int nOffset = (m_units.bWords ? nStart * 2 : nStart) + row.bstart;
    switch (row.wvalue) {
      case 0:
        if (m_pRowObject == nullptr) {
          fprintf(m_stream, " [%s]\n", row.desc);
        } else {
          AddString(m_pRowObject, Name("description", nStart, nLast), row.desc);
        }
        return;
      case 2:
      case 4:
      case 8: {
        const unsigned long long ullValue = LittleEndianFieldIn(m_data, m_units.nDataBytes, nOffset, row.wvalue);
        if (m_pRowObject == nullptr) {
          if (row.wvalue == 2) fprintf(m_stream, " [%s = %04Xh]\n", row.desc, static_cast<unsigned int>(ullValue));
          if (row.wvalue == 4) fprintf(m_stream, " [%s = %08Xh]\n", row.desc, static_cast<unsigned int>(ullValue));
          if (row.wvalue == 8) fprintf(m_stream, " [%s = %016llXh]\n", row.desc, ullValue);
        } else if (row.wvalue == 8) {
          // The 8-byte number uses the description as its member name. The narrower ones are named
          // by their unit numbers and have at least four digits, more when a 4-byte value needs
          // them.
          AddString(m_pRowObject, row.desc, FormatText("%016llXh", ullValue));
        } else {
          AddString(m_pRowObject, Name("Value", nStart, nLast), FormatText("%04Xh", static_cast<unsigned int>(ullValue)));
          AddString(m_pRowObject, Name("description", nStart, nLast), row.desc);
        }
        return;
      }
      default:
        return;
    }
  }

  const unsigned char* m_data;
  FILE* m_stream;
  IDD_UNITS m_units;
  cJSON* m_pRowObject;  // null in text mode
  // Belongs to the JSON tree and is not deleted here; it is valid only as long as the row object
  // is.
  cJSON* m_pContainer = nullptr;
  int m_nContainerStart = -1;
};

// The repeat state of the walk.
typedef struct _REPEAT_STATE {
  int nCount;       // passes still to run
  int nElement;     // element size (the wsize of the row after "RepeatStart")
  int nStartIndex;  // index of the "RepeatStart" row
  int nOffset;      // added to every wstart
} REPEAT_STATE;

// Moves the walk at a marker row; answers the index of the next row.
int FollowMarker(const idAttr* rows, int nRows, int i, REPEAT_STATE* pRepeat) {
  if (strcmp(rows[i].desc, IDD_REPEAT_START) == 0) {
    pRepeat->nCount = rows[i].wvalue;
    // The step comes from the first row of the block, so that row must span the whole element.
    pRepeat->nElement = i + 1 < nRows ? rows[i + 1].wsize : 0;
    pRepeat->nStartIndex = i;
    return i + 1;
  }
  // "RepeatEnd": the next element, or past the block. A count below 1 walks
  // the block once.
  pRepeat->nOffset += pRepeat->nElement;
  // Count 3 with element size 2 walks the block at offsets 0, 2 and 4. At the third end the offset
  // is 6, but nCount is down to 1, so the walk leaves the block.
  if (pRepeat->nCount > 1 && pRepeat->nStartIndex >= 0) {
    --pRepeat->nCount;
    return pRepeat->nStartIndex + 1;
  }
  // Rows after the block count from their own wstart again. "RepeatStart" does not clear the
  // offset, so it has to happen here.
  pRepeat->nOffset = 0;
  pRepeat->nStartIndex = -1;
  return i + 1;
}

// FollowMarker takes any marker that is not a start as an end, so only rows that pass this test
// may go to it. The zero wsize keeps out a data row with the same text.
bool IsMarker(const idAttr& row) {
  return row.wsize == 0 && (strcmp(row.desc, IDD_REPEAT_START) == 0 || strcmp(row.desc, IDD_REPEAT_END) == 0);
}

void WalkTable(const idAttr* rows, int nRows, IdentifyWalk* pWalk) {
  // One state serves the whole table, so blocks may follow each other but not nest: an inner start
  // would replace the outer count and start index.
  REPEAT_STATE repeat = {0, 0, -1, 0};
  for (int i = 0; i < nRows;) {
    const idAttr& row = rows[i];
    if (IsMarker(row)) {
      i = FollowMarker(rows, nRows, i, &repeat);
      continue;
    }
    const int nStart = row.wstart + repeat.nOffset;
    // Tested before the size, because a bit row with a wsize of 1 would otherwise be printed as a
    // whole unit.
    if (row.isBit) {
      pWalk->BitRow(row, nStart);
    } else if (row.wsize == 1) {
      pWalk->OneUnitRow(row, nStart);
    } else {
      pWalk->MultiUnitRow(row, nStart);
    }
    ++i;
  }
}

}  // namespace

QPX_STATUS ParseId(const unsigned char* data, FILE* stream, int kind, bool bJson) {
  if (kind < PVN_ONE_CLIENT_IDD || kind > SAS_INQ_DATA) return QPX_STATUS_INVALID_PARAMETER;
  const idAttr* tables[MAX_IDD_TYPE] = {};
  int counts[MAX_IDD_TYPE] = {};
  InitAttribute(tables, counts);
  const IDD_LAYOUT layout = kind == SAS_INQ_DATA ? IDD_LAYOUT{false, kInquiryBytes, false}
                                                 : IDD_LAYOUT{true, kAtaIdentifyBytes, false};
  return ParseIdTable(tables[kind], counts[kind], layout, data, stream, bJson);
}

QPX_STATUS ParseIdTable(const idAttr* rows, int nRows, const IDD_LAYOUT& layout, const unsigned char* data,
                        FILE* stream, bool bJson) {
  // With bJson the stream may be null, since the walk does not write to it then.
  if (data == nullptr || (!bJson && stream == nullptr)) return QPX_STATUS_INVALID_PARAMETER;
  if (!bJson) {
    IdentifyWalk walk(data, stream, layout, nullptr);
    WalkTable(rows, nRows, &walk);
    fputc('\n', stream);
    return QPX_STATUS_SUCCESS;
  }

  cJSON* pRoot = cJSON_CreateObject();
  cJSON* pArray = cJSON_CreateArray();
  if (pRoot == nullptr || pArray == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create cJSON IDD Object");
    // cJSON_Delete accepts null, so it does not matter which of the two failed. The array is not
    // yet part of the root and needs its own call.
    cJSON_Delete(pRoot);
    cJSON_Delete(pArray);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // The root owns the array from here on, and through it the row object added below, so deleting
  // the root frees all three.
  cJSON_AddItemToObject(pRoot, "sata idd", pArray);
  cJSON* pRowObject = cJSON_CreateObject();
  if (pRowObject == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create cJSON Object");
    cJSON_Delete(pRoot);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  cJSON_AddItemToArray(pArray, pRowObject);
  IdentifyWalk walk(data, stream, layout, pRowObject);
  WalkTable(rows, nRows, &walk);
  char* strDocument = cJSON_Print(pRoot);
  // The printed text is a separate allocation, so the tree can go before the result is checked.
  // The walk still points into the tree and must not be used after this.
  cJSON_Delete(pRoot);
  if (strDocument == nullptr) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get JSON buffer from cJSON Array");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  PrintJSONConsoleValues(strDocument);
  PrintJSONConsoleValues("\n");
  cJSON_free(strDocument);
  return QPX_STATUS_SUCCESS;
}
