/*
 * Fills an NVMe drive's PCI details from the text of two lspci runs. The first prints the
 * configuration space, which is turned back into bytes, and the second gives the adapter's bus
 * address. GetDrivePCIInfo clears the results, has GetVmwareNVMEPCIInfo collect both, and then
 * decodes fields at fixed offsets. The vendor and device ids must be decoded before the search for
 * the PCI Express capability, since they decide where it starts. Without that capability the call
 * still succeeds, with the link fields left at 0.
 */
#include "drive/nvme_pci_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "config/qpx_config.h"
#include "drive/host_programs.h"

namespace {

// Configuration space offsets (PCI Local Bus and PCI Express specifications).
constexpr int kOffsetVendorId = 0x00;
constexpr int kOffsetDeviceId = 0x02;
constexpr int kOffsetRevisionId = 0x08;
constexpr int kOffsetClassCode = 0x09;  // 3 bytes: programming interface, subclass, class
constexpr int kOffsetSubsystemVendorId = 0x2C;
constexpr int kOffsetSubsystemId = 0x2E;
constexpr int kCapabilityWalkStart = 0x40;
constexpr int kFixedExpressCapability = 0x70;
constexpr uint8_t kCapabilityIdExpress = 0x10;
constexpr int kLinkCapabilitiesOffset = 0x0C;  // from the PCI Express capability
constexpr int kLinkStatusOffset = 0x12;
// The bytes from the start of the capability to the end of the link status, the farthest field
// read: 12h + 2 = 14h, or 20 bytes.
constexpr int kCapabilityExtent = kLinkStatusOffset + 2;

// "lspci -d" prints the configuration space behind the adapter's line, 16
// lines of "<offset>: <16 bytes>".
constexpr int kConfigSpaceLines = 16;

// Works from the last byte down to the first, so bytes 34 12 give 0x1234. The result has room for
// at most four bytes.
uint32_t LittleEndian(const unsigned char* pBytes, int nBytes) {
  uint32_t uiValue = 0;
  for (int i = nBytes - 1; i >= 0; --i) uiValue = uiValue << 8 | pBytes[i];
  return uiValue;
}

// The second ":"-separated field of a line.
std::string SecondField(const std::string& strLine) {
  const size_t nFirst = strLine.find(':');
  // A line without a colon gives an empty text, from which AppendHexBytes adds nothing and reports
  // no error, so such a line is passed over.
  if (nFirst == std::string::npos) return "";
  const size_t nSecond = strLine.find(':', nFirst + 1);
  return strLine.substr(nFirst + 1, nSecond == std::string::npos ? std::string::npos : nSecond - nFirst - 1);
}

// Appends the hexadecimal bytes of a text (one or two digits each, blank
// separated) until a character that is none, up to 256 bytes in all. False
// at such a character.
bool AppendHexBytes(const std::string& strText, std::vector<unsigned char>* pBytes) {
  size_t i = 0;
  // This limit keeps the later copy into the caller's configuration space buffer within its 256
  // bytes.
  while (pBytes->size() < PCI_CONFIG_SPACE_SIZE) {
    while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i]))) ++i;
    if (i == strText.size()) return true;
    int nDigits = 0;
    unsigned int uiByte = 0;
    // A byte ends after two digits even without a blank, so "1a2b" gives 1A and 2B, while a lone
    // "7" gives 07.
    while (nDigits < 2 && i < strText.size() && std::isxdigit(static_cast<unsigned char>(strText[i]))) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(strText[i])));
      // The letter is lower case by now, so "3f" becomes 3 * 16 + 15 = 63.
      uiByte = uiByte << 4 | static_cast<unsigned int>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++nDigits;
      ++i;
    }
    // Bytes taken before the odd character stay in the list; only the reading stops.
    if (nDigits == 0) return false;
    pBytes->push_back(static_cast<unsigned char>(uiByte));
  }
  return true;
}

