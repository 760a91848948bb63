/*
 * Finds NVMe drives by matching the adapters that the host's NVMe driver reports with the PCI
 * identities in the output of lspci. Discovery needs both lists: the driver's list names the
 * adapters, and the PCI list tells which of them to accept. If the driver's list cannot be read,
 * the PCI list alone supplies rows, marked with an error status. Checking one named adapter uses
 * the driver's list alone, while translating a device name uses the PCI list alone. Nothing is
 * cached, so each call reads the lists it needs anew.
 */
#include "drive/nvme_discovery.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "config/qpx_config.h"
#include "drive/device_names.h"
#include "drive/drive_table_rows.h"
#include "drive/host_facts.h"
#include "drive/host_programs.h"
#include "transport/nvme_mgmt.h"

namespace {

constexpr const char kAdapterPrefix[] = "vmhba";
constexpr size_t kMaxAdapterNameLength = 7;  // "vmhba" and up to two digits
// The length limit alone would let "vmhba99" pass, so the number has a limit of its own.
constexpr int kMaxAdapterNumber = 64;

// Null means that the list could not be read, which is not the same as a list with count 0:
// discovery falls back to the PCI list for the first and stops at the second.
std::unique_ptr<nvme_adapter_list> ReadAdapterList() {
  std::unique_ptr<nvme_adapter_list> pList(new nvme_adapter_list());
  if (GetAdapterInfoList(pList.get()) != QPX_STATUS_SUCCESS) return nullptr;
  return pList;
}

// A line of the host's PCI lists carries an identity as "vvvv:dddd" (in any
// case).
template <size_t N>
bool CarriesIdentity(const std::string& strLine, const qpxconfig::PCI_IDENTITY (&identities)[N]) {
  // The pair below is printed with lower-case hexadecimal digits, so the search runs on a
  // lower-case copy of the line.
  std::string strLower = strLine;
  LowerCaseDeviceName(&strLower[0]);
  for (const qpxconfig::PCI_IDENTITY& identity : identities) {
    char strPair[16];
    // Both numbers are padded to four digits: 0x12AB and 0x00CD become "12ab:00cd". Without the
    // padding, short identities would not match.
    snprintf(strPair, sizeof strPair, "%04x:%04x", identity.usVendorId, identity.usDeviceId);
    if (strLower.find(strPair) != std::string::npos) return true;
  }
  return false;
}

// True when a line of the PCI device list that names the adapter (as a whole
// name: "vmhba1" is not "vmhba10") carries an accepted identity.
bool IsMakersAdapter(const std::vector<std::string>& pciLines, const std::string& strAdapter) {
  for (const std::string& strLine : pciLines) {
    // Name and identity must stand on the same line; an accepted identity elsewhere in the list
    // says nothing about this adapter.
    if (ContainsWholeName(strLine, strAdapter) && CarriesIdentity(strLine, qpxconfig::kNvmeDiscoveryIdentities)) return true;
  }
  return false;
}

// The adapter name of a list entry: its 32 bytes up to the first NUL.
std::string AdapterName(const nvmeAdapterInfo& adapter) {
  // A name that fills the whole field has no NUL, so the length search is bounded by the field.
  return std::string(adapter.name, strnlen(adapter.name, sizeof adapter.name));
}

// The PCI address of a device name "/dev/nvme<dddd><bb><ss><f>" (hexadecimal
// domain, bus, slot and function) as the host's "lspci -n" writes it: in
// decimal fields on release 5.0.0, in hexadecimal ones otherwise.
bool PciAddressOfDeviceName(const char* strDeviceName, std::string* pAddress) {
  unsigned int uiDomain = 0, uiBus = 0, uiSlot = 0, uiFunction = 0;
  // All four fields must convert. "/dev/nvme00001a000" splits into domain 0000, bus 1a, slot 00
  // and function 0, which gives "0:1a:00.0" in the hexadecimal form and "000:026:00.0" in the
  // decimal one.
  if (strDeviceName == nullptr ||
      sscanf(strDeviceName, "/dev/nvme%04x%02x%02x%1x", &uiDomain, &uiBus, &uiSlot, &uiFunction) != 4) {
    return false;
  }
  char strRelease[64] = {};
  char strAddress[32];
  // A release that cannot be read counts as any other release and gets the hexadecimal form.
  if (GetHostRelease(strRelease, sizeof strRelease) && strcmp(strRelease, "5.0.0") == 0) {
    snprintf(strAddress, sizeof strAddress, "%03d:%03d:%02d.%d", static_cast<int>(uiDomain),
             static_cast<int>(uiBus), static_cast<int>(uiSlot), static_cast<int>(uiFunction));
  } else {
    // The domain is not padded. The address is later searched for as a part of the line, so
    // "0:1a:00.0" is also found in "0000:1a:00.0".
    snprintf(strAddress, sizeof strAddress, "%x:%02x:%02x.%x", uiDomain, uiBus, uiSlot, uiFunction);
  }
  *pAddress = strAddress;
  return true;
}

}  // namespace

