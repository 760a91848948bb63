/*
 * Gathers host facts and one drive's logs into a fresh folder, packs that folder with tar and
 * deletes it. GetDebugData sets the order: folders, timestamp, OS data, the logs for the drive
 * type, the empty-log list, the API log, then the archive. The telemetry level normally takes a
 * shorter route that shares the folder setup and the archive step. The caller's path buffer is
 * input and output: it ends with the archive's name or, when packing fails, the folder's. Several
 * steps only log their failure, so a package may be incomplete.
 */
#include "debugdata/debug_data_collector.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/file_utils.h"
#include "base/log.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/interrupt_cleanup.h"
#include "debugdata/nvme_standard_logs.h"
#include "debugdata/sas_debug_data.h"
#include "debugdata/sata_standard_logs.h"
#include "drive/host_programs.h"
#include "platform/platform.h"
#include "transport/raid_library.h"

namespace {

// The snprintf calls that fill path buffers received as bare pointers use this as their bound, so
// callers must supply at least this many bytes.
constexpr size_t kPathBuffer = 1024;

void CreateTimestampFile(PDRIVE_INFO pDrive, const char* strMainDir) {
  if (!WriteTimestampFile(strMainDir, pDrive->sDriver.strOperatingSystem, pDrive->sDriver.strDriverVersion, true,
                          "CreateTimestampFile"))
    LogMessage(__func__, LOGLEVEL_WARNING, "CreateTimestampFile failed for drive : %s", pDrive->strDriveId);
}

// The RAID controller block of drive-info.txt for a SATA drive behind a
// MegaRAID controller.
void AppendMegaRaidBlock(PDRIVE_INFO pDrive, FILE* out) {
  if (pDrive->eDriveType != SATA || !pDrive->sAvagoRaidInfo.bIsMegaRAID) return;
  MR_CTRL_DETAILS details {};
  const QPX_STATUS status = GetMegaRaidControllerDetails(pDrive, &details);
  // A failed query costs only this block: the caller still appends the empty-log list.
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to get MegaRaid Controller Details Status %d", status);
    return;
  }
  fprintf(out, "\n************************************************\nMegaRAID RAID Controller Info\n"
               "************************************************\n");
  fprintf(out, "Product Name         : %s\nPackage Version      : %s\nSerial Number        : %s\n",
          details.productName, details.packageVersion, details.serialNo);
  if (pDrive->sAvagoRaidInfo.bIsInArray)
    fprintf(out, "RAID Level           : RAID %d\n", details.nRaidLevel);
  else
    fprintf(out, "RAID Level           : NA\n");
}

// Moves the empty-log list into drive-info.txt, after the RAID controller
// block of a MegaRAID member; 0 or 8.
QPX_STATUS CloseDrivePart(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir) {
  std::string list = FileIn(strCtrlDir, "empty_logs_list.txt");
  struct stat st {};
  // No list means there is nothing to move, which counts as success; drive-info.txt is then left
  // untouched, without the RAID controller block too.
  if (stat(list.c_str(), &st) != 0) return QPX_STATUS_SUCCESS;
  std::string info = FileIn(strMainDir, "drive-info.txt");
  FILE* out = OpenOutputFile(info.c_str(), true);
  if (!out) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open file %s", info.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  AppendMegaRaidBlock(pDrive, out);
  FILE* in = fopen(list.c_str(), "r");
  if (!in) {
    fclose(out);
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to open file %s", list.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  fputc('\n', out);
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), in)) > 0) fwrite(chunk, 1, n, out);
  fclose(in);
  fclose(out);
  // Removing the list keeps it from being packed a second time as a file of its own under
  // Controller.
  remove(list.c_str());
  return QPX_STATUS_SUCCESS;
}

