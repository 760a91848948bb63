/*
 * Turns the words of a pass-through command line into a filled command structure, collecting
 * mistakes as lines of text instead of stopping at the first. SetOptions1 splits each word into
 * name and value and calls the setter found in passthru_map; the setter converts and stores the
 * value and counts the name to catch repeats. Rules that involve several options wait for
 * validate, which runs after all words are read, so the order of options does not matter. The
 * caller sets isOverUart before validate and goes on only if errors is empty.
 */
#include "manage/admin_passthru_options.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "catalogue/model_catalogue.h"
#include "config/qpx_config.h"

namespace {

constexpr const char kDecimalDigits[] = "0123456789";
constexpr const char kHexDigits[] = "0123456789abcdefABCDEF";

// Needs at least one character from nFrom on, so an empty value is not a number.
bool HasOnly(const std::string& text, size_t nFrom, const char* strAllowed) {
  return text.size() > nFrom && text.find_first_not_of(strAllowed, nFrom) == std::string::npos;
}

// Expects a hex digit; callers have already checked the text, and any other character would give a
// meaningless value.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The digits from nFrom on in the given base; a number beyond 2^64 - 1
// reads as 2^64 - 1.
uint64_t ReadNumber(const std::string& text, size_t nFrom, unsigned uBase) {
  const uint64_t ullMax = std::numeric_limits<uint64_t>::max();
  uint64_t ullValue = 0;
  for (size_t i = nFrom; i < text.size(); ++i) {
    const unsigned uDigit = static_cast<unsigned>(DigitValue(text[i]));
    // Tests for overflow before multiplying, as the product itself would wrap. In base 10,
    // 1844674407370955161 followed by 5 is exactly 2^64 - 1 and passes; followed by 6 it exceeds
    // the limit and the maximum is returned.
    if (ullValue > (ullMax - uDigit) / uBase) return ullMax;
    ullValue = ullValue * uBase + uDigit;
  }
  return ullValue;
}

// ASCII letters a to z become A to Z; other bytes stay.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// The map's keys must be in upper case, because SetOptions1 converts each name before the lookup.
// A new option needs an entry here and a setter taking one string.
_NVME_ADMIN_PASSTHRU_OPTIONS::_NVME_ADMIN_PASSTHRU_OPTIONS()
    : isOpcodeSet(false),
      isNamespaceIdSet(false),
      uiDataLength(0),
      isDataLengthSet(false),
      isReadSet(false),
      isWriteSet(false),
      eDirection(HOST_TO_DEVICE),
      isInputFileSet(false),
      isRawBinaryFileSet(false),
      ucPrefill(0),
      isPrefillSet(false),
      isDevicePathSet(false),
      isOverUart(false),
      isModelSet(false),
      inputModel(UNSUPPORTED_MODEL),
      passthru_map{
          {"OPCODE", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetOpcode},
          {"FLAGS", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetFlags},
          {"RSVD", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetRsvd},
          {"NAMESPACE-ID", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetNamespaceId},
          {"CDW2", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW2},
          {"CDW3", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW3},
          {"CDW10", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW10},
          {"CDW11", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW11},
          {"CDW12", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW12},
          {"CDW13", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW13},
          {"CDW14", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW14},
          {"CDW15", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW15},
          {"DATA-LEN", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetDataLength},
          {"PREFILL", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetPrefill},
          {"READ", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetRead},
          {"WRITE", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetWrite},
          {"INPUT-FILE", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetInputFile},
          {"RAW-BINARY", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetRawBinary},
          {"MODEL", &_NVME_ADMIN_PASSTHRU_OPTIONS::SetDriveModel},
      } {
  // Command fields whose options are not given are sent as zero.
  memset(&sCommand, 0, sizeof sCommand);
  strInputFile[0] = '\0';
  strRawBinaryFile[0] = '\0';
  strDevicePath[0] = '\0';
  strInputModel[0] = '\0';
}

bool _NVME_ADMIN_PASSTHRU_OPTIONS::isDecimal(const std::string& value) { return HasOnly(value, 0, kDecimalDigits); }

bool _NVME_ADMIN_PASSTHRU_OPTIONS::isHexWithPrefix(const std::string& value) {
  // The size test comes first, so a bare "0x" is refused and the two index reads stay within the
  // text.
  return value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X') && HasOnly(value, 2, kHexDigits);
}

bool _NVME_ADMIN_PASSTHRU_OPTIONS::isHexWithoutPrefix(const std::string& value) {
  return HasOnly(value, 0, kHexDigits);
}

// The order of the tests settles ambiguous text: "10" is decimal ten, "0x10" is 16, and "1F" is 31
// because it is not decimal. A refused value returns 0, which looks like a valid zero, so only the
// errors list tells them apart. For uint8_t, 255 passes and 256 is out of range.
template <typename T>
T _NVME_ADMIN_PASSTHRU_OPTIONS::Convert(const std::string& value, const std::string& name) {
  uint64_t ullValue = 0;
  if (isDecimal(value)) {
    ullValue = ReadNumber(value, 0, 10);
  } else if (isHexWithPrefix(value)) {
    ullValue = ReadNumber(value, 2, 16);
  } else if (isHexWithoutPrefix(value)) {
    ullValue = ReadNumber(value, 0, 16);
  } else {
    errors.push_back(name + " : value " + value + " is not in hex/decimal\n");
    return 0;
  }
  // A number wider than its field is refused, never cut to its low bits.
  if (ullValue > std::numeric_limits<T>::max()) {
    errors.push_back(name + " : value " + value + " is out of range\n");
    return 0;
  }
  return static_cast<T>(ullValue);
}

// The template's body is in this source file, so other sources can link only to the widths
// instantiated here.
template uint8_t _NVME_ADMIN_PASSTHRU_OPTIONS::Convert<uint8_t>(const std::string&, const std::string&);
template uint32_t _NVME_ADMIN_PASSTHRU_OPTIONS::Convert<uint32_t>(const std::string&, const std::string&);

// Each repeat adds a line: an option given three times yields two errors.
void _NVME_ADMIN_PASSTHRU_OPTIONS::CountOption(const std::string& name) {
  auto it = optionsCountMap.find(name);
  if (it == optionsCountMap.end()) {
    optionsCountMap[name] = 1;
    return;
  }
  ++it->second;
  errors.push_back(name + " is specified multiple times \n");
}

template <typename T>
T _NVME_ADMIN_PASSTHRU_OPTIONS::ConvertOption(const std::string& value, const char* strName) {
  // Converted before it is counted, so a bad value is reported ahead of the repeat.
  const T result = Convert<T>(value, strName);
  CountOption(strName);
  return result;
}

// The terminating zero needs a byte too: a field of 256 bytes takes at most 255 characters. A text
// that is too long leaves the field as it was.
bool _NVME_ADMIN_PASSTHRU_OPTIONS::StoreText(const std::string& value, const char* strName, char* pField,
                                             size_t nFieldSize) {
  if (value.size() >= nFieldSize) {
    errors.push_back(std::string(strName) + " : value is too long (at most " + std::to_string(nFieldSize - 1) +
                     " characters)\n");
    return false;
  }
  memcpy(pField, value.c_str(), value.size() + 1);
  return true;
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetOpcode(std::string value) {
  sCommand.ucOpcode = ConvertOption<uint8_t>(value, "OPCODE");
  // Set even when the value was refused, so validate does not add a misleading "not specified" to
  // the conversion error.
  isOpcodeSet = true;
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetFlags(std::string value) {
  sCommand.ucFlags = ConvertOption<uint8_t>(value, "FLAGS");
}

// RSVD takes 0 to 255 only, stored in the 16-bit upper half of dword 0.
void _NVME_ADMIN_PASSTHRU_OPTIONS::SetRsvd(std::string value) {
  sCommand.usRsvd1 = ConvertOption<uint8_t>(value, "RSVD");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetNamespaceId(std::string value) {
  sCommand.uiNamespaceId = ConvertOption<uint32_t>(value, "NAMESPACE-ID");
  isNamespaceIdSet = true;
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW2(std::string value) {
  sCommand.uiCDW2 = ConvertOption<uint32_t>(value, "CDW2");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW3(std::string value) {
  sCommand.uiCDW3 = ConvertOption<uint32_t>(value, "CDW3");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW10(std::string value) {
  sCommand.uiCDW10 = ConvertOption<uint32_t>(value, "CDW10");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW11(std::string value) {
  sCommand.uiCDW11 = ConvertOption<uint32_t>(value, "CDW11");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW12(std::string value) {
  sCommand.uiCDW12 = ConvertOption<uint32_t>(value, "CDW12");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW13(std::string value) {
  sCommand.uiCDW13 = ConvertOption<uint32_t>(value, "CDW13");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW14(std::string value) {
  sCommand.uiCDW14 = ConvertOption<uint32_t>(value, "CDW14");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetCDW15(std::string value) {
  sCommand.uiCDW15 = ConvertOption<uint32_t>(value, "CDW15");
}

// The data buffer is allocated with this length: a length beyond the
// configured largest buffer is refused like a number beyond its field.
void _NVME_ADMIN_PASSTHRU_OPTIONS::SetDataLength(std::string value) {
  const size_t nErrors = errors.size();
  uint32_t uiLength = Convert<uint32_t>(value, "DATA-LEN");
  // The error count shows whether Convert has already complained, so one bad value gives one line.
  if (errors.size() == nErrors && uiLength > qpxconfig::kPassthruMaxDataLength) {
    errors.push_back("DATA-LEN : value " + value + " is out of range\n");
    uiLength = 0;
  }
  uiDataLength = uiLength;
  isDataLengthSet = true;
  CountOption("DATA-LEN");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetPrefill(std::string value) {
  ucPrefill = ConvertOption<uint8_t>(value, "PREFILL");
  isPrefillSet = true;
}

// Any value is ignored: READ=0 selects reading just like READ. If WRITE follows, it replaces the
// direction, but validate refuses the pair.
void _NVME_ADMIN_PASSTHRU_OPTIONS::SetRead(std::string) {
  eDirection = DEVICE_TO_HOST;
  isReadSet = true;
  CountOption("READ");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetWrite(std::string) {
  eDirection = HOST_TO_DEVICE;
  isWriteSet = true;
  CountOption("WRITE");
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetInputFile(std::string value) {
  StoreText(value, "INPUT-FILE", strInputFile, sizeof strInputFile);
  // Records that the option was given, even if its text was refused or empty; validate uses this
  // flag to reject an input file on a read.
  isInputFileSet = true;
  CountOption("INPUT-FILE");
}

// The missing-value text has no line end: the next line printed follows it.
void _NVME_ADMIN_PASSTHRU_OPTIONS::SetRawBinary(std::string value) {
  // Reached both by RAW-BINARY= and by the bare option without an equals sign.
  if (value.empty()) {
    errors.push_back("Value not specified for option RAW-BINARY");
  } else if (StoreText(value, "RAW-BINARY", strRawBinaryFile, sizeof strRawBinaryFile)) {
    isRawBinaryFileSet = true;
  }
  CountOption("RAW-BINARY");
}

// The model is judged by validate, not here.
void _NVME_ADMIN_PASSTHRU_OPTIONS::SetDriveModel(std::string value) {
  isModelSet = true;
  inputModel = GetDriveModelEnumFromString(value.c_str());
  // The model goes into the command structure as well as inputModel, which is the copy validate
  // compares.
  sCommand.eModel = static_cast<uint32_t>(inputModel);
  StoreText(value, "MODEL", strInputModel, sizeof strInputModel);
  CountOption("MODEL");
}

// The path is taken by position, not by name, so it has no entry in passthru_map and is not
// counted for repeats.
void _NVME_ADMIN_PASSTHRU_OPTIONS::SetDevicePath(const std::string& path) {
  StoreText(path, "DEVICE", strDevicePath, sizeof strDevicePath);
  isDevicePathSet = true;
}

void _NVME_ADMIN_PASSTHRU_OPTIONS::SetOptions1(int argc, char** argv) {
  if (argc > 2) SetDevicePath(argv[2]);
  // The first option is word 3, after the program name, the command word and the device path.
  for (int i = 3; i < argc; ++i) {
    std::string word = argv[i];
    // All leading dashes go, so data-len=4096 and --data-len=4096 mean the same. A word made only
    // of dashes becomes empty and is reported as unknown.
    word.erase(0, word.find_first_not_of('-'));
    // Splits at the first equals sign, so a value such as a file name may contain further ones.
    const size_t nEquals = word.find('=');
    const bool bHasValue = nEquals != std::string::npos;
    const std::string name = UpperCase(bHasValue ? word.substr(0, nEquals) : word);
    auto it = passthru_map.find(name);
    if (it == passthru_map.end()) {
      errors.push_back("Unknown option " + (bHasValue ? word : name) + "\n");
      continue;
    }
    (this->*(it->second))(bHasValue ? word.substr(nEquals + 1) : std::string());
  }
}

// Adds to the errors left by the setters without stopping, so several broken rules show up
// together. It must run once, after SetOptions1, since a second run would repeat its lines.
void _NVME_ADMIN_PASSTHRU_OPTIONS::validate() {
  if (!isDevicePathSet) errors.push_back("Device path not specified\n");
  if (!isOpcodeSet) errors.push_back("OpCode not specified\n");
  if (!isNamespaceIdSet) errors.push_back("Namespace-ID not specified\n");
  if (!isReadSet && !isWriteSet) errors.push_back("Data Direction Read/Write not specified\n");
  if (isReadSet && isInputFileSet) errors.push_back("Input File can not be specified for Read operations\n");
  if (isReadSet && isWriteSet) errors.push_back("Both Read and Write can not be specified\n");
  if (isOverUart && !isModelSet) errors.push_back("MODEL must be specified for nvmeoveruart feature\n");
  // Models are ordered by number, and those below NVME_MODEL_BASE are refused.
  if (isModelSet && inputModel < NVME_MODEL_BASE) errors.push_back("Input MODEL is invalid\n");
  // The vendor request and its response file name are taken from the input
  // file: without one there is nothing to send.
  if (isOpcodeSet && sCommand.ucOpcode == PASSTHRU_VENDOR_REQUEST_OPCODE && strInputFile[0] == '\0') {
    errors.push_back("INPUT-FILE must be specified for opcode 0xC1\n");
  }
}

// Writes straight to standard output and shows only the command's fields and the model text as
// typed, which is blank when MODEL was not given.
void _NVME_ADMIN_PASSTHRU_OPTIONS::PrintArgs() const {
  printf("OPCODE = 0x%02X\n", sCommand.ucOpcode);
  printf("FLAGS  = 0x%02X\n", sCommand.ucFlags);
  printf("RSVD1  = 0x%04X\n", sCommand.usRsvd1);
  printf("NSID   = 0x%08X\n", sCommand.uiNamespaceId);
  printf("CDW2   = 0x%08X\n", sCommand.uiCDW2);
  printf("CDW3   = 0x%08X\n", sCommand.uiCDW3);
  printf("CDW10  = 0x%08X\n", sCommand.uiCDW10);
  printf("CDW11  = 0x%08X\n", sCommand.uiCDW11);
  printf("CDW12  = 0x%08X\n", sCommand.uiCDW12);
  printf("CDW13  = 0x%08X\n", sCommand.uiCDW13);
  printf("CDW14  = 0x%08X\n", sCommand.uiCDW14);
  printf("CDW15  = 0x%08X\n", sCommand.uiCDW15);
  printf("MODEL  = %s\n", strInputModel);
}
