// Builders of drive records and IDENTIFY DEVICE data for the model, customer
// and capacity tests. ATA strings are written as ACS lays them out: two
// characters per word, the first in bits 15:8, padded with blanks.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "record/drive_info.h"

namespace drive_fixture {

inline std::unique_ptr<DRIVE_INFO> NewDrive(DRIVE_TYPE eType, DRIVE_MODEL eModel = UNSUPPORTED_MODEL,
                                            const char* strModelNumber = "",
                                            const char* strFirmwareRev = "") {
  std::unique_ptr<DRIVE_INFO> pDrive(new DRIVE_INFO);
  memset(pDrive.get(), 0, sizeof(DRIVE_INFO));
  pDrive->eDriveType = eType;
  pDrive->eModel = eModel;
  strncpy(pDrive->strModelNumber, strModelNumber, sizeof(pDrive->strModelNumber) - 1);
  strncpy(pDrive->strFirmwareRev, strFirmwareRev, sizeof(pDrive->strFirmwareRev) - 1);
  return pDrive;
}

// 256 identify words kept as little-endian bytes, as the drive sends them.
struct Identify {
  unsigned char aBytes[512] = {};

  void SetWord(int nWord, unsigned short usValue) {
    aBytes[2 * nWord] = static_cast<unsigned char>(usValue & 0xFF);
    aBytes[2 * nWord + 1] = static_cast<unsigned char>(usValue >> 8);
  }
  // An ATA string of nChars characters from word nWord on, blank-padded.
  void SetString(int nWord, int nChars, const std::string& strText) {
    std::string strPadded = strText;
    strPadded.resize(nChars, ' ');
    for (int i = 0; i < nChars; i += 2) {
      SetWord(nWord + i / 2, static_cast<unsigned short>((static_cast<unsigned char>(strPadded[i]) << 8) |
                                                         static_cast<unsigned char>(strPadded[i + 1])));
    }
  }
  void SetSerial(const std::string& s) { SetString(10, 20, s); }        // words 10-19
  void SetFirmware(const std::string& s) { SetString(23, 8, s); }       // words 23-26
  void SetModel(const std::string& s) { SetString(27, 40, s); }         // words 27-46
  void SetPartNumber(const std::string& s) { SetString(147, 14, s); }   // words 147-153
  const unsigned short* Words() const { return reinterpret_cast<const unsigned short*>(aBytes); }
  void CopyTo(DRIVE_INFO* pDrive) const { memcpy(pDrive->SataDriveInfo.usIdentifyData, aBytes, sizeof(aBytes)); }
};

// A 13-character part number of the maker: marker, interface "A", form
// factor, capacity code (3 or 4 characters, the 4th taking the NAND type's
// place), NAND type and product code.
inline std::string PartNumber(const std::string& strProductCode, const std::string& strFormFactor = "XX",
                              const std::string& strCapacity = "960", const char* strMarker = "QVFD") {
  std::string strMpn = std::string(strMarker) + "A" + strFormFactor + strCapacity;
  if (strCapacity.size() == 3) strMpn += "K";
  return strMpn + strProductCode;
}

}  // namespace drive_fixture