// Checks that the folder part of an archive path exists; 0 or 6.
QPX_STATUS CheckArchiveFolder(const char* strFilePath, int* pnIsAbsolutePath) {
  // A bare name such as "out.tar" goes into the working directory, so there is no folder to check
  // and *pnIsAbsolutePath keeps the caller's value.
  if (!strchr(strFilePath, '/')) return QPX_STATUS_SUCCESS;
  std::string path = strFilePath;
  // The last backslash takes precedence over the last slash as the end of the folder part. One of
  // the two is found, because a path without a slash has already returned.
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  // A path such as "logs/" names a folder but no archive file.
  if (path[cut] == '/' && cut + 1 == path.size()) return QPX_STATUS_INVALID_PARAMETER;
  if (path.find("\\\\") != std::string::npos) {
    LogMessage("Util", LOGLEVEL_ERROR, "Invalid directory path %s", strFilePath);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // For "/x.tar" the cut is at 0 and substr would give an empty name, so the root is set by hand.
  // For "logs/x.tar" the cut is at 4, giving "logs".
  std::string dir = cut == 0 ? "/" : path.substr(0, cut);
  for (char& c : dir)
    if (c == '\\') c = '/';
  // "C:/x.tar" is cut to "C:", which becomes "C:/" before the folder is looked up.
  if (!dir.empty() && dir.back() == ':') dir += '/';
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    LogMessage("Util", LOGLEVEL_ERROR, "Directory does not exist %s", dir.c_str());
    return QPX_STATUS_INVALID_PARAMETER;
  }
  *pnIsAbsolutePath = 1;
  return QPX_STATUS_SUCCESS;
}

// An existing folder counts as a failure here. That suits the sub-folders, whose parent has just
// been created and is still empty.
bool MakeDirectory(const std::string& strName) {
  if (mkdir(strName.c_str(), 0777) == 0) return true;
  LogMessage("Util", LOGLEVEL_ERROR, "Unable to create a directory %s", strName.c_str());
  return false;
}

}  // namespace

bool WriteTimestampFile(const char* strMainDir, const char* strOS, const char* strDriverVersion,
                        bool bDecoderVersion, const char* strLogName) {
  const std::string path = FileIn(strMainDir, "timestamp_info.txt");
  FILE* fp = OpenOutputFile(path.c_str(), false);
  if (!fp) {
    LogMessage(strLogName, LOGLEVEL_ERROR, "Unable to open file %s", path.c_str());
    return false;
  }
  time_t now = PlatformTimeNow();
  struct tm utc {};
  gmtime_r(&now, &utc);
  char strTime[32] = {};
  // %e pads the day with a space, so in the C locale time 0 gives "Thu Jan  1 00:00:00 1970": 24
  // characters, well within the buffer.
  strftime(strTime, sizeof(strTime), "%a %b %e %H:%M:%S %Y", &utc);
  // n carries the first write error forward: once it is negative, the later fprintf calls are
  // skipped and the final test reports the failure.
  int n = fprintf(fp, "OS: %s\nDriver Version: %s\nAPI Version: %s\n", strOS, strDriverVersion, "7.07.072021.00");
  if (n >= 0 && bDecoderVersion) n = fprintf(fp, "Decoder Version: %s\n", "1.17.0");
  if (n >= 0) n = fprintf(fp, "Timestamp (UTC): %s\nPackage Version: %s\n", strTime, "1.4");
  // fclose stands first in the condition so that the file is closed even after a failed write. It
  // also reports errors that show up only when buffered text is flushed.
  if (fclose(fp) != 0 || n < 0) {
    LogMessage(strLogName, LOGLEVEL_ERROR, "Unable to write into file %s", path.c_str());
    return false;
  }
  return true;
}

