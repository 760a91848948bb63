// Small rules of device names shared by discovery and validation.
#pragma once

#include <cstddef>

// The folder of the host's disk devices.
constexpr const char kDiskFolder[] = "/vmfs/devices/disks/";

// Converts a device name to lower case in place.
void LowerCaseDeviceName(char* strName);

// True when strName begins with strPrefix (byte comparison).
bool NameBeginsWith(const char* strName, const char* strPrefix);

// The letters of the Linux disk name "sd<letters>" of a disk's index: 0 "a",
// 25 "z", 26 "aa", 27 "ab" and so on. False for a negative index or letters
// that do not fit nSize bytes.
bool LinuxDiskLetters(int nIndex, char* strLetters, size_t nSize);