namespace {

// The PCI device list, or false (logged) when it cannot be run or fails.
bool ReadPciDeviceList(std::vector<std::string>* pLines) {
  const HOST_PROGRAM_OUTPUT pci = RunHostProgram({"lspci", "-n"});
  if (!pci.bRan || pci.nExitStatus != 0) {
    LogMessage("GetAllNVMEDriveInfo", LOGLEVEL_ERROR, "lspci -n failed: NVMe drives cannot be identified");
    return false;
  }
  *pLines = OutputLines(pci.strOutput);
  return true;
}

// A row of the NVMe adapter named strName (with its number) and status.
void AddAdapterRow(PALL_DRIVE_INFO pDriveInfo, const std::string& strName, QPX_STATUS eStatus) {
  int nNumber = -1;
  // A name without a number after the prefix gets no row, because the number becomes the drive
  // index.
  if (sscanf(strName.c_str(), "vmhba%d", &nNumber) != 1) {
    LogMessage("GetAllNVMEDriveInfo", LOGLEVEL_DEBUG, "Adapter %s is not an NVMe drive adapter", strName.c_str());
    return;
  }
  std::unique_ptr<DRIVE_INFO> pCandidate(new DRIVE_INFO());
  snprintf(pCandidate->strDriveId, sizeof pCandidate->strDriveId, "%s", strName.c_str());
  pCandidate->eDriveType = NVME;
  pCandidate->nDriveIndex = nNumber;
  AddDriveRow(pDriveInfo, *pCandidate, eStatus);
}

// The adapter name a PCI list line ends with: "... [vmhba1]".
std::string AdapterOfPciLine(const std::string& strLine) {
  // Searches from the right, so brackets earlier in the line do no harm: "a [b] c [vmhba1]" gives
  // "vmhba1". Without a closed pair the result is empty.
  const size_t nOpen = strLine.rfind('[');
  const size_t nClose = nOpen == std::string::npos ? std::string::npos : strLine.find(']', nOpen);
  if (nClose == std::string::npos) return std::string();
  return strLine.substr(nOpen + 1, nClose - nOpen - 1);
}

// The management interface cannot be opened: the maker's adapters that the
// host's PCI list shows are listed with status 28 (the driver's interface is
// not there), so that they do not go missing without a word.
void AddUnreachableAdapters(PALL_DRIVE_INFO pDriveInfo, const std::vector<std::string>& pciLines) {
  for (const std::string& strLine : pciLines) {
    const std::string strAdapter = AdapterOfPciLine(strLine);
    // An empty name from a line without brackets fails the prefix test, so such lines drop out
    // here as well.
    if (!NameBeginsWith(strAdapter.c_str(), kAdapterPrefix) ||
        !CarriesIdentity(strLine, qpxconfig::kNvmeDiscoveryIdentities)) {
      continue;
    }
    LogMessage("GetAllNVMEDriveInfo", LOGLEVEL_ERROR,
               "NVMe adapter %s is shown by the host, but the NVMe management interface cannot be opened",
               strAdapter.c_str());
    AddAdapterRow(pDriveInfo, strAdapter, QPX_STATUS_DRIVER_NOT_FOUND);
  }
}

}  // namespace