// The archive's folder is checked before anything is created, so a bad path leaves nothing behind.
// The main folder's name has no directory part from strFilePath: it is made in the working
// directory, wherever the archive is to go, and the returned names are relative to it.
QPX_STATUS SetupDebugDataDirectories(PDRIVE_INFO pDrive, const char* strFilePath, char* strMainDirName,
                                     char* strOSDirName, char* strCtrlDirName, int* pnIsAbsolutePath) {
  if (!strFilePath || !strMainDirName || !pDrive) {
    LogMessage("Util", LOGLEVEL_ERROR, "Invalid parameters %s", "SetupDebugDataDirectories");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  int nAbsolute = 0;
  QPX_STATUS status = CheckArchiveFolder(strFilePath, pnIsAbsolutePath ? pnIsAbsolutePath : &nAbsolute);
  if (status != QPX_STATUS_SUCCESS) return status;
  // The serial becomes a folder name only in its safe form; a taken name gets
  // the first free "-<n>" suffix, decided by mkdir itself.
  const std::string base = SafeSerialName(pDrive->strSerialNumber);
  std::string name = base;
  // With "ABC" and "ABC-1" already present, the first two attempts fail with EEXIST and the third
  // creates "ABC-2". Creating instead of testing first means two runs at once cannot end up with
  // the same folder.
  for (int n = 1; MakeNotedFolder(name.c_str(), 0777) != 0; ++n) {
    // Only a taken name is worth another suffix. An error such as a missing write permission would
    // come back for each new name, and the loop would not end.
    if (errno != EEXIST) {
      LogMessage("Util", LOGLEVEL_ERROR, "Unable to create a directory %s", name.c_str());
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    name = base + "-" + std::to_string(n);
  }
  snprintf(strMainDirName, kPathBuffer, "%s", name.c_str());
  if (strOSDirName) {
    snprintf(strOSDirName, kPathBuffer, "%s/%s", name.c_str(), "OS");
    if (!MakeDirectory(strOSDirName)) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  if (strCtrlDirName) {
    snprintf(strCtrlDirName, kPathBuffer, "%s/%s", name.c_str(), "Controller");
    if (!MakeDirectory(strCtrlDirName)) return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

// The command calls this before the collection to check the target, and ZipAndRemoveDir calls it
// again to create it, so both must get the same name. The match knows two spellings: "out" becomes
// "out.tar", and "Out.Tar" becomes "Out.Tar.tar".
std::string ArchiveFileName(const char* strFileName) {
  const bool bTar = strstr(strFileName, ".tar") || strstr(strFileName, ".TAR");
  return bTar ? std::string(strFileName) : std::string(strFileName) + ".tar";
}

namespace {

// tar writes the archive into a private folder made beside strArchive, and
// the finished archive is renamed into place: a link planted under the
// archive's name is replaced, never written through, and no partial archive
// is left under that name.
bool PackIntoPlace(const char* strDirName, const std::string& strArchive) {
  // The temporary folder sits beside the archive so that the later rename stays within one
  // directory tree; a rename cannot cross file systems. "logs/a.tar" uses
  // "logs/.qpxcli-archive-XXXXXX", and a bare "a.tar" uses the same name under ".".
  const size_t nSlash = strArchive.rfind('/');
  std::string strTemp = (nSlash == std::string::npos ? std::string(".") : strArchive.substr(0, nSlash)) +
                        "/.qpxcli-archive-XXXXXX";
  if (!MakeNotedTempFolder(&strTemp)) return false;
  const std::string strPacked = strTemp + "/archive.tar";
  // "--" ends tar's options, so a folder name that starts with "-" is still read as a name.
  const HOST_PROGRAM_OUTPUT tar = RunHostTool({"tar", "-cf", strPacked, "--", strDirName});
  // The conditions run left to right: the target is checked only after tar has succeeded, right
  // before the rename, and a refused target keeps the rename from happening.
  const bool bPacked = tar.bRan && tar.nExitStatus == 0 && CheckOutputPath(strArchive.c_str()) == 0 &&
                       RenameIntoNotedPlace(strPacked.c_str(), strArchive.c_str()) == 0;
  // This runs on success and failure alike, and takes a partial archive with it. The path is
  // forgotten only after the removal, so until then it stays noted.
  RemoveExtractedDirectory(strTemp.c_str());
  ForgetMadePath(strTemp.c_str());
  return bPacked;
}

}  // namespace

// The folder is deleted only once the archive is in place, so a failed tar or rename leaves the
// collected data on disk.
QPX_STATUS ZipAndRemoveDir(const char* strDirName, char* strFileName, int) {
  if (strstr(strFileName, ".zip") || strstr(strFileName, ".ZIP")) {
    // On a line of its own: progress dots may stand before it.
    printf("\nZip extension is not supported, Please try with Tar extension");
    LogMessage("Util", LOGLEVEL_ERROR, "Zip extension is not supported in VMware, Please try with Dot tar");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  const std::string strArchive = ArchiveFileName(strFileName);
  // The terminating null must fit as well: a 1019-character name grows to 1023 with ".tar" and
  // passes, while one of 1020 grows to 1024 and is refused.
  if (strArchive.size() >= kPathBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // The final name is written back before packing, so the error message below and the caller both
  // see the name actually used.
  memcpy(strFileName, strArchive.c_str(), strArchive.size() + 1);
  if (!PackIntoPlace(strDirName, strArchive)) {
    LogMessage("Util", LOGLEVEL_ERROR, "Unable to zip the directory %s", strFileName);
    return QPX_STATUS_FAILED_TO_CREATE_ZIP;
  }
  std::error_code ec;
  std::filesystem::remove_all(strDirName, ec);
  // A folder that could not be fully removed stays noted.
  if (!ec) ForgetMadePath(strDirName);
  if (ec) {
    LogMessage("Util", LOGLEVEL_ERROR, "Unable to delete the directory %s and its contents", strDirName);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

namespace {

// Packs the tree; when that fails, strFilePath receives the folder's name.
QPX_STATUS ArchiveTree(PDRIVE_INFO pDrive, const char* strMain, char* strFilePath, int nAbsolute) {
  QPX_STATUS status = ZipAndRemoveDir(strMain, strFilePath, nAbsolute);
  if (status != QPX_STATUS_SUCCESS) {
    LogMessage("GetDebugData", LOGLEVEL_WARNING, "ZipAndRemoveDir failed for drive : %s", pDrive->strDriveId);
    // The data is still in the folder, so the buffer now names it; the command prints this name
    // after the working directory to tell the user where to look.
    snprintf(strFilePath, kPathBuffer, "%s", strMain);
  }
  return status;
}

// Level TELEMETRY: the host- and controller-initiated telemetry logs only,
// into Controller/nvmetelemetrylog.bin, then the archive.
QPX_STATUS CollectTelemetryOnly(PDRIVE_INFO pDrive, char* strFilePath) {
  const unsigned char* pIdentify = reinterpret_cast<const unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify);
  // Byte 261 of the NVMe Identify Controller data holds the log page attributes, and bit 3 reports
  // telemetry support: 0x0E passes, 0x06 does not. Testing this first means an unsupported drive
  // gets no folder.
  if (pDrive->eDriveType != NVME || !(pIdentify[261] & 0x08)) {
    LogMessage("GetDebugData", LOGLEVEL_ERROR, "Telemetry Log Page not supported by the drive");
    return QPX_STATUS_TELEMETRY_LOG_NOT_SUPPORTED;
  }
  char strMain[kPathBuffer] = {}, strCtrl[kPathBuffer] = {};
  int nAbsolute = 0;
  QPX_STATUS status = SetupDebugDataDirectories(pDrive, strFilePath, strMain, nullptr, strCtrl, &nAbsolute);
  if (status != QPX_STATUS_SUCCESS) return status;
  std::string strLog = FileIn(strCtrl, "nvmetelemetrylog.bin");
  // 0x07 is the host-initiated log and 0x08 the controller-initiated one; both calls receive the
  // same file path. A failed read is only logged, so the archive step runs even when neither log
  // could be read.
  if (GetTelemetryLog(pDrive, strLog.c_str(), 0x07) != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to read host initiated telemetry data");
  if (GetTelemetryLog(pDrive, strLog.c_str(), 0x08) != QPX_STATUS_SUCCESS)
    LogMessage("GetDebugData", LOGLEVEL_ERROR, "Failed to read controller initiated telemetry data");
  return ArchiveTree(pDrive, strMain, strFilePath, nAbsolute);
}

}  // namespace

QPX_STATUS GetDebugData(PDRIVE_INFO pDrive, char* strFilePath, DEBUG_DATA_LEVEL eLevel, int nDTS) {
  if (!strFilePath || !pDrive) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid parameters %s", __func__);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (pDrive->strSerialNumber[0] == '\0') {
    LogMessage(__func__, LOGLEVEL_WARNING, "Drive doesn't have a Serial Number, Proceeding as NOSERIALDRIVE");
    // The placeholder is written into the caller's drive record and stays there after the return.
    // The folder setup below takes the folder's name from it.
    snprintf(pDrive->strSerialNumber, sizeof(pDrive->strSerialNumber), "%s", "NOSERIALDRIVE");
  }
  const bool bNvme = pDrive->eDriveType == NVME;
  // A drive that is not NVMe also goes to CollectTelemetryOnly, which rejects it with the
  // telemetry status.
  if (eLevel == DEBUG_DATA_TELEMETRY) {
    // The Windows 8.1 inbox driver reaches telemetry only through a full collection.
    if (!bNvme || pDrive->NVMEDriveInfo.eDriverType != WINDOWS81_INBOX_DRIVER)
      return CollectTelemetryOnly(pDrive, strFilePath);
    eLevel = DEBUG_DATA_ALL;
  }
  // The two flags split the level: DEBUG_DATA_CTRL clears bOS, DEBUG_DATA_OS clears bCtrl, and
  // DEBUG_DATA_ALL leaves both set. A null buffer then tells the setup to leave out that
  // sub-folder.
  const bool bOS = eLevel != DEBUG_DATA_CTRL;
  const bool bCtrl = eLevel != DEBUG_DATA_OS;
  char strMain[kPathBuffer] = {}, strOS[kPathBuffer] = {}, strCtrl[kPathBuffer] = {};
  int nAbsolute = 0;
  QPX_STATUS status = SetupDebugDataDirectories(pDrive, strFilePath, strMain, bOS ? strOS : nullptr,
                                                bCtrl ? strCtrl : nullptr, &nAbsolute);
  if (status != QPX_STATUS_SUCCESS) return status;
  CreateTimestampFile(pDrive, strMain);
  if (bOS && GetOSConfigData(pDrive, strOS) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "GetOSConfigData failed");
  if (bCtrl && bNvme) {
    // Only a failure of the NVMe steps' last vendor logs stops the collection.
    status = CollectNVMEStandardLogs(pDrive, strMain, strCtrl, bOS ? strOS : nullptr, nDTS);
    // This return comes before the archive step, so the folder is not packed and strFilePath still
    // holds the requested path.
    if (status != QPX_STATUS_SUCCESS) return status;
  } else if (bCtrl && pDrive->eDriveType == SATA) {
    CollectSATAStandardLogs(pDrive, strMain, strCtrl);
  } else if (bCtrl && pDrive->eDriveType == SAS) {
    if (GetDebugDataSASDrive(pDrive, strMain, strCtrl) != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_WARNING, "Getting Debug data for SAS drive failed for Drive : %s",
                 pDrive->strDriveId);
  }
  if (bCtrl) {
    // This has to follow the drive steps, so that their empty-log list is complete, and precede
    // the archive, which must contain the finished drive-info.txt.
    status = CloseDrivePart(pDrive, strMain, strCtrl);
    if (status != QPX_STATUS_SUCCESS) return status;
  }
  // The API log is copied last so that it can include messages from the steps above; those of the
  // archive step come too late for the package.
  if (bOS) {
    char strLog[kPathBuffer] = {};
    GetLogFilePath(0, strLog, sizeof(strLog));
    std::string dest = FileIn(strOS, "qpxapiLogFile.txt");
    if (CopyLogFile(PlatformHostPath(strLog).c_str(), dest.c_str()) != QPX_STATUS_SUCCESS) {
      LogMessage("GetAllLogFile", LOGLEVEL_WARNING, "GetcliLog failed for Drive : %s", pDrive->strDriveId);
      LogMessage(__func__, LOGLEVEL_WARNING, "GetkvrcliLog failed for Drive : %s", pDrive->strDriveId);
    }
  }
  return ArchiveTree(pDrive, strMain, strFilePath, nAbsolute);
}