// The configuration space lines that follow the adapter's line of "lspci -d".
std::vector<unsigned char> ConfigSpaceBytes(const std::vector<std::string>& lines, const std::string& strName) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!ContainsWholeName(lines[i], strName)) continue;
    // Sixteen lines of 16 bytes make up the 256 bytes. The second condition covers a dump that
    // ends early.
    for (size_t k = i + 1; k <= i + kConfigSpaceLines && k < lines.size(); ++k) {
      // A line that repeats the adapter's name holds no bytes to take, but it still uses up one of
      // the sixteen lines.
      if (ContainsWholeName(lines[k], strName)) continue;
      if (!AppendHexBytes(SecondField(lines[k]), &bytes)) break;
    }
    // Only the first line naming the adapter is used, so bytes of two dumps are not joined.
    break;
  }
  return bytes;
}

bool HasFixedExpressCapability(uint16_t usVendorId, uint16_t usDeviceId) {
  // Device ids are assigned by each vendor, so the list means nothing for another vendor's
  // controller.
  if (usVendorId != qpxconfig::kPciVendorIdMaker) return false;
  for (uint16_t usId : qpxconfig::kPciExpressCapabilityAt70hDeviceIds) {
    if (usId == usDeviceId) return true;
  }
  return false;
}

// The offset of the PCI Express capability, or 0: at 70h for the maker's
// controllers that keep it there, else found by walking the capability list
// from 40h. The walk ends at an entry of id 00h, a next pointer of 0 or one
// that points back to an entry already visited.
int FindExpressCapability(const unsigned char* pConfig, uint16_t usVendorId, uint16_t usDeviceId) {
  int nOffset = kCapabilityWalkStart;
  if (HasFixedExpressCapability(usVendorId, usDeviceId)) {
    nOffset = kFixedExpressCapability;
  } else {
    bool abVisited[PCI_CONFIG_SPACE_SIZE] = {};
    // Each entry starts with its id, followed by the offset of the next. If 40h holds 01 50 and
    // 50h holds 05 70, the walk goes 40h, 50h, 70h and stops there if 70h holds 10h.
    while (pConfig[nOffset] != kCapabilityIdExpress && pConfig[nOffset] != 0) {
      abVisited[nOffset] = true;
      const int nNext = pConfig[nOffset + 1];
      // An offset of 255 is refused because its next pointer would lie outside the buffer. The
      // visited marks stop a list that loops, including an entry that points to itself.
      if (nNext == 0 || nNext + 1 >= PCI_CONFIG_SPACE_SIZE || abVisited[nNext]) return 0;
      nOffset = nNext;
    }
  }
  // Applies to the fixed offset as well as to the walk. The last offset accepted is 236, as 236 +
  // 20 = 256, so the link fields can be read without a further range check.
  if (pConfig[nOffset] == 0 || nOffset + kCapabilityExtent > PCI_CONFIG_SPACE_SIZE) return 0;
  return nOffset;
}

}  // namespace

