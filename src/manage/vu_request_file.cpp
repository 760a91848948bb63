/*
 * Reads the text description of a request line by line and fills a VU_REQUEST_FILE for one drive
 * interface. ParseVURequestFile opens the file and runs a Parser, whose Run loop gives a line to
 * KeyLine or, when it opens a parameter block, to Block, which reads the lines after it on its
 * own. Keep then stores the block's bytes where the interface wants them. The first error ends the
 * run and leaves its text in m_strError. The param_count line has to come before the blocks,
 * because Block checks its tally against it.
 */
#include "manage/vu_request_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "base/file_utils.h"

namespace {

const char kNoCount[] = "\nMust specify param_count before listing parameters!\n";
const char kTooMany[] = "\nAlready specfied max number of parameters as defined in param_count!\n";
const char kSizeFirst[] = "\nMust specify param_size before param_data!\n";
const char kSizes[] = "\nParameters must be 1, 2, 4, or 8 bytes in size!\n";
const char kSizeMismatch[] = "\nParameter size does not match the specified param size!\n";
const char kNotHex[] = "\nParameter data must be hexadecimal!\n";
const char kPacketFull[] = "\nParameters do not fit in the command packet!\n";
const char kEndInBlock[] = "\nFailed reading from config!\n";
const char kNoInputFile[] = "\nFailed to read input data file!\n";
const char kTooFew[] = "\nSpecfied minimum number of parameters as defined in param_count!\n";
const size_t kSectorBytes = 512;
const unsigned long kMaxSectors = 0xFFFF;

enum LINE_READ { LINE_OK, LINE_END_OF_FILE, LINE_TOO_LONG };

// One line without its line end ("\n", "\r\n"). A line longer than nMax is
// refused rather than split, so that its tail is never read as a line of
// its own.
LINE_READ ReadLine(FILE* fp, size_t nMax, std::string* pLine) {
  pLine->clear();
  int c = getc(fp);
  // Only an end of file before any character ends the input; a last line without a line end is
  // still returned, and an empty line is LINE_OK with empty text.
  if (c == EOF) return LINE_END_OF_FILE;
  bool bTooLong = false;
  for (; c != EOF && c != '\n'; c = getc(fp)) {
    // One character more than nMax is kept, so that a full line followed by "\r" still passes.
    // With nMax 127, 127 characters and "\r" make 128, the "\r" is dropped and the line is taken;
    // 128 characters of text are refused.
    if (pLine->size() <= nMax) {
      pLine->push_back(static_cast<char>(c));
    } else {
      bTooLong = true;  // the rest of the line is read and dropped
    }
  }
  if (!pLine->empty() && pLine->back() == '\r') pLine->pop_back();
  return bTooLong || pLine->size() > nMax ? LINE_TOO_LONG : LINE_OK;
}

// Cuts at the first "=", so "output_file=a=b" has the value "a=b". Blanks are not trimmed:
// "param_count = 2" yields a key with a trailing blank, which matches no known key and is skipped.
bool Split(const std::string& line, std::string* pKey, std::string* pValue) {
  const size_t at = line.find('=');
  if (at == std::string::npos) return false;
  *pKey = line.substr(0, at);
  *pValue = line.substr(at + 1);
  return true;
}

bool AllHex(const char* p) {
  if (*p == '\0') return false;
  for (; *p; ++p)
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// Hexadecimal, "0x" optional, at most ulMax.
bool ParseHex(const std::string& value, unsigned long ulMax, unsigned long* pOut) {
  const char* p = value.c_str();
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  // Eight digits keep the value within 32 bits before it is compared with ulMax; leading zeros
  // count as digits. A bare "0x" fails because AllHex refuses empty text.
  if (!AllHex(p) || strlen(p) > 8) return false;
  *pOut = strtoul(p, nullptr, 16);
  return *pOut <= ulMax;
}

bool ParseDecimal(const std::string& value, unsigned long ulMax, unsigned long* pOut) {
  // Ten digits are enough for 4294967295, the largest limit passed in here. Signs and blanks fail
  // the digit check below, which strtoul alone would let through.
  if (value.empty() || value.size() > 10) return false;
  for (char c : value)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  *pOut = strtoul(value.c_str(), nullptr, 10);
  return *pOut <= ulMax;
}

class Parser {
 public:
  Parser(FILE* fp, DRIVE_TYPE eType, VU_REQUEST_FILE* pRequest) : m_fp(fp), m_eType(eType), m_r(*pRequest) {}

  // 0, or 6 with the error's text in m_strError.
  QPX_STATUS Run() {
    std::string line;
    bool bPending = false;  // a line read inside a block that is not its data
    for (;;) {
      // A pending line goes through the dispatch again without a read, so it may be a key line or
      // the start of the next block. It was read under the longer limit for block lines.
      if (!bPending) {
        const LINE_READ eRead = Next(VU_REQUEST_LINE_MAX, &line);
        if (eRead == LINE_END_OF_FILE) break;
        if (eRead == LINE_TOO_LONG) return QPX_STATUS_INVALID_PARAMETER;
      }
      bPending = false;
      const bool bOk = IsBlockStart(line) ? Block(&line, &bPending) : KeyLine(line);
      if (!bOk) return QPX_STATUS_INVALID_PARAMETER;
    }
    // Block refuses surplus blocks as they come, but missing ones show only at the end:
    // param_count=3 with two blocks fails here. A count of 0 or none at all (-1) passes.
    if (m_r.nParamCount > 0 && m_r.nParamBlocks < m_r.nParamCount) {
      Fail(kTooFew);
      return QPX_STATUS_INVALID_PARAMETER;
    }
    return QPX_STATUS_SUCCESS;
  }

  const std::string& Error() const { return m_strError; }

 private:
  // For other drive types a "[param" line is not a block and goes to KeyLine. A line shorter than
  // six characters simply compares unequal.
  bool IsBlockStart(const std::string& line) const {
    return (m_eType == SATA || m_eType == NVME) && line.compare(0, 6, "[param") == 0;
  }

  // The next line; a line that is too long sets the error.
  LINE_READ Next(size_t nMax, std::string* pLine) {
    const LINE_READ eRead = ReadLine(m_fp, nMax, pLine);
    if (eRead == LINE_END_OF_FILE) return eRead;
    // Counts overlong lines and lines inside blocks too, so the number in the error is the line's
    // place in the file.
    ++m_nLine;
    if (eRead == LINE_TOO_LONG) {
      char strText[96];
      snprintf(strText, sizeof strText, "\nLine %d of the config file is too long!\n", m_nLine);
      Fail(strText);
    }
    return eRead;
  }

  // Returns false so that a caller can set the error and leave in one statement.
  bool Fail(const std::string& strText) {
    m_strError = strText;
    return false;
  }

  // Reads the line of a block; false (with the error set) when there is none.
  bool BlockLine(std::string* pLine) {
    const LINE_READ eRead = Next(VU_REQUEST_PARAM_LINE_MAX, pLine);
    if (eRead == LINE_END_OF_FILE) return Fail(kEndInBlock);
    return eRead == LINE_OK;
  }

  // A "[param" line, its param_size line and its param_data line. A line in
  // place of the data is left in *pLine with *pbPending set.
  bool Block(std::string* pLine, bool* pbPending) {
    // Minus one means that no param_count line has been read; a declared count of 0 passes this
    // test and fails the next one at the first block.
    if (m_r.nParamCount < 0) return Fail(kNoCount);
    if (m_r.nParamBlocks >= m_r.nParamCount) return Fail(kTooMany);
    std::string key, value;
    if (!BlockLine(pLine)) return false;
    if (!Split(*pLine, &key, &value) || key != "param_size") return Fail(kSizeFirst);
    unsigned long ulSize = 0;
    if (!ParseDecimal(value, 8, &ulSize) || (ulSize != 1 && ulSize != 2 && ulSize != 4 && ulSize != 8))
      return Fail(kSizes);
    // Starts as zeros, so a block without a param_data line is kept as ulSize zero bytes.
    std::vector<unsigned char> block(ulSize, 0);
    ++m_r.nParamBlocks;
    // The data line may be replaced by another line, but not by the end of the file, which is an
    // error here.
    if (!BlockLine(pLine)) return false;
    if (!Split(*pLine, &key, &value) || key != "param_data") {
      *pbPending = true;
      return Keep(block);
    }
    const size_t n = value.size();
    // The lengths are "0x" plus 2, 4, 8 or 16 digits, that is 1, 2, 4 or 8 bytes. For param_size=4
    // the value must be 10 characters long: 10 - 2 = 8 = 2 * 4, leading zeros included.
    if ((n != 4 && n != 6 && n != 10 && n != 18) || value.compare(0, 2, "0x") != 0) return Fail(kSizes);
    if (n - 2 != 2 * ulSize) return Fail(kSizeMismatch);
    if (!AllHex(value.c_str() + 2)) return Fail(kNotHex);
    const unsigned long long ullValue = strtoull(value.c_str() + 2, nullptr, 16);
    // Stores the lowest byte first: "0x1234" with size 2 becomes 0x34, 0x12.
    for (size_t i = 0; i < ulSize; ++i) block[i] = static_cast<unsigned char>(ullValue >> (8 * i));
    return Keep(block);
  }

  // SATA: the block's bytes go after those of the blocks before it in the
  // packet; NVMe: the block joins the parameter list.
  bool Keep(const std::vector<unsigned char>& block) {
    if (m_eType == NVME) {
      m_r.params.push_back(block);
      return true;
    }
    // The limit on param_count fits one-byte blocks only; larger blocks can fill the packet
    // sooner, so the bytes are checked as well.
    if (m_r.nSctParamBytes + block.size() > sizeof m_r.sSCTCmd.ucParameters) return Fail(kPacketFull);
    memcpy(m_r.sSCTCmd.ucParameters + m_r.nSctParamBytes, block.data(), block.size());
    m_r.nSctParamBytes += block.size();
    return true;
  }

  bool InvalidValue(const std::string& key) { return Fail("\nInvalid value for " + key + "!\n"); }

  bool Hex16(const std::string& key, const std::string& value, uint16_t* pOut) {
    unsigned long ul = 0;
    if (!ParseHex(value, 0xFFFF, &ul)) return InvalidValue(key);
    *pOut = static_cast<uint16_t>(ul);
    return true;
  }

  bool InputFile(const std::string& value) {
    long lSize = 0;
    std::unique_ptr<unsigned char, decltype(&free)> data(ReadBinaryFile(nullptr, value.c_str(), &lSize, 1), &free);
    if (!data) return Fail(kNoInputFile);
    // Copies the file into the request, since the buffer from ReadBinaryFile is freed on return.
    m_r.data.assign(data.get(), data.get() + lSize);
    m_r.bHasInputFile = true;
    if (m_eType == SATA) m_r.eDirection = ATA_DATA_OUT;
    return true;
  }

  bool KeyLine(const std::string& line) {
    std::string key, value;
    if (!Split(line, &key, &value)) return true;
    unsigned long ul = 0;
    if (key == "output_file") {
      m_r.strOutputFile = value;
    } else if (key == "param_count") {
      // The count may be given again until the first block is read; from then on the tally depends
      // on it.
      if (m_r.nParamBlocks > 0) return Fail(kTooMany);
      if (!ParseDecimal(value, VU_REQUEST_MAX_PARAMS, &ul)) return InvalidValue(key);
      m_r.nParamCount = static_cast<int>(ul);
    } else if (m_eType == NVME) {
      if (key == "cmd_class") return Hex16(key, value, &m_r.usCmdClass);
      if (key == "cmd_code") return Hex16(key, value, &m_r.usCmdCode);
      if (key == "data_input_file") return InputFile(value);
      if (key == "payload_size") {
        if (!ParseDecimal(value, 0xFFFFFFFFul, &ul)) return InvalidValue(key);
        m_r.uiPayloadSize = static_cast<uint32_t>(ul);
      }
    } else if (m_eType == SATA) {
      if (key == "action_code") return Hex16(key, value, &m_r.sSCTCmd.usActionCode);
      if (key == "function_code") return Hex16(key, value, &m_r.sSCTCmd.usFunctionCode);
      if (key == "feature_code") return Hex16(key, value, &m_r.sSCTCmd.usFeatureCode);
      if (key == "data_input_file") return InputFile(value);
      if (key == "output_sector_count") {
        if (!ParseHex(value, kMaxSectors, &ul) || ul == 0) return InvalidValue(key);
        // The count is hexadecimal, unlike param_count: "10" means 16 sectors, 8192 bytes. This
        // replaces the data and direction set by an earlier data_input_file, and the reverse holds
        // too, so the later of the two lines wins.
        m_r.data.assign(ul * kSectorBytes, 0);
        m_r.bHasInputFile = false;
        m_r.eDirection = ATA_DATA_IN;
      }
    }
    return true;
  }

  FILE* m_fp;
  DRIVE_TYPE m_eType;
  // The caller's structure is filled in place and its counters are not reset, so it must come in
  // fresh; after an error it holds whatever was read up to then.
  VU_REQUEST_FILE& m_r;
  int m_nLine = 0;  // lines read
  std::string m_strError;
};

}  // namespace

QPX_STATUS ParseVURequestFile(const char* strPath, DRIVE_TYPE eType, VU_REQUEST_FILE* pRequest,
                              std::string* pstrError) {
  pstrError->clear();
  const int fd = strPath ? OpenRegularForRead(strPath) : -1;
  if (fd < 0) return QPX_STATUS_INVALID_PARAMETER;
  std::unique_ptr<FILE, decltype(&fclose)> fp(fdopen(fd, "r"), &fclose);
  if (!fp) {
    // The stream owns the descriptor only once fdopen succeeds; on failure it has to be closed
    // here.
    close(fd);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  Parser parser(fp.get(), eType, pRequest);
  const QPX_STATUS eStatus = parser.Run();
  *pstrError = parser.Error();
  return eStatus;
}
