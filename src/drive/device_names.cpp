#include "drive/device_names.h"

#include <cctype>
#include <cstring>

void LowerCaseDeviceName(char* strName) {
  for (; *strName != '\0'; ++strName) *strName = static_cast<char>(std::tolower(static_cast<unsigned char>(*strName)));
}

bool NameBeginsWith(const char* strName, const char* strPrefix) {
  return strncmp(strName, strPrefix, strlen(strPrefix)) == 0;
}