QPX_STATUS GetVmwareNVMEPCIInfo(PDRIVE_INFO pDrive, PPCI_INFO pPCIInfo, unsigned char* pConfigSpace) {
  if (pDrive == nullptr || pPCIInfo == nullptr || pConfigSpace == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const std::string strName(pDrive->strDriveId, strnlen(pDrive->strDriveId, 64));

  const HOST_PROGRAM_OUTPUT dump = RunHostProgram({"lspci", "-d"});
  if (!dump.bRan || dump.nExitStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get lspci -d information");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const std::vector<unsigned char> bytes = ConfigSpaceBytes(OutputLines(dump.strOutput), strName);
  // Empty when no line names the adapter or when no bytes follow it.
  if (bytes.empty()) return QPX_STATUS_DEVICE_ERROR;
  // May copy fewer than 256 bytes. The rest keeps what the caller put there, which is why
  // GetDrivePCIInfo passes a zeroed buffer.
  memcpy(pConfigSpace, bytes.data(), bytes.size());

  const HOST_PROGRAM_OUTPUT numeric = RunHostProgram({"lspci", "-n"});
  if (!numeric.bRan || numeric.nExitStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to get pci path information");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  for (const std::string& strLine : OutputLines(numeric.strOutput)) {
    if (!ContainsWholeName(strLine, strName)) continue;
    unsigned int uiDomain = 0, uiBus = 0, uiDevice = 0, uiFunction = 0;
    // All four parts are hexadecimal and must all be present: "0000:3b:00.0" gives bus 59.
    // Otherwise the address keeps its earlier values, and the call still succeeds.
    if (sscanf(strLine.c_str(), "%x:%x:%x.%x", &uiDomain, &uiBus, &uiDevice, &uiFunction) == 4) {
      pPCIInfo->nDomain = static_cast<int>(uiDomain);
      pPCIInfo->nBus = static_cast<int>(uiBus);
      pPCIInfo->nDevice = static_cast<int>(uiDevice);
      pPCIInfo->nFunction = static_cast<int>(uiFunction);
    }
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetDrivePCIInfo(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr || pDrive->eDriveType != NVME) return QPX_STATUS_INVALID_PARAMETER;
  PCI_INFO& info = pDrive->NVMEDriveInfo.sPCIInfo;
  memset(&info, 0, sizeof info);
  unsigned char ucConfig[PCI_CONFIG_SPACE_SIZE] = {};
  const QPX_STATUS eStatus = GetVmwareNVMEPCIInfo(pDrive, &info, ucConfig);
  if (eStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "GetVmwareNVMEPCIInfo: Unable to get PCI Info with return status: %d",
               eStatus);
    // Callers see one status for every failed collection; the particular one appears only in the
    // log.
    return QPX_STATUS_IO_ERROR;
  }
  info.nVendorId = static_cast<uint16_t>(LittleEndian(&ucConfig[kOffsetVendorId], 2));
  info.nDeviceId = static_cast<uint16_t>(LittleEndian(&ucConfig[kOffsetDeviceId], 2));
  info.nRevisionId = ucConfig[kOffsetRevisionId];
  // Three bytes, lowest first: 02 08 01 give 0x010802, the class code of an NVMe controller.
  info.nClassCode = LittleEndian(&ucConfig[kOffsetClassCode], 3);
  info.nSubsystemVendorId = static_cast<uint16_t>(LittleEndian(&ucConfig[kOffsetSubsystemVendorId], 2));
  info.nSubsystemDeviceId = static_cast<uint16_t>(LittleEndian(&ucConfig[kOffsetSubsystemId], 2));

  const int nCapability = FindExpressCapability(ucConfig, info.nVendorId, info.nDeviceId);
  if (nCapability == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR,
               "Failed to find the PCI capabilities in the PCI info header! Most PCI details will be 0.\n");
    // The ids and the bus address are already filled in, so the record is still of use.
    return QPX_STATUS_SUCCESS;
  }
  // For a capability at 70h the link capabilities are read at 7Ch and the link status at 82h.
  const uint32_t uiLinkCapabilities = LittleEndian(&ucConfig[nCapability + kLinkCapabilitiesOffset], 4);
  const uint32_t uiLinkStatus = LittleEndian(&ucConfig[nCapability + kLinkStatusOffset], 2);
  // With link capabilities of 0x843 the speed code is 3. The width is 0x84 & 0x3F = 4 lanes, the
  // mask dropping the bits above the width field.
  info.nSupportedLinkSpeed = static_cast<uint8_t>(uiLinkCapabilities & 0xF);         // bits 3:0
  info.nMaximumLinkWidth = static_cast<uint8_t>((uiLinkCapabilities >> 4) & 0x3F);   // bits 9:4
  info.nPCISlot = static_cast<uint16_t>(uiLinkCapabilities >> 24);                   // bits 31:24, port number
  // The link status has the same layout in its low ten bits: 0x1043 gives speed code 3 and a width
  // of 4. Comparing these with the two values above shows a link running below its maximum.
  info.nCurrentLinkSpeed = static_cast<uint8_t>(uiLinkStatus & 0xF);                 // bits 3:0
  info.nNegotiatedLinkWidth = static_cast<uint8_t>((uiLinkStatus >> 4) & 0x3F);      // bits 9:4
  return QPX_STATUS_SUCCESS;
}
