/*
 * Checks option values typed on the command line and the file names the tool is about to use.
 * Functions whose names start with Validate or Check mostly return 0 to accept and 1 to refuse, so
 * their results can be chained with ||; IsHexaValue, IsValidLogEntry and ValidateDeviceName answer
 * the other way round, with 1 for yes. File names pass through IsDeviceTreePath, which compares
 * the typed, folded and link-resolved forms with the host's device trees. ValidateIsDriveNameSet
 * reads gcDriveName, so that must be filled in before the call.
 */
#include "cli/value_checks.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/printer.h"
#include "base/text_utils.h"
#include "cli/run_globals.h"
#include "record/drive_info.h"
#include "drive/host_facts.h"
#include "platform/platform.h"

namespace {

const char kInvalidInputString[] = "Invalid Input String %s\n";
const size_t kMaxFolderNameLength = 126;
// Five start and end pairs. This also sizes the local array in ValidateSelectiveSelfTestLBA, and
// the caller's array needs room for as many values.
const size_t kMaxSpanTokens = 10;
// Sixteen hex digits of 4 bits each fill 64 bits exactly, so ConvertToHexa shifts nothing out.
const size_t kMaxLbaDigits = 16;

// Trees of the host that no output or input file of the tool may lie in.
const char* const kDeviceTrees[] = {"/dev", "/proc", "/sys", "/vmfs/devices"};

// Plain range tests keep the result independent of the locale and work for negative char values,
// which isalpha does not allow.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A null text is shown as the empty text.
const char* Shown(const char* strText) { return strText ? strText : ""; }

// An empty text passes, since no character fails. A caller that needs at least one digit has to
// test for that itself, as ValidateSMARTSelfTestType does.
bool IsAllDigits(const char* strText) {
  for (const char* p = strText; *p; ++p)
    if (!IsAsciiDigit(*p)) return false;
  return true;
}

bool IsZeroOrOne(const char* strText) {
  return strText && (strcmp(strText, "0") == 0 || strcmp(strText, "1") == 0);
}

// The path equals a device tree or lies below one (whole components).
bool IsUnderDeviceTree(const std::string& strPath) {
  for (const char* strTree : kDeviceTrees) {
    const size_t n = strlen(strTree);
    // The character after the prefix must be a slash or the end: "/dev/sda" matches "/dev",
    // "/device" does not.
    if (strPath.compare(0, n, strTree) == 0 && (strPath.size() == n || strPath[n] == '/'))
      return true;
  }
  return false;
}

// The absolute form of a path with "//", "." and ".." folded away by text.
std::string LexicallyNormalAbsolute(const char* strPath) {
  std::string strFull;
  // A relative path is put below the current directory. From /home/u, "../../dev//./sda" loses
  // both parts to ".." and ends as "/dev/sda". Links are not followed here.
  if (strPath[0] != '/') {
    char strCwd[PATH_MAX];
    if (getcwd(strCwd, sizeof(strCwd))) strFull = strCwd;
    strFull += '/';
  }
  strFull += strPath;
  std::vector<std::string> parts;
  size_t pos = 0;
  // The <= lets a last, possibly empty, part after the final slash be handled; pos then becomes
  // size + 1 and ends the loop.
  while (pos <= strFull.size()) {
    size_t slash = strFull.find('/', pos);
    if (slash == std::string::npos) slash = strFull.size();
    const std::string part = strFull.substr(pos, slash - pos);
    if (part == "..") {
      // At the root ".." has nothing to remove and is dropped, as the file system does.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  std::string strNormal;
  for (const std::string& part : parts) strNormal += "/" + part;
  return strNormal.empty() ? "/" : strNormal;
}

// The path with its parent directory resolved (links, "..", "//"); empty
// when the parent does not exist.
std::string WithResolvedParent(const char* strPath) {
  // Without trailing slashes, the text after the last slash is the real last component and not
  // empty.
  std::string s = strPath;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  const size_t slash = s.rfind('/');
  const std::string strParent = slash == std::string::npos ? "." : (slash == 0 ? "/" : s.substr(0, slash));
  const std::string strLast = slash == std::string::npos ? s : s.substr(slash + 1);
  char strResolved[PATH_MAX];
  // Only the parent has to exist, so an output file that is still to be created can be checked
  // too.
  if (!realpath(strParent.c_str(), strResolved)) return "";
  std::string strResult = strResolved;
  if (strResult != "/") strResult += '/';
  return strResult + strLast;
}

// Needs a non-null path. ValidateFileName skips the first character, so the base name's first one
// is tested here; that also refuses a path ending in a slash, whose base name is empty. The
// directory part follows the wider path rules, and with no slash its length is 0 and nothing is
// left to check.
bool IsRefusedPath(const char* strPath) {
  if (IsDeviceTreePath(strPath)) return true;
  const char* pSlash = strrchr(strPath, '/');
  const char* strBase = pSlash ? pSlash + 1 : strPath;
  if (!IsAsciiAlnum(strBase[0])) return true;
  const int nBaseLength = static_cast<int>(strlen(strBase));
  if (ValidateFileName(VALIDATE_FILE_NAME, strBase, nBaseLength)) return true;
  const int nDirLength = static_cast<int>(strBase - strPath);
  return ValidateFileName(VALIDATE_FILE_PATH, strPath, nDirLength) != 0;
}

bool IsMaxToken(const std::string& strToken) {
  if (strToken.size() != 3) return false;
  // Setting bit 0x20 folds upper case to lower, so "MAX" and "Max" count as well.
  for (size_t i = 0; i < 3; ++i)
    if ((strToken[i] | 0x20) != "max"[i]) return false;
  return true;
}

// Letters, digits, '-', '.' and '_' of a host name; anything else becomes
// '_', so the name cannot leave the folder it is put in.
std::string SafeFileNamePart(const char* strText) {
  // A leading dot is replaced too, so the name is never hidden or "..": ".lab/01" becomes
  // "_lab_01".
  std::string s;
  for (const char* p = strText; *p; ++p)
    s += (IsAsciiAlnum(*p) || *p == '-' || *p == '_' || (*p == '.' && p != strText)) ? *p : '_';
  return s.empty() ? std::string("NA") : s;
}

int RefuseJsonFile(const char* strName) {
  printf(kInvalidInputString, Shown(strName));
  return 1;
}

// Needs one byte more than the text for the terminator. When it does not fit, strOut stays
// untouched and nothing is cut short.
bool CopyIfFits(const std::string& strValue, char* strOut, size_t nOutSize) {
  if (!strOut || strValue.size() >= nOutSize) return false;
  memcpy(strOut, strValue.c_str(), strValue.size() + 1);
  return true;
}

}  // namespace

// Tries ever more costly forms of the path, and one match is enough. Null is no device path, so
// callers that must refuse null test for it separately.
bool IsDeviceTreePath(const char* strPath) {
  if (!strPath) return false;
  // The text as typed: prefixes, as the tool has always refused them.
  for (const char* strTree : kDeviceTrees)
    if (strncmp(strPath, strTree, strlen(strTree)) == 0) return true;
  if (IsUnderDeviceTree(LexicallyNormalAbsolute(strPath))) return true;
  // Catches a new file below a linked folder: if /tmp/x links to /dev, "/tmp/x/out" is refused
  // although realpath on the whole path would fail.
  const std::string strResolvedParent = WithResolvedParent(strPath);
  if (!strResolvedParent.empty() && IsUnderDeviceTree(strResolvedParent)) return true;
  // Catches a last component that is itself a link into a device tree, which resolving the parent
  // leaves as it is.
  char strResolved[PATH_MAX];
  return realpath(strPath, strResolved) && IsUnderDeviceTree(strResolved);
}

int ValidateIsDriveNameSet() {
  if (gcDriveName[0] != '\0') return 0;
  printf("'-n <device-name>' option is required.\n");
  return 1;
}

int ValidateString(const char* strPath) {
  if (strPath && !IsRefusedPath(strPath)) return 0;
  printf(kInvalidInputString, Shown(strPath));
  return 1;
}

// Checks from index 1 up to nLength or the terminator, whichever comes first; the first character
// is left to the caller. Prints nothing, so the caller reports the refusal.
int ValidateFileName(FILETYPE eKind, const char* strText, int nLength) {
  if (!strText) return 1;
  for (int i = 1; i < nLength && strText[i]; ++i) {
    const char c = strText[i];
    bool bAllowed = IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_';
    if (eKind == VALIDATE_FILE_PATH) bAllowed = bAllowed || c == '\\' || c == '/' || c == ':' || c == ' ';
    if (!bAllowed) return 1;
  }
  return 0;
}

int ValidateNumber(const char* strText) {
  if (strText && IsAllDigits(strText)) return 0;
  printf("Invalid Number Value %s \n", Shown(strText));
  return 1;
}

int ValidateLogType(const char* strText) {
  if (strText && IsAllDigits(strText)) {
    unsigned long ulValue = 0;
    // Stops once the value passes 255, so a long run of digits cannot overflow: "99999" ends at
    // 999.
    for (const char* p = strText; *p && ulValue <= 255; ++p) ulValue = ulValue * 10 + (*p - '0');
    if (ulValue <= 255) return 0;
  }
  printf("Invalid Log value %s.\nValid values are 0 - 255.\n", Shown(strText));
  return 1;
}

int ValidateWriteCache(const char* strText) {
  if (IsZeroOrOne(strText)) return 0;
  printf("Invalid write buffer value\n");
  return 1;
}

// Same rule as ValidateWriteCache, but silent; the caller has to report the refusal.
int ValidateBitValue(const char* strText) { return IsZeroOrOne(strText) ? 0 : 1; }

int ValidateNVMEPowerLimit(unsigned int uiPowerLimit) {
  if (uiPowerLimit == 0 || uiPowerLimit == 1 || uiPowerLimit == 255) return 0;
  DisplayResultCommon("Invalid Power Limit value. Valid values are 0, 1, and 255.\n", gbIsSuppressSet,
                      gfp);
  return 1;
}

// The caller supplies the inclusive upper limit; with 4, states 0 to 4 pass. Being unsigned, the
// value needs no lower check.
int ValidateNVMEPowerState(unsigned int uiPowerState, unsigned int uiHighestPowerState) {
  if (uiPowerState <= uiHighestPowerState) return 0;
  char strMessage[128];
  snprintf(strMessage, sizeof(strMessage), "Invalid Power State value. Valid values are 0 - %u\n",
           uiHighestPowerState);
  DisplayResultCommon(strMessage, gbIsSuppressSet, gfp);
  return 1;
}

int ValidateOverwriteCount(unsigned int uiCount) {
  if (uiCount >= 1 && uiCount <= 16) return 0;
  printf("Invalid overwrite count. Valid values are 1 - 16, a value of 0 requests 16 overwrites\n");
  return 1;
}

int ValidateSMARTSelfTestType(const char* strText, int nDriveType) {
  if (strText && *strText && IsAllDigits(strText)) {
    const size_t nLength = strlen(strText);
    // Nine digits fit even a 32-bit long. Longer texts become LONG_MAX and are refused, leading
    // zeros included.
    const long lValue = nLength > 9 ? LONG_MAX : strtol(strText, nullptr, 10);
    if (nDriveType == NVME) {
      if (lValue == 0 || lValue == 1 || lValue == 6) return 0;
      printf("Invalid Device Self-Test Type value %s.\nValid values are 0,1 or 6\n", strText);
      return 1;
    }
    // Only digits got this far, so the value cannot be negative and the upper limit is enough. The
    // range is shared by every type other than NVME.
    if (lValue <= 5) return 0;
  }
  printf("Invalid Smart Self-Test Type value %s.\nValid values for Client drives are 0,1,2,3,4 or 5.\n"
         "For NVME drives 0,1 or 6.For SAS drives 0 or 1.\n",
         Shown(strText));
  return 1;
}

int ValidateFileFolderLength(const char* strPath) {
  if (!strPath) {
    printf(kInvalidInputString, "");
    return 1;
  }
  // A backslash takes precedence: if there is one, the name counts from the last backslash, even
  // when slashes follow it.
  const char* pSeparator = strrchr(strPath, '\\');
  if (!pSeparator) pSeparator = strrchr(strPath, '/');
  const char* strLast = pSeparator ? pSeparator + 1 : strPath;
  if (strlen(strLast) <= kMaxFolderNameLength) return 0;
  printf("File or Folder name length exceeded %s\n", strPath);
  return 1;
}

int ValidateJsonFilenameExt(const char* strName) {
  const size_t nLength = strName ? strlen(strName) : 0;
  if (nLength >= 5) {
    bool bMatch = true;
    // Compares the last five characters with case folded, so "A.JSON" passes. The name itself is
    // not changed.
    for (size_t i = 0; i < 5; ++i) {
      char c = strName[nLength - 5 + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      bMatch = bMatch && c == ".json"[i];
    }
    if (bMatch) return 0;
  }
  printf("Invalid file name %s\nValid filename should be in json format \n", Shown(strName));
  return 1;
}

// Returns 1 for yes. An empty text also gives 1, and "0x10" gives 0 because of the x.
int IsHexaValue(const char* strText) {
  if (!strText) return 0;
  for (const char* p = strText; *p; ++p)
    if (!IsHexDigit(*p)) return 0;
  return 1;
}

// Reads up to the first character that is no hex digit: "1F" gives 1, then 1 * 16 + 15 = 31.
// Beyond 16 digits the leading ones are shifted out, so callers limit the length first.
unsigned long long ConvertToHexa(const char* strText) {
  unsigned long long ullValue = 0;
  if (!strText) return 0;
  for (const char* p = strText; IsHexDigit(*p); ++p) {
    const char c = *p;
    const unsigned nDigit = IsAsciiDigit(c) ? c - '0' : ((c | 0x20) - 'a' + 10);
    ullValue = (ullValue << 4) | nDigit;
  }
  return ullValue;
}

NUMBER_WORD ReadNumberWord(const char* strWord, unsigned long long ullMax, unsigned long long* pullValue) {
  unsigned long long ullValue = 0;
  if (StringToULL(strWord, &ullValue) != 0) return NUMBER_NOT_A_NUMBER;
  const bool bHex = strWord[0] == '0' && (strWord[1] == 'x' || strWord[1] == 'X');
  // The second parse serves only to learn of an overflow through errno. It is cleared first
  // because strtoull leaves it alone on success. Base 10 is given explicitly so that a leading
  // zero does not mean octal.
  errno = 0;
  strtoull(bHex ? strWord + 2 : strWord, nullptr, bHex ? 16 : 10);
  if (errno == ERANGE || ullValue > ullMax) return NUMBER_TOO_LARGE;
  *pullValue = ullValue;
  return NUMBER_READ;
}

// Reads "start,end,start,end" in hex, where "max" stands for the highest 64-bit value.
// "0,ff,100,max" stores 0, 255, 256 and 2^64 - 1 and leaves the remaining entries of pullSpans as
// they were. An empty text is accepted and stores nothing, and the number of spans is not
// reported, so the caller should preset the array.
int ValidateSelectiveSelfTestLBA(const char* strText, unsigned long long* pullSpans) {
  if (!strText || !pullSpans) return 1;
  const size_t nLength = strlen(strText);
  if (nLength > 0 && (strText[0] == ',' || strText[nLength - 1] == ',')) {
    printf("Invalid Number Value %s \n", ",");
    return 1;
  }
  std::vector<std::string> tokens;
  for (size_t pos = 0; nLength > 0 && pos <= nLength;) {
    size_t comma = std::string(strText).find(',', pos);
    if (comma == std::string::npos) comma = nLength;
    tokens.emplace_back(strText + pos, comma - pos);
    pos = comma + 1;
  }
  if (tokens.empty()) return 0;
  for (const std::string& token : tokens) {
    // An empty token (",,") is no LBA either.
    if (token.empty() || (!IsMaxToken(token) && !IsHexaValue(token.c_str()))) {
      printf("LBA value should be a valid hexadecimal\n");
      return 1;
    }
  }
  // Has to come before the conversion, which writes into an array of exactly this size.
  if (tokens.size() > kMaxSpanTokens) {
    printf("Maximum of 5 testspan pairs can be specified\n");
    return 1;
  }
  // An even count also guarantees that the pair check below finds a converted value at i + 1.
  if (tokens.size() % 2 != 0) {
    printf("Ending LBA should be specified for every testspan.\n");
    return 1;
  }
  // Converted into a copy first: a refused list leaves the spans unchanged.
  unsigned long long aullSpans[kMaxSpanTokens];
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (IsMaxToken(tokens[i])) {
      aullSpans[i] = ~0ULL;
      continue;
    }
    if (tokens[i].size() > kMaxLbaDigits) {
      printf("Each LBA value range can be between 0-16 hexadecimal digits\n");
      return 1;
    }
    aullSpans[i] = ConvertToHexa(tokens[i].c_str());
  }
  for (size_t i = 0; i < tokens.size(); i += 2) {
    // Equal ends pass: "10,10" is a span of one block.
    if (aullSpans[i + 1] < aullSpans[i]) {
      printf("Ending LBA should be greater than the starting LBA in every testspan.\n");
      return 1;
    }
  }
  memcpy(pullSpans, aullSpans, tokens.size() * sizeof(aullSpans[0]));
  return 0;
}

int ValidateCoalescingValue(const char* strText) {
  if (strText && (strcmp(strText, "D200F") == 0 || strcmp(strText, "D801F") == 0 ||
                  strcmp(strText, "D020F") == 0))
    return 0;
  printf("Invalid coalescing value\n");
  return 1;
}

int ValidateVaultMode(const char* strText) {
  if (IsZeroOrOne(strText)) return 0;
  printf("Invalid vault mode value\n");
  return 1;
}

// Hands the caller's own buffer to ReplaceChar, so strPath must be writable. Any existing entry
// counts as present, not just a directory.
int CheckDirectoryPresent(char* strPath) {
  if (!strPath) return 1;
  ReplaceChar(strPath, '\\', '/');
  struct stat st;
  return stat(strPath, &st) == 0 ? 0 : 1;
}

// Works out the output name but creates no file; strOut is filled only when 0 is returned. A
// directory gets a generated name inside it, while an existing regular file or a new name must end
// in .json.
int CheckAndCreateValidJsonFile(const char* strName, char* strOut, size_t nOutSize) {
  if (!strName || !strOut) return RefuseJsonFile(strName);
  struct stat st;
  // lstat does not follow a link, so a name that is itself a symbolic link is neither directory
  // nor regular file and reaches the refusal at the end.
  const bool bExists = lstat(strName, &st) == 0;
  if (bExists && S_ISDIR(st.st_mode)) {
    if (IsDeviceTreePath(strName)) return RefuseJsonFile(strName);
    std::string strDir = strName;
    while (!strDir.empty() && (strDir.back() == '/' || strDir.back() == '\\')) strDir.pop_back();
    char strHostName[64];
    GetHostName(strHostName, sizeof(strHostName));
    const time_t now = PlatformTimeNow();
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    char strStamp[64];
    // Month, day, year, then local time: 5 March 2024, 14:07:09 gives "03052024_140709". tm_mon
    // counts from 0 and tm_year from 1900.
    snprintf(strStamp, sizeof(strStamp), "%02d%02d%04d_%02d%02d%02d", tmNow.tm_mon + 1,
             tmNow.tm_mday, tmNow.tm_year + 1900, tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec);
    const std::string strPath = strDir + "/" + SafeFileNamePart(strHostName) + "_" + strStamp + ".json";
    return CopyIfFits(strPath, strOut, nOutSize) ? 0 : RefuseJsonFile(strName);
  }
  if (bExists && S_ISREG(st.st_mode)) {
    if (ValidateJsonFilenameExt(strName)) return 1;
    if (IsDeviceTreePath(strName)) return RefuseJsonFile(strName);
    return CopyIfFits(strName, strOut, nOutSize) ? 0 : RefuseJsonFile(strName);
  }
  // errno still comes from the lstat above, so no call that may change it can go in between.
  // Errors other than a missing entry, such as denied access, are refused.
  if (!bExists && errno == ENOENT) {
    // Both checks print their own message, hence the plain return instead of RefuseJsonFile.
    if (ValidateJsonFilenameExt(strName) || ValidateString(strName)) return 1;
    return CopyIfFits(strName, strOut, nOutSize) ? 0 : RefuseJsonFile(strName);
  }
  return RefuseJsonFile(strName);
}

// Compares exactly four characters, case included: "fw.bin" matches ".bin". A shorter extension
// can never match, and of a longer one only the first four characters count.
int ValidateFile(const char* strName, const char* strExtension) {
  if (!strName || !strExtension) return 1;
  const size_t nLength = strlen(strName);
  if (nLength < 4) return 1;
  return strncmp(strName + nLength - 4, strExtension, 4) == 0 ? 0 : 1;
}

// Returns 1 as soon as one byte is not zero; an all-zero entry, or a length of 0 or less, counts
// as no entry.
int IsValidLogEntry(const unsigned char* pBuffer, int nLength) {
  if (!pBuffer) return 0;
  for (int i = 0; i < nLength; ++i)
    if (pBuffer[i] != 0) return 1;
  return 0;
}

bool IsValidClientFirmware(const char* strText) { return strText != nullptr; }

// Returns 1 for an acceptable name and prints nothing. "/dev/sda" passes, while dots, dashes and
// spaces are refused; an empty name passes.
int ValidateDeviceName(const char* strName) {
  if (!strName) return 0;
  for (const char* p = strName; *p; ++p)
    if (!IsAsciiAlnum(*p) && *p != '/') return 0;
  return 1;
}
