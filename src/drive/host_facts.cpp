/*
 * Answers questions about the host by running uname, esxcli and vmkload_mod, reading release files
 * and opening devices, and puts the answers into drive records or caller buffers. The system facts
 * come from a single uname line parsed into UNAME_FACTS, which the name, release, description and
 * driver queries share. Programs run through RunHostProgram, so repeated queries are answered from
 * its kept results, while release files are read again each time. The driver check goes furthest:
 * it counts drives, looks for the module and then tries to open adapters. The boot-partition calls
 * end at once with a fixed status.
 */
#include "drive/host_facts.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "drive/device_names.h"
#include "drive/drive_enumeration.h"
#include "drive/driver_version.h"
#include "drive/host_programs.h"
#include "platform/platform.h"
#include "transport/device_handle.h"
#include "transport/nvme_mgmt.h"
#include "transport/raid_library.h"

namespace {

// Compared exactly, case included, with the first word of the uname line. It decides whether
// GetOSString words the kernel facts or looks for a release file.
constexpr const char kSystemName[] = "VMkernel";
constexpr const char kNotAvailable[] = "NA";
constexpr size_t kReleaseLineLength = 128;

// The system facts of the host, as uname gives them.
typedef struct _UNAME_FACTS {
  // Filled by position: the line "VMkernel host1 7.0.0 x86_64" gives the four fields from top to
  // bottom.
  std::string strSystemName;
  std::string strNodeName;
  std::string strRelease;
  std::string strMachine;
} UNAME_FACTS;

// "uname -s -n -r -m" prints the four facts as one line of four words.
bool GetUnameFacts(UNAME_FACTS* pFacts) {
  // uname prints these facts in a fixed order (system, node, release, machine) whatever the order
  // of its options, so the words can be taken by index.
  const HOST_PROGRAM_OUTPUT uname = RunHostProgram({"uname", "-s", "-n", "-r", "-m"});
  const std::vector<std::string> lines = OutputLines(uname.strOutput);
  const std::vector<std::string> words = lines.empty() ? std::vector<std::string>() : LineWords(lines[0]);
  // Exactly four words are required, because a missing or split fact would shift the ones after it
  // into the wrong fields. On this path pFacts is left as it was.
  if (!uname.bRan || uname.nExitStatus != 0 || words.size() != 4) {
    // A program that did not start has no exit status of its own, so ENOENT is logged for it.
    LogMessage("Util", LOGLEVEL_ERROR, "Uname failed! Errno = %d\n", uname.bRan ? uname.nExitStatus : ENOENT);
    return false;
  }
  pFacts->strSystemName = words[0];
  pFacts->strNodeName = words[1];
  pFacts->strRelease = words[2];
  pFacts->strMachine = words[3];
  return true;
}

// The first line of a release file (at most kReleaseLineLength characters),
// without its line end; false when there is none.
bool ReadFirstLine(std::ifstream& file, std::string* pLine) {
  // A stream whose file did not open tests false here, so the callers that pass it straight on
  // need no check of their own. An empty file fails in getline.
  if (!file || !std::getline(file, *pLine)) return false;
  if (pLine->size() > kReleaseLineLength) pLine->resize(kReleaseLineLength);
  return true;
}

bool ReadRedHatRelease(std::string* pText) {
  std::ifstream file(PlatformHostPath("/etc/redhat-release"));
  return ReadFirstLine(file, pText);
}

// A SuSE release line with " SP<n>" for a patch level above 0.
bool ReadSuseRelease(std::string* pText) {
  std::ifstream file(PlatformHostPath("/etc/SuSE-release"));
  if (!ReadFirstLine(file, pText)) return false;
  std::string strLine;
  while (std::getline(file, strLine)) {
    int nLevel = 0;
    // A blank in the format matches any run of white space, even none, so "PATCHLEVEL = 3" and
    // "PATCHLEVEL=3" both give 3 and append " SP3".
    if (sscanf(strLine.c_str(), "PATCHLEVEL = %d", &nLevel) == 1) {
      if (nLevel > 0) *pText += " SP" + std::to_string(nLevel);
      break;
    }
  }
  // The first line is enough for success; a file without a patch level gives that line unchanged.
  return true;
}

// The text between the first pair of double quotes of the PRETTY_NAME line.
bool ReadOsReleaseName(std::string* pText) {
  std::ifstream file(PlatformHostPath("/etc/os-release"));
  if (!file) return false;
  std::string strLine;
  while (std::getline(file, strLine)) {
    // 11 is the length of "PRETTY_NAME", so only the start of the line is compared.
    if (strLine.compare(0, 11, "PRETTY_NAME") != 0) continue;
    const size_t nOpen = strLine.find('"');
    const size_t nClose = nOpen == std::string::npos ? std::string::npos : strLine.find('"', nOpen + 1);
    // PRETTY_NAME="Linux 9" yields Linux 9. A line with fewer than two double quotes ends the read
    // as a failure, and later lines are not tried.
    if (nClose == std::string::npos) return false;
    *pText = strLine.substr(nOpen + 1, nClose - nOpen - 1);
    return true;
  }
  return false;
}

// The system description of a host other than this one: its release file
// and machine, or the system name alone.
std::string OtherHostDescription(const UNAME_FACTS& facts) {
  std::string strText;
  // The first reader that succeeds decides, and the ones after it do not open their files. The
  // order therefore matters on a host that has more than one of these files.
  if (ReadRedHatRelease(&strText) || ReadSuseRelease(&strText) ||
      ReadOsReleaseName(&strText)) {
    return strText + " " + facts.strMachine;
  }
  return facts.strSystemName;
}

// Text that does not fit is cut, and the result is terminated whenever nSize is at least 1. A null
// or zero-sized buffer is left alone, so callers can pass theirs on unchecked.
void CopyText(char* strOut, size_t nSize, const std::string& strText) {
  if (strOut == nullptr || nSize == 0) return;
  snprintf(strOut, nSize, "%s", strText.c_str());
}

// Only a copy of the line is lowered, so strWord has to be given in lower case to be found.
bool ContainsIgnoringCase(const std::string& strLine, const char* strWord) {
  std::string strLower(strLine);
  LowerCaseDeviceName(&strLower[0]);
  return strLower.find(strWord) != std::string::npos;
}

// The NVMe driver package: the first two words of the first line of the
// host's package list that names "nvme" (in any case).
QPX_STATUS GetNvmeDriverPackage(PDRIVER_INFO pDriverInfo) {
  const HOST_PROGRAM_OUTPUT packages = RunHostProgram({"esxcli", "software", "vib", "list"});
  if (!packages.bRan) return QPX_STATUS_DEVICE_ERROR;
  for (const std::string& strLine : OutputLines(packages.strOutput)) {
    if (!ContainsIgnoringCase(strLine, "nvme")) continue;
    const std::vector<std::string> words = LineWords(strLine);
    // A line such as "nvme 1.2.0 VMW" gives the name "nvme" and the version "1.2.0". With fewer
    // than two words both fields keep their contents and the call still succeeds, because the
    // first matching line ends the search.
    if (words.size() >= 2) {
      CopyText(pDriverInfo->strDriverName, sizeof pDriverInfo->strDriverName, words[0]);
      CopyText(pDriverInfo->strDriverVersion, sizeof pDriverInfo->strDriverVersion, words[1]);
    }
    break;
  }
  return QPX_STATUS_SUCCESS;
}

constexpr const char kNvmeModule[] = "nvme";
constexpr int kDriverOpenPasses = 3;
constexpr const char kTssFolder[] = "/root/.tss";
// All of these must be present as regular files; CheckForTSSCert stops at the first one that is
// not.
constexpr const char* kTssFiles[] = {"client.cer", "client.pem", "client.pfx", "quvera.cer"};

// True when the management instance of some adapter of the NVMe driver's
// list opens; each failure is logged.
bool OpensAnyNvmeAdapter(const char* strCaller) {
  std::unique_ptr<nvme_adapter_list> pList(new nvme_adapter_list());
  if (GetAdapterInfoList(pList.get()) != QPX_STATUS_SUCCESS) return false;
  std::unique_ptr<DRIVE_INFO> pAdapter(new DRIVE_INFO());
  // The count reported by the driver is capped at the size of the list, so the loop cannot index
  // past it.
  const uint32_t uiCount = pList->count < NVME_MAX_ADAPTERS ? pList->count : NVME_MAX_ADAPTERS;
  for (uint32_t i = 0; i < uiCount; ++i) {
    // The record is reused for each adapter and is cleared so that nothing from a failed open
    // carries over to the next one.
    memset(pAdapter.get(), 0, sizeof(DRIVE_INFO));
    // The precision limits the read to the name field, which keeps the copy in bounds even if the
    // name fills the field without a terminator.
    snprintf(pAdapter->strDriveId, sizeof pAdapter->strDriveId, "%.*s",
             static_cast<int>(sizeof pList->adapters[i].name), pList->adapters[i].name);
    pAdapter->eDriveType = NVME;
    nvme_handle handle = {};
    const int nStatus = Nvme_Open(pList.get(), pAdapter.get(), &handle);
    if (nStatus == QPX_STATUS_SUCCESS) {
      // The open itself is the proof wanted, so the handle is given back at once and the remaining
      // adapters are not tried.
      Nvme_Close(&handle);
      return true;
    }
    LogMessage(strCaller, LOGLEVEL_ERROR,
               "%s: Open drive %s failed with status %d, returning Driver not found. Driver may not be fully "
               "loaded yet, try again shortly.",
               strCaller, pAdapter->strDriveId, nStatus);
  }
  return false;
}

// stat follows symbolic links, so a link to a folder counts as one; the same holds for files in
// IsFile.
bool IsFolder(const std::string& strPath) {
  struct stat info;
  return stat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& strPath) {
  struct stat info;
  return stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

QPX_STATUS CheckIsSupportedOS() { return QPX_STATUS_SUCCESS; }

int IsVMware() {
  UNAME_FACTS facts;
  return GetUnameFacts(&facts) && facts.strSystemName == kSystemName ? 1 : 0;
}

// Host name and operating system are written before the driver is looked up, so they are valid
// even when the driver part fails. For a RAID member the RAID library's status replaces the one
// gathered before it, including a failed package list.
QPX_STATUS GetDriverInfo(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  UNAME_FACTS facts;
  if (!GetUnameFacts(&facts)) return QPX_STATUS_DEVICE_ERROR;
  PDRIVER_INFO pDriverInfo = &pDrive->sDriver;
  CopyText(pDriverInfo->strHostName, sizeof pDriverInfo->strHostName, facts.strNodeName);
  CopyText(pDriverInfo->strOperatingSystem, sizeof pDriverInfo->strOperatingSystem,
           facts.strSystemName + " " + facts.strRelease);
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  if (pDrive->eDriveType == NVME) {
    eStatus = GetNvmeDriverPackage(pDriverInfo);
  } else if (pDrive->eDriveType == SATA || pDrive->eDriveType == SAS) {
    GetVMwareDriverVersion(pDriverInfo, pDrive);  // the host may name no driver: not a failure
  }
  // A RAID member's driver is the controller's, as the RAID library names it.
  if (pDrive->sAvagoRaidInfo.bIsMegaRAID) return GetDriverVersionStorelib(pDrive);
  return eStatus;
}

bool GetHostRelease(char* strRelease, size_t nSize) {
  UNAME_FACTS facts;
  if (!GetUnameFacts(&facts)) return false;
  CopyText(strRelease, nSize, facts.strRelease);
  return true;
}

void GetHostName(char* strHostName, int nBufferSize) {
  // Tested before the cast, since a negative size would turn into a huge size_t and lift the limit
  // on the copy.
  if (nBufferSize <= 0) return;
  UNAME_FACTS facts;
  CopyText(strHostName, static_cast<size_t>(nBufferSize),
           GetUnameFacts(&facts) ? facts.strNodeName : kNotAvailable);
}

void GetOSString(char* strOperatingSystem, unsigned int nBufferSize) {
  UNAME_FACTS facts;
  std::string strText = kNotAvailable;
  if (GetUnameFacts(&facts)) {
    // On this host the text reads like "VMkernel 7.0.0 x86_64". GetDriverInfo builds its own
    // wording without the machine, so the two texts differ.
    strText = facts.strSystemName == kSystemName
                  ? facts.strSystemName + " " + facts.strRelease + " " + facts.strMachine
                  : OtherHostDescription(facts);
  }
  CopyText(strOperatingSystem, nBufferSize, strText);
}

int IsScsiDiskDriver(PDRIVE_INFO pDrive) {
  (void)pDrive;
  return 1;
}

QPX_STATUS ResetNVMEController(PDRIVE_INFO pDrive) {
  PDRIVEHANDLE pHandle = nullptr;
  // Only a successful open yields a handle to close; a failed one hands its status to the caller
  // unchanged.
  const int nStatus = OpenDrive(pDrive, &pHandle, true);
  if (nStatus != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(nStatus);
  // The host's device files carry SCSI pass-through only: a reset request on
  // one fails as it does on the host itself.
  CloseDrive(pHandle);
  LogMessage(__func__, LOGLEVEL_ERROR, "NVME_IOCTL_ADMIN_CMD Failed with return code %d. Errno = %d\n", -1,
             ENOTTY);
  return QPX_STATUS_IO_ERROR;
}

// The output argument is not written, here or in the calls below, so a caller must look at the
// status before reading it.
QPX_STATUS IsBootPartitionSupported(PDRIVE_INFO pDrive, bool* pbIsSupported) {
  (void)pDrive;
  (void)pbIsSupported;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS GetBootPartitionInfo(PDRIVE_INFO pDrive) {
  (void)pDrive;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS SetBPRSelRegister(PDRIVE_INFO pDrive, unsigned int nBPRSel) {
  (void)pDrive;
  (void)nBPRSel;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS GetBPInfoReg(PDRIVE_INFO pDrive, unsigned int* pnBPInfo) {
  (void)pDrive;
  (void)pnBPInfo;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

// No memory is obtained and ppBuffer is not set, so there is nothing to hand to
// ReleasePhysicalMemory afterwards.
QPX_STATUS GetPhysicalMemory(PDRIVE_INFO pDrive, unsigned int uiSize, void** ppBuffer,
                             unsigned long long* pullPhysicalAddress) {
  (void)pDrive;
  (void)uiSize;
  (void)ppBuffer;
  (void)pullPhysicalAddress;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS ReleasePhysicalMemory(PDRIVE_INFO pDrive, void* pBuffer, unsigned int uiSize) {
  (void)pDrive;
  (void)pBuffer;
  (void)uiSize;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS SetBPMBLRegister(PDRIVE_INFO pDrive, unsigned long long ullBPMBL) {
  (void)pDrive;
  (void)ullBPMBL;
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

QPX_STATUS CheckIsDriverPresent(int nType) {
  int nDriveCount = 0;
  // Counting comes before the type test, so a type other than NVMe still reports a failed count or
  // an absence of drives first, and is refused only when drives exist.
  const QPX_STATUS eCount = GetActualDriveCount(nType, &nDriveCount);
  if (eCount != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "%s: Failed to get count of drives in the system!\n", __func__);
    return eCount;
  }
  if (nDriveCount == 0) return QPX_STATUS_NO_DRIVES_PRESENT;
  if (nType != NVME) return QPX_STATUS_COMMAND_NOT_SUPPORTED;

  const HOST_PROGRAM_OUTPUT module = RunHostProgram({"vmkload_mod", "-s", kNvmeModule});
  const std::string strMissing = std::string("Can not find module ") + kNvmeModule;
  // The module's absence is recognised by the program's message, not by its exit status. If the
  // program could not start, its output is empty and the adapter opens below decide.
  if (module.strOutput.find(strMissing) != std::string::npos) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to find module %s\n", kNvmeModule);
    return QPX_STATUS_DRIVER_NOT_FOUND;
  }
  // The passes follow each other without a pause, and each fetches the adapter list again. The
  // first adapter that opens ends them.
  for (int nPass = 0; nPass < kDriverOpenPasses; ++nPass) {
    if (OpensAnyNvmeAdapter(__func__)) return QPX_STATUS_SUCCESS;
  }
  return QPX_STATUS_DEVICE_NOT_READY;
}

QPX_STATUS CheckForTSSCert(bool* pbIsCertInstalled) {
  if (pbIsCertInstalled == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *pbIsCertInstalled = false;
  // The checks use the mapped host path, while the log messages name the unmapped folder.
  const std::string strFolder = PlatformHostPath(kTssFolder);
  if (!IsFolder(strFolder)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Could not found the TSS path %s.", kTssFolder);
    return QPX_STATUS_SYSTEM_ERROR;
  }
  for (const char* strFile : kTssFiles) {
    if (!IsFile(strFolder + "/" + strFile)) {
      LogMessage(__func__, LOGLEVEL_ERROR, "The directory %s doesn't contain all the required TSS files.",
                 kTssFolder);
      return QPX_STATUS_SYSTEM_ERROR;
    }
  }
  *pbIsCertInstalled = true;
  return QPX_STATUS_SUCCESS;
}