QPX_STATUS GetAllNVMEDriveInfo(PALL_DRIVE_INFO pDriveInfo, DRIVE_TYPE eDriveType) {
  if (pDriveInfo == nullptr || (eDriveType != 0 && eDriveType != NVME)) return QPX_STATUS_SUCCESS;
  std::unique_ptr<nvme_adapter_list> pList = ReadAdapterList();
  // A list that was read but is empty settles the matter, and lspci is not run.
  if (pList && pList->count == 0) return QPX_STATUS_SUCCESS;
  std::vector<std::string> pciLines;
  if (!ReadPciDeviceList(&pciLines)) {
    // The return value stays success, so this flag is how a caller can tell "could not look" from
    // "no drives".
    pDriveInfo->uiDiscoveryFaults |= DISCOVERY_FAULT_PCI_LIST;
    return QPX_STATUS_SUCCESS;
  }
  // Handled only after the PCI list is read, since its lines are the sole source of rows in this
  // case.
  if (!pList) {
    AddUnreachableAdapters(pDriveInfo, pciLines);
    return QPX_STATUS_SUCCESS;
  }
  // The driver's count is capped before it bounds the index into the adapter array.
  const uint32_t uiCount = pList->count < NVME_MAX_ADAPTERS ? pList->count : NVME_MAX_ADAPTERS;
  for (uint32_t i = 0; i < uiCount; ++i) {
    const std::string strName = AdapterName(pList->adapters[i]);
    if (IsMakersAdapter(pciLines, strName)) AddAdapterRow(pDriveInfo, strName, QPX_STATUS_SUCCESS);
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CheckIsDriveValidNVME(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  // Done before the checks, so "VMHBA3" is accepted as "vmhba3". The caller's record keeps the
  // lower-case name even when the call fails.
  LowerCaseDeviceName(pDrive->strDriveId);
  const char* strName = pDrive->strDriveId;
  if (!NameBeginsWith(strName, kAdapterPrefix) || strlen(strName) > kMaxAdapterNameLength) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Drive name %s is not valid!\n", strName);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  int nNumber = -1;
  // The scan stops at the first character that is not a digit, so "vmhba3x" yields 3 here; the
  // full name then goes to the adapter list lookup.
  if (sscanf(strName, "vmhba%d", &nNumber) != 1 || nNumber < 0 || nNumber > kMaxAdapterNumber) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Set before the lookup, so the index stays in the record when the drive is not found.
  pDrive->nDriveIndex = nNumber;
  std::unique_ptr<nvme_adapter_list> pList = ReadAdapterList();
  if (!pList || pList->count == 0 || FindNvmeAdapter(pList.get(), strName) == nullptr) {
    return QPX_STATUS_DRIVE_NOT_FOUND;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS RefreshDrive(PDRIVE_INFO pDrive) {
  (void)pDrive;
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS PrepareToRemoveDriveNVME(PDRIVE_INFO pDrive) {
  (void)pDrive;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS NVMEDataSetMgmt(PDRIVE_INFO pDrive, unsigned int uiRangeCount, unsigned char* pBuffer,
                           unsigned int uiBufferSize, unsigned int uiAttributes) {
  (void)pDrive;
  (void)uiRangeCount;
  (void)pBuffer;
  (void)uiBufferSize;
  (void)uiAttributes;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

// Counts on the PCI side and with its own identity table, so the result can differ from the
// driver's adapter count and from the rows of discovery. The output is written only on success.
QPX_STATUS GetActualDriveCountNVME(int* pnDriveCount) {
  if (pnDriveCount == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const HOST_PROGRAM_OUTPUT pci = RunHostProgram({"lspci", "-p"});
  if (!pci.bRan || pci.nExitStatus != 0) return QPX_STATUS_DEVICE_ERROR;
  int nCount = 0;
  for (const std::string& strLine : OutputLines(pci.strOutput)) {
    if (CarriesIdentity(strLine, qpxconfig::kNvmeCountIdentities)) ++nCount;
  }
  *pnDriveCount = nCount;
  return QPX_STATUS_SUCCESS;
}

// No identity filter is applied, so adapters that discovery would leave out are counted too. A
// caller cannot tell a failed read from an empty list by the result.
int GetDriveCountNVME() {
  std::unique_ptr<nvme_adapter_list> pList = ReadAdapterList();
  if (!pList) {
    LogMessage(__func__, LOGLEVEL_DEBUG,
               "GetAdapterInfoList failed, OS inbox driver may not be loaded. This can happen in ESXi 5.5 where no "
               "inbox driver is present or if there are no NVMe Drives in the system.\n");
    return 0;
  }
  return static_cast<int>(pList->count < NVME_MAX_ADAPTERS ? pList->count : NVME_MAX_ADAPTERS);
}

QPX_STATUS GetVMwareHBAName(const char* strDeviceName, char* strHBAName, size_t nBufferSize) {
  std::string strAddress;
  if (strHBAName == nullptr || nBufferSize == 0 || !PciAddressOfDeviceName(strDeviceName, &strAddress)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "unable to discover drive HBA name");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const HOST_PROGRAM_OUTPUT pci = RunHostProgram({"lspci", "-n"});
  if (!pci.bRan || pci.nExitStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "lspci command failed");
    return QPX_STATUS_DEVICE_ERROR;
  }
  for (const std::string& strLine : OutputLines(pci.strOutput)) {
    if (strLine.find(strAddress) == std::string::npos) continue;
    const size_t nOpen = strLine.find('[');
    const size_t nClose = nOpen == std::string::npos ? std::string::npos : strLine.find(']', nOpen + 1);
    // The first line with the address decides: if it holds no name in brackets, the search ends in
    // the error below and later lines are not tried.
    if (nClose == std::string::npos || nClose == nOpen + 1) break;
    // The buffer needs room for the name and its NUL, as a longer name is cut to fit.
    snprintf(strHBAName, nBufferSize, "%s", strLine.substr(nOpen + 1, nClose - nOpen - 1).c_str());
    return QPX_STATUS_SUCCESS;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "unable to discover drive HBA name");
  return QPX_STATUS_DEVICE_ERROR;
}
