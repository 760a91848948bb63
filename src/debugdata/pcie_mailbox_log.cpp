/*
 * Builds a debug package for a controller named only by bus, device and function, reading its
 * event log through registers in PCI configuration space. RetrievePCIEData checks the location,
 * loads the PCI library, learns the identity from lspci and prepares the folders; WalkFunctions
 * then finds the function in a bus scan, and DumpEventLog sends two mailbox commands and copies
 * the log out word by word. The identity is tested twice, before any folder is made and again
 * before the first register write. The library must stay loaded until the scan has been cleaned
 * up.
 */
#include "debugdata/pcie_mailbox_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/progress_dots.h"
#include "config/qpx_config.h"
#include "debugdata/debug_data_collector.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/nvme_debug_data.h"
#include "drive/drive_info_nvme.h"
#include "drive/host_facts.h"
#include "drive/host_programs.h"
#include "platform/platform.h"

namespace {

constexpr const char* kFailedText = "Getting the debug data is failed";
constexpr const char* kSuccessText = "Debug data has been retrieved successfully";
constexpr size_t kPathBuffer = 1024;
// The mailbox is polled every 100 ms, at most this many times.
constexpr unsigned int kPollIntervalMs = 100;
// With 100 ms between polls, one command waits about 100 seconds at most.
constexpr unsigned int kMaxPolls = 1000;

// Unloads the library on every way out.
struct PCI_LIBRARY_SCOPE {
  // An object of this type is made only after LoadPCIDll has succeeded, so a failed load is not
  // followed by an unload.
  ~PCI_LIBRARY_SCOPE() { UnloadPCIDLL(); }
};

// Both identity checks go through this test, so a model added here will have mailbox commands
// written to its registers.
bool IsDrevikModel(DRIVE_MODEL eModel) { return eModel == P4J30ECO || eModel == P4J30MAX || eModel == P4J30PRO; }

// The model that vendor and device identifiers give.
DRIVE_MODEL ModelOfIdentity(uint16_t usVendor, uint16_t usDevice) {
  // GetNVMEDriveModel works on a drive record, so a zeroed throwaway one carries the two
  // identifiers. Without memory for it the answer is an unsupported model, and nothing is sent to
  // the controller.
  std::unique_ptr<DRIVE_INFO, FreeDeleter> pProbe(static_cast<PDRIVE_INFO>(calloc(1, sizeof(DRIVE_INFO))));
  if (!pProbe) return UNSUPPORTED_MODEL;
  pProbe->NVMEDriveInfo.sPCIInfo.nVendorId = usVendor;
  pProbe->NVMEDriveInfo.sPCIInfo.nDeviceId = usDevice;
  GetNVMEDriveModel(pProbe.get(), nullptr);
  return pProbe->eModel;
}

// The vendor and device identifiers lspci lists for the location: the third
// column of the line that names it, "<vendor>:<device>". False when lspci
// cannot be run or that column holds no ':'; no such line leaves them 0.
bool ReadIdentityFromLspci(const char* strLocation, uint16_t* pusVendor, uint16_t* pusDevice) {
  // The -n switch makes lspci print numbers instead of names, which the parsing below needs.
  const HOST_PROGRAM_OUTPUT out = RunHostProgram({"lspci", "-n", "-s", strLocation});
  if (!out.bRan || out.nExitStatus != 0) return false;
  const size_t nLocation = strlen(strLocation);
  for (const std::string& strLine : OutputLines(out.strOutput)) {
    const std::vector<std::string> words = LineWords(strLine);
    // lspci may put a PCI domain before the location and prints lowercase hex, while strLocation
    // is uppercase. So only the tail is compared, ignoring case: "0000:3b:00.0" has 12 characters
    // and "3B:00.0" has 7, so the comparison starts at character 5.
    if (words.empty() || words[0].size() < nLocation ||
        strcasecmp(words[0].c_str() + words[0].size() - nLocation, strLocation) != 0)
      continue;
    // In "3b:00.0 0108: 1234:abcd" the words are location, class and identifiers. The class word
    // ends in a colon too, so the search has to be confined to the third word; it gives vendor
    // 1234h and device ABCDh.
    const size_t nColon = words.size() > 2 ? words[2].find(':') : std::string::npos;
    if (nColon == std::string::npos) return false;
    *pusVendor = static_cast<uint16_t>(strtoul(words[2].substr(0, nColon).c_str(), nullptr, 16));
    *pusDevice = static_cast<uint16_t>(strtoul(words[2].substr(nColon + 1).c_str(), nullptr, 16));
    return true;
  }
  // The identifiers stay as the caller set them, and the caller's model check decides what to do
  // with them.
  return true;
}

void CreatePCIETimestampFile(const char* strMainDir) {
  char strOS[256] = {};
  GetOSString(strOS, sizeof(strOS));
  if (!WriteTimestampFile(strMainDir, strOS, "NONE", false, "PCIETimestampFile"))
    LogMessage(__func__, LOGLEVEL_WARNING, "PCIETimestampFile failed");
}

// Writes the dump to Controller/nvmelog_FD.bin; a failure is printed and
// the package goes on without it.
void WriteEventLogFile(const char* strCtrlDir, const unsigned char* pBuffer, size_t nSize) {
  const std::string strPath = FileIn(strCtrlDir, "nvmelog_FD.bin");
  const int fd = OpenOutputFd(strPath.c_str(), false, 0700);
  if (fd < 0) {
    DisplayResultCommon("Error: open log file fail.", gbIsSuppressSet, gfp);
    return;
  }
  size_t nWritten = 0;
  // write may accept fewer bytes than it was given, so the loop goes on from where it stopped.
  while (nWritten < nSize) {
    const ssize_t n = write(fd, pBuffer + nWritten, nSize - nWritten);
    if (n <= 0) break;
    nWritten += static_cast<size_t>(n);
  }
  // close stands first in the condition so that it runs after a short write as well. Its result
  // counts because some file systems report a write error only at that point.
  if (close(fd) != 0 || nWritten < nSize) DisplayResultCommon("Error: write log file fail.", gbIsSuppressSet, gfp);
}

// The event log of one Drevik controller through its mailbox; 0, or 7 when
// the dump command timed out (*pstrWaiting then names it) or 16 when no
// buffer could be had.
QPX_STATUS DumpEventLog(void* hFunction, const char* strCtrlDir, std::string* pstrWaiting) {
  using namespace qpxconfig;
  const uint32_t aPrepare[] = {kDrevikPrepareParameter, 0};
  drevik_send_pcie_vipc_cmd(hFunction, kDrevikTaskController, kDrevikOpcodePrepare, 4, aPrepare, 2);
  // The prepare command goes first, and only the status of this second command decides whether the
  // log is read. When it succeeds, the mailbox data register holds the address where the log
  // begins.
  if (drevik_send_pcie_vipc_cmd(hFunction, kDrevikTaskPcie, kDrevikOpcodeDumpEventLog, 1, nullptr, 0) !=
      QPX_STATUS_SUCCESS) {
    char strStep[160];
    snprintf(strStep, sizeof strStep, "the mailbox command that dumps the event log (task %u, opcode %Xh)",
             kDrevikTaskPcie, kDrevikOpcodeDumpEventLog);
    *pstrWaiting = strStep;
    return QPX_STATUS_IO_ERROR;
  }
  // The address is kept in 64 bits, so a log that starts just below 4 GiB does not wrap to 0 on
  // the way.
  const uint64_t ullBase = PlatformPciReadLong(hFunction, kDrevikRegMailboxData);
  std::unique_ptr<unsigned char, FreeDeleter> pBuffer(static_cast<unsigned char*>(malloc(kDrevikEventLogBytes)));
  if (!pBuffer) return QPX_STATUS_MALLOC_FAILED;
  // The loop copies 4 bytes at a time, so kDrevikEventLogBytes must be a multiple of 4; otherwise
  // the last copy would run past the buffer.
  for (uint64_t ullAddress = ullBase; ullAddress < ullBase + kDrevikEventLogBytes; ullAddress += 4) {
    PlatformPciWriteLong(hFunction, kDrevikRegWindowAddress, static_cast<uint32_t>(ullAddress));
    PlatformPciWriteLong(hFunction, kDrevikRegWindowAddressHigh, 0);
    // The address must be in place before this command, and the data register is read only after
    // it. Address bits 32 to 39 travel in bits 8 to 15 of the command: for 100000010h the address
    // register gets 10h and the command gets 100h added.
    PlatformPciWriteLong(hFunction, kDrevikRegWindowCommand,
                         kDrevikWindowRead | static_cast<uint32_t>((ullAddress >> 32) & 0xFF) << 8);
    const uint32_t uiWord = PlatformPciReadLong(hFunction, kDrevikRegWindowData);
    memcpy(pBuffer.get() + (ullAddress - ullBase), &uiWord, sizeof(uiWord));
  }
  // A file that cannot be written does not change the status: success here means the log was read
  // from the controller.
  WriteEventLogFile(strCtrlDir, pBuffer.get(), kDrevikEventLogBytes);
  return QPX_STATUS_SUCCESS;
}

// Walks the scanned functions at the location; only a function whose own
// configuration space shows a Drevik identity is written to. 0 or the
// failure of a dump (with the step that waited in vain in *pstrWaiting).
QPX_STATUS WalkFunctions(int nBus, int nDevice, int nFunction, const char* strCtrlDir, std::string* pstrWaiting) {
  std::vector<PLATFORM_PCI_FUNCTION> functions;
  if (!PlatformPciScan(&functions)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to scan the PCI buses");
    return QPX_STATUS_IO_ERROR;
  }
  for (const PLATFORM_PCI_FUNCTION& f : functions) {
    if (f.nBus != nBus || f.nDevice != nDevice || f.nFunction != nFunction) continue;
    // Configuration register 0 holds the vendor in its low half and the device in its high half,
    // so ABCD1234h means vendor 1234h and device ABCDh.
    const uint32_t uiIdentity = PlatformPciReadLong(f.hFunction, 0);
    const uint16_t usVendor = static_cast<uint16_t>(uiIdentity & 0xFFFF);
    const uint16_t usDevice = static_cast<uint16_t>(uiIdentity >> 16);
    // lspci's answer came from the first line that fitted the location, and the scan is a separate
    // source. The function about to be written to is therefore tested by its own identity.
    if (!IsDrevikModel(ModelOfIdentity(usVendor, usDevice))) {
      LogMessage(__func__, LOGLEVEL_WARNING, "Function %04X:%04X at the location is not DREVIK: nothing sent",
                 usVendor, usDevice);
      continue;
    }
    const QPX_STATUS status = DumpEventLog(f.hFunction, strCtrlDir, pstrWaiting);
    if (status != QPX_STATUS_SUCCESS) return status;
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS LoadPCIDll() {
  int nError = 0;
  const int nResult = PlatformPciLoad(&nError);
  // -1 means the library could not be opened, and nError then tells why; another nonzero value
  // means that an entry point was not found. Callers see one status for both, and only the debug
  // log tells them apart.
  if (nResult == -1) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to open libpci library file, error %u.",
               static_cast<unsigned int>(nError));
    return QPX_STATUS_SYSTEM_ERROR;
  }
  if (nResult != 0) {
    LogMessage(__func__, LOGLEVEL_DEBUG, "Unable to get Entry Point function addresses for libpci. Exiting");
    return QPX_STATUS_SYSTEM_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}

void UnloadPCIDLL() { PlatformPciUnload(); }

QPX_STATUS drevik_send_pcie_vipc_cmd(void* dev, uint32_t node_id, uint32_t opcode, uint32_t ret_size,
                                     const uint32_t* param, uint32_t param_cnt) {
  using namespace qpxconfig;
  // Task, opcode, return size and parameters all go to the same data register, so their order is
  // the message itself and must not change. Begin has to come before them and submit after them. A
  // null param sends no parameters, whatever param_cnt says.
  PlatformPciWriteLong(dev, kDrevikRegMailboxControl, kDrevikMailboxBegin);
  PlatformPciWriteLong(dev, kDrevikRegMailboxData, node_id);
  PlatformPciWriteLong(dev, kDrevikRegMailboxData, opcode);
  PlatformPciWriteLong(dev, kDrevikRegMailboxData, ret_size);
  for (uint32_t i = 0; param && i < param_cnt; ++i) PlatformPciWriteLong(dev, kDrevikRegMailboxData, param[i]);
  PlatformPciWriteLong(dev, kDrevikRegMailboxControl, kDrevikMailboxSubmit);
  // A controller that neither finishes nor counts is given up after the bound.
  for (unsigned int uiPoll = 0; uiPoll < kMaxPolls; ++uiPoll) {
    PlatformSleepMs(kPollIntervalMs);
    const uint32_t uiStatus = PlatformPciReadLong(dev, kDrevikRegMailboxStatus);
    // The high half of the status is a counter and the low half a state. The counter is tested
    // first, so a command that has reached the limit is a timeout even if the state reads done.
    // For 00030002h the counter is 3 and the state 2.
    if ((uiStatus >> 16) >= kDrevikMailboxTimeoutCount) break;
    if ((uiStatus & 0xFFFF) == kDrevikMailboxDone) return QPX_STATUS_SUCCESS;
  }
  LogMessage(__func__, LOGLEVEL_ERROR, "Mailbox command %X of task %u timed out", opcode, node_id);
  return QPX_STATUS_IO_ERROR;
}

QPX_STATUS RetrievePCIEData(int nBus, int nDevice, int nFunction, char* strZipFile) {
  char strLocation[32] = {};
  // The text is made before the range check so that the refusal can name the location. The widths
  // are minimums: -1 prints as FFFFFFFF, and three of those with separators take 26 characters,
  // which still fits.
  snprintf(strLocation, sizeof(strLocation), "%02X:%02X.%01X", static_cast<unsigned int>(nBus),
           static_cast<unsigned int>(nDevice), static_cast<unsigned int>(nFunction));
  // A location outside PCI's ranges names no function: refused before anything is made.
  if (nBus < 0 || nBus > 0xFF || nDevice < 0 || nDevice > 0x1F || nFunction < 0 || nFunction > 7) {
    PrintErrorMessageCommon(QPX_STATUS_INVALID_PARAMETER, strLocation, "Invalid BDF specified!", gbIsSuppressSet,
                            gfp);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  QPX_STATUS status = LoadPCIDll();
  if (status != QPX_STATUS_SUCCESS) {
    PrintErrorMessageCommon(status, strLocation, "Unable to load libpci. Ensure it is installed on the system.",
                            gbIsSuppressSet, gfp);
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to load DLL, status = %d\n", status);
    return status;
  }
  const PCI_LIBRARY_SCOPE library;
  std::unique_ptr<DRIVE_INFO, FreeDeleter> pDrive(static_cast<PDRIVE_INFO>(calloc(1, sizeof(DRIVE_INFO))));
  if (!pDrive) {
    PrintErrorMessageCommon(QPX_STATUS_MALLOC_FAILED, strLocation, kFailedText, gbIsSuppressSet, gfp);
    return QPX_STATUS_MALLOC_FAILED;
  }
  uint16_t usVendor = 0, usDevice = 0;
  if (!ReadIdentityFromLspci(strLocation, &usVendor, &usDevice)) {
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_FAILED, strLocation, "Unable to run lspci to get drive details",
                            gbIsSuppressSet, gfp);
    LogMessage(__func__, LOGLEVEL_DEBUG, "Failed to run lspci to get drive details");
    return QPX_STATUS_COMMAND_FAILED;
  }
  // No drive has been opened, so the record is filled in by hand: identifiers from lspci, the
  // location as drive id and a placeholder model number. The folder setup and the collectors below
  // work from it.
  pDrive->NVMEDriveInfo.sPCIInfo.nVendorId = usVendor;
  pDrive->NVMEDriveInfo.sPCIInfo.nDeviceId = usDevice;
  snprintf(pDrive->strDriveId, sizeof(pDrive->strDriveId), "%s", strLocation);
  snprintf(pDrive->strModelNumber, sizeof(pDrive->strModelNumber), "%s", "UNKNOWN NVME");
  GetNVMEDriveModel(pDrive.get(), nullptr);
  // An unsuitable controller is turned away here, before any folder exists that would need
  // removing.
  if (!IsDrevikModel(pDrive->eModel)) {
    PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, strLocation,
                            "Command is supported only for DREVIK drives", gbIsSuppressSet, gfp);
    LogMessage(__func__, LOGLEVEL_DEBUG, "specified drive is not DREVIK");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  // The archive name may grow by ".tar": a buffer of the collector's size.
  char strArchive[kPathBuffer] = {};
  snprintf(strArchive, sizeof(strArchive), "%s", strZipFile);
  char strMain[kPathBuffer] = {}, strOS[kPathBuffer] = {}, strCtrl[kPathBuffer] = {};
  int nAbsolute = 0;
  status = SetupDebugDataDirectories(pDrive.get(), strArchive, strMain, strOS, strCtrl, &nAbsolute);
  if (status != QPX_STATUS_SUCCESS) {
    PrintErrorMessageCommon(status, strLocation, kFailedText, gbIsSuppressSet, gfp);
    return status;
  }
  CreatePCIETimestampFile(strMain);
  // Neither this step nor the drive information is essential: a failure is logged and the package
  // is made with what there is.
  if (GetOSConfigData(pDrive.get(), strOS) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "GetOSConfigData failed");
  if (DumpDriveInfoNVME(strMain, pDrive.get()) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "Dump drive info failed!");
  // The mailbox reads take minutes on a controller that does not answer:
  // the dots show the run is alive, as during a drive's collection.
  DisplayResultCommon("Collecting debug data", gbIsSuppressSet, gfp);
  // WalkFunctions fills this through the reference captured below. It is printed only after the
  // dots have ended, with a leading line break to get off their line.
  std::string strWaiting;
  const QPX_STATUS walk =
      RunWithProgressDots([&]() { return WalkFunctions(nBus, nDevice, nFunction, strCtrl, &strWaiting); });
  // The function handles come from the scan, so the cleanup waits until the walk is over. It must
  // also come before the library is unloaded on return.
  PlatformPciCleanup();
  if (walk != QPX_STATUS_SUCCESS) LogMessage(__func__, LOGLEVEL_WARNING, "PCI event log retrieval failed!");
  if (!strWaiting.empty())
    DisplayResultCommon(("\nThe controller did not complete " + strWaiting).c_str(), gbIsSuppressSet, gfp);
  // The archive is made even after a failed walk, which keeps the data already collected and
  // clears away the working folder.
  status = ZipAndRemoveDir(strMain, strArchive, nAbsolute);
  // A failed walk is reported ahead of a failed archive. Its status is replaced by 7 in each case,
  // so a caller does not learn here that, say, no buffer could be had.
  if (walk != QPX_STATUS_SUCCESS) {
    PrintErrorMessageCommon(QPX_STATUS_IO_ERROR, strLocation, kFailedText, gbIsSuppressSet, gfp);
    return QPX_STATUS_IO_ERROR;
  }
  if (status != QPX_STATUS_SUCCESS) {
    PrintErrorMessageCommon(status, strLocation, kFailedText, gbIsSuppressSet, gfp);
    return status;
  }
  DisplayResultCommon("\nTar file is created on the specified location", gbIsSuppressSet, gfp);
  PrintErrorMessageCommon(QPX_STATUS_SUCCESS, strLocation, kSuccessText, gbIsSuppressSet, gfp);
  return QPX_STATUS_SUCCESS;
}
