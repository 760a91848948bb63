// Checks of option values. Each check takes the value as typed, answers 0 for
// an acceptable value and 1 otherwise (IsHexaValue, ValidateDeviceName and
// IsValidLogEntry answer a truth value instead), and prints its own message
// unless it is marked silent. Messages go to standard output; those of the
// NVMe power checks go through DisplayResultCommon (honouring -r and -s).
// The checks hold no state.
#pragma once

#include <cstddef>

typedef enum _FILETYPE {
  VALIDATE_FILE_NAME = 0,  // letters, digits, '-', '.', '_'
  VALIDATE_FILE_PATH = 1,  // also '\\', '/', ':' and blank
} FILETYPE;

// ---- Checks used by the option validators and the dispatcher -------------------

// A -n name was given (gcDriveName not empty); else
// "'-n <device-name>' option is required.\n".
int ValidateIsDriveNameSet();

// A file path the tool may create or read: not in a device tree ("/proc",
// "/dev", "/sys", "/vmfs/devices", checked on the text and on the resolved
// parent directory, so "..", "//", "/./" and links are seen through); a base
// name that starts with a letter or digit and holds only letters, digits,
// '-', '.' and '_'; a directory part of letters, digits, '-', '.', '_', '\\',
// '/', ':' and blanks. Else "Invalid Input String %s\n".
int ValidateString(const char* strPath);

// Characters 2 to nLength of strText against the set of eKind; 1 at the first
// character outside it; a length below 2 passes. Silent.
int ValidateFileName(FILETYPE eKind, const char* strText, int nLength);

// The empty text or decimal digits only; else "Invalid Number Value %s \n".
int ValidateNumber(const char* strText);
// The empty text or a decimal value 0-255; else
// "Invalid Log value %s.\nValid values are 0 - 255.\n".
int ValidateLogType(const char* strText);
// Exactly "0" or "1"; else "Invalid write buffer value\n".
int ValidateWriteCache(const char* strText);
// Exactly "0" or "1". Silent.
int ValidateBitValue(const char* strText);
// 0, 1 or 255; else "Invalid Power Limit value. Valid values are 0, 1, and
// 255.\n" through DisplayResultCommon.
int ValidateNVMEPowerLimit(unsigned int uiPowerLimit);
// uiPowerState <= uiHighestPowerState (the drive's NPSS); else
// "Invalid Power State value. Valid values are 0 - %u\n" through
// DisplayResultCommon.
int ValidateNVMEPowerState(unsigned int uiPowerState, unsigned int uiHighestPowerState);
// 1-16; else "Invalid overwrite count. Valid values are 1 - 16, a value of 0
// requests 16 overwrites\n".
int ValidateOverwriteCount(unsigned int uiCount);
// Digits only; for an NVMe drive (nDriveType 3) the values 0, 1 and 6, for
// any other type 0-5; each refusal prints its message.
int ValidateSMARTSelfTestType(const char* strText, int nDriveType);
// The last path component (after the last '\\', else after the last '/') holds
// at most 126 characters; else "File or Folder name length exceeded %s\n";
// no path: "Invalid Input String %s\n".
int ValidateFileFolderLength(const char* strPath);
// At least 5 characters, the last five ".json" in any case; else
// "Invalid file name %s\nValid filename should be in json format \n".
int ValidateJsonFilenameExt(const char* strName);
// 1 when every character is a hexadecimal digit (also for the empty text),
// else 0. Silent.
int IsHexaValue(const char* strText);
// The value of the leading hexadecimal digits (at most 64 bits kept); 0 for
// the empty text. Silent.
unsigned long long ConvertToHexa(const char* strText);
// What a number word holds.
enum NUMBER_WORD {
  NUMBER_READ,          // a number within the value's width
  NUMBER_NOT_A_NUMBER,  // not a number
  NUMBER_TOO_LARGE,     // a number above the value's width
};
// Reads a value word as StringToUL does (decimal, or hexadecimal after "0x"
// or "0X"), without wrapping: a number above ullMax is too large, also one
// that does not fit 64 bits. *pullValue is written only for NUMBER_READ.
// Silent.
NUMBER_WORD ReadNumberWord(const char* strWord, unsigned long long ullMax, unsigned long long* pullValue);
// Parses "start,end[,start,end...]" (hexadecimal or "max", up to five spans)
// into pullSpans[10]; unused entries are left alone. Prints the reason of a
// refusal.
int ValidateSelectiveSelfTestLBA(const char* strText, unsigned long long* pullSpans);

// ---- Checks kept for their known behaviour --------------------------------------

// Exactly "D200F", "D801F" or "D020F"; else "Invalid coalescing value\n".
int ValidateCoalescingValue(const char* strText);
// Exactly "0" or "1"; else "Invalid vault mode value\n".
int ValidateVaultMode(const char* strText);
// Turns every '\\' of strPath into '/' in place; 0 when the path exists, else
// 1 (also for no path).
int CheckDirectoryPresent(char* strPath);
// For an existing directory: strOut = "<dir>/<host name>_<MMDDYYYY_hhmmss>.json"
// (trailing '/' and '\\' of the directory stripped). For an existing regular
// file or a new name: the name must pass ValidateJsonFilenameExt and
// ValidateString and is copied. Anything else: "Invalid Input String %s\n",
// 1. strOut holds nOutSize characters; a result that does not fit is refused.
int CheckAndCreateValidJsonFile(const char* strName, char* strOut, size_t nOutSize);
// 0 when the last four characters of strName equal the four-character
// strExtension, else 1 (also for no name or one shorter than four).
int ValidateFile(const char* strName, const char* strExtension);
// 1 when any of the nLength bytes is non-zero, else 0.
int IsValidLogEntry(const unsigned char* pBuffer, int nLength);
// Whether the text is given.
bool IsValidClientFirmware(const char* strText);
// 1 for the empty name or one of letters, digits and '/' only, else 0.
int ValidateDeviceName(const char* strName);

// True when the path lies in a device tree ("/dev", "/proc", "/sys",
// "/vmfs/devices"), judged on the text and on the resolved parent directory
// and, when it exists, the resolved path itself.
bool IsDeviceTreePath(const char* strPath);
