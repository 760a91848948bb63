// Small rules of device names shared by discovery and validation.
#pragma once

// Converts a device name to lower case in place.
void LowerCaseDeviceName(char* strName);

// True when strName begins with strPrefix (byte comparison).
bool NameBeginsWith(const char* strName, const char* strPrefix);
