/*
 * Builds the package files whose content is assembled on the host, and reads back the version of
 * an unpacked package. The status file has an order of calls: LogDbgDataCmdHdr starts it anew with
 * the header, and LogDbgDataCmdInfo then appends one row per call, so a header call made later
 * would wipe the rows. Raw buffers pass through AppendDump, which can first ask
 * CheckEmptyDebugLogs whether they hold anything worth keeping. Host facts come from programs
 * whose output is kept on exit status 0. The one state shared with other code is gbIsDebugNewVer.
 */
#include "debugdata/debug_data_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "debugdata/debug_data_cmd_table.h"
#include "drive/host_programs.h"

namespace {

constexpr const char* kStatusFileName = "debug_data_cmd_status_info.csv";

// Plain ASCII ranges keep the answer independent of the locale, so a byte of 80h or above does not
// pass as a letter.
bool IsNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Appends raw bytes to a file, optionally after the empty check.
QPX_STATUS AppendDump(PDRIVE_INFO pDrive, const unsigned char* pBuffer, int nBufferSize,
                      const char* strLogFileName, bool bCheckEmpty) {
  // A size of 0 passes here. With bCheckEmpty it is then refused by CheckEmptyDebugLogs; without
  // it the file is opened and nothing is added.
  if (!pDrive || !pBuffer || !strLogFileName || nBufferSize < 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid parameters!!!");
    return QPX_STATUS_INVALID_PARAMETER;
  }
  if (bCheckEmpty) {
    // The path is split for the empty-logs list: "pkg/a.bin" gives the folder "pkg" and the name
    // "a.bin". A path with no separator leaves the name empty, which is handed on as null and
    // refused as a bad argument, so callers pass a path with a folder.
    std::string path = strLogFileName;
    size_t cut = path.find_last_of("/\\");
    std::string dir = cut == std::string::npos ? path : path.substr(0, cut);
    std::string name = cut == std::string::npos ? "" : path.substr(cut + 1);
    QPX_STATUS status = CheckEmptyDebugLogs(dir.c_str(), pBuffer, static_cast<unsigned int>(nBufferSize),
                                            name.empty() ? nullptr : name.c_str());
    if (status != QPX_STATUS_SUCCESS) return status;
  }
  FILE* fp = OpenOutputFile(strLogFileName, true);
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create file %s", strLogFileName);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // With an item size of 1 the result counts bytes, so it can be compared directly with
  // nBufferSize to detect a short write.
  size_t written = fwrite(pBuffer, 1, static_cast<size_t>(nBufferSize), fp);
  fclose(fp);
  if (written != static_cast<size_t>(nBufferSize)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to write into file %s", strLogFileName);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

// Appends one section title of os_config.txt.
bool AppendText(const std::string& strPath, const std::string& strText) {
  FILE* fp = OpenOutputFile(strPath.c_str(), true);
  if (!fp) return false;
  fputs(strText.c_str(), fp);
  fclose(fp);
  return true;
}

}  // namespace

// Works byte by byte, then trims the front: " ../S1 23" loses its blanks, becomes ".._S123" and
// ends as "_S123". The result holds no path separator and cannot be "." or "..", so it stays a
// single name inside its folder. Null is treated as an empty serial.
std::string SafeSerialName(const char* strSerial) {
  std::string name;
  for (const char* p = strSerial ? strSerial : ""; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    name += IsNameByte(c) ? static_cast<char>(c) : '_';
  }
  // The trim comes after the replacement, so it sees the final characters; a leading '-' could
  // otherwise be read as an option by a program given the name.
  size_t lead = name.find_first_not_of(".-");
  name = lead == std::string::npos ? "" : name.substr(lead);
  return name.empty() ? "NOSERIALDRIVE" : name;
}

std::string FileIn(const char* strDir, const char* strName) { return std::string(strDir) + "/" + strName; }

// The column order must match the fprintf in LogDbgDataCmdInfo. A null folder means the current
// one here, whereas LogDbgDataCmdInfo writes nothing for null.
void LogDbgDataCmdHdr(const char* strCntrlDir) {
  std::string path = FileIn(strCntrlDir ? strCntrlDir : ".", kStatusFileName);
  FILE* fp = OpenOutputFile(path.c_str(), false);
  if (!fp) return;
  fputs("serial_number, cmd_info, op_code, log_id, cmd_code, cmd_class, binary_file, parsed_outfile, "
        "status_msg, qpx_status\n",
        fp);
  fclose(fp);
}

namespace {

// The decoder's file names for a key by the drive's model; empty for other
// models or a key without a row.
const char* ParsedFileNames(PDRIVE_INFO pDrive, const char* strSearch) {
  // Picks the column of pParsedFileInfo. The second test is a range over the enum's values, so a
  // model inserted between P4L75PRO and P9H60MAX takes column 1 without any change here.
  int nColumn = -1;
  if (pDrive->eModel == P4L60PRO || pDrive->eModel == P4L60MAX) nColumn = 0;
  if (pDrive->eModel >= P4L75PRO && pDrive->eModel <= P9H60MAX) nColumn = 1;
  if (nColumn < 0) return "";
  for (const auto& row : stDbgParsedFileInfo)
    if (strcmp(row.cmdInfo, strSearch) == 0) return row.pParsedFileInfo[nColumn];
  return "";
}

}  // namespace

bool gbIsDebugNewVer = false;

void LogDbgDataCmdInfo(PDRIVE_INFO pDrive, const char* strCntrlDir, const char* strSearch, const char* statusMsg,
                       int status) {
  if (!pDrive || !strCntrlDir || !strSearch || !statusMsg) return;
  // The scan does not stop at a match, so with a repeated key the last row would count;
  // ParsedFileNames takes the first.
  const DEBUG_DATA_CMD_FILE_INFO* pRow = nullptr;
  for (const auto& row : stDbgCmdFileInfo)
    if (strcmp(row.cmdInfo, strSearch) == 0) pRow = &row;
  if (!pRow) return;
  std::string path = FileIn(strCntrlDir, kStatusFileName);
  FILE* fp = OpenOutputFile(path.c_str(), true);
  if (!fp) return;
  // The serial passes through SafeSerialName and so cannot bring in a comma or a line end.
  // statusMsg is written as given and unquoted: a comma in it would shift the status column.
  fprintf(fp, "%s,%s,0x%.2X,0x%.2X,0x%.4X,0x%.4X,%s,%s,%s,%d\n", SafeSerialName(pDrive->strSerialNumber).c_str(),
          pRow->cmdInfo, pRow->ucOpcode, pRow->LogId, pRow->cmdCode, pRow->cmdClass, pRow->ucBinFile,
          ParsedFileNames(pDrive, strSearch), statusMsg, status);
  fclose(fp);
}

QPX_STATUS CheckEmptyDebugLogs(const char* strDataDirPath, const unsigned char* strDataBuffer,
                               unsigned int nBufferSize, const char* strLogFileName) {
  // Size 0 must be refused before the scan: the loop would find no data byte and the buffer would
  // be listed as an empty log.
  if (!strDataDirPath || !strDataBuffer || !strLogFileName || nBufferSize == 0)
    return QPX_STATUS_INVALID_PARAMETER;
  // The first byte other than 00h and FFh settles it. A mix such as 00 FF 00 still counts as
  // empty.
  for (unsigned int i = 0; i < nBufferSize; ++i)
    if (strDataBuffer[i] != 0x00 && strDataBuffer[i] != 0xFF) return QPX_STATUS_SUCCESS;
  std::string list = FileIn(strDataDirPath, "empty_logs_list.txt");
  FILE* fp = OpenOutputFile(list.c_str(), true);
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create file %s", list.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  fprintf(fp, "Log file %s is empty may contain all 0x00 or 0xFF's\n", strLogFileName);
  fclose(fp);
  // An empty buffer shares its status with bad arguments; through this status AppendDump leaves
  // the log file unwritten.
  return QPX_STATUS_INVALID_PARAMETER;
}

QPX_STATUS DumpVUCommandData(PDRIVE_INFO pDrive, const unsigned char* pBuffer, int nBufferSize,
                             const char* strLogFileName) {
  return AppendDump(pDrive, pBuffer, nBufferSize, strLogFileName, true);
}

// Without the empty check, a buffer of zeros is written like any other and gets no entry in
// empty_logs_list.txt.
QPX_STATUS DumpGetDeviceCENumber(PDRIVE_INFO pDrive, const unsigned char* pBuffer, int nBufferSize,
                                 const char* strLogFileName) {
  return AppendDump(pDrive, pBuffer, nBufferSize, strLogFileName, false);
}

QPX_STATUS GetOSConfigData(PDRIVE_INFO pDrive, const char* strOutputDir) {
  if (!strOutputDir || !pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const std::string path = FileIn(strOutputDir, "os_config.txt");
  struct Section {
    const char* strTitle;
    std::vector<std::string> argv;
  };
  // Each argv needs at least two entries, because the loop below reads argv[1] to recognise the
  // module section by "software".
  const Section sections[] = {
      {"SYSTEM INFORMATION", {"uname", "-a"}},
      {"VMWARE KERNEL MODULE INFORMATION", {"esxcli", "software", "vib", "list"}},
      {"ESX SYSTEM MEMORY INFORMATION", {"esxcli", "hardware", "memory", "get"}},
      {"CPU INFORMATION", {"esxcli", "hardware", "cpu", "list"}},
  };
  for (const Section& s : sections) {
    std::string text = std::string("\n\n\n\n") + s.strTitle + "\n-----------------------------------------------\n";
    const bool bModules = s.argv[1] == "software";
    // For drives other than NVMe the driver facts already stand in the drive's record, so no
    // program is run for this section.
    if (bModules && pDrive->eDriveType != NVME) {
      const DRIVER_INFO& d = pDrive->sDriver;
      text += std::string(d.strDriverName) + " " + d.strDriverVersion + " " + d.strHostName + " " +
              d.strOperatingSystem + "\n";
    } else {
      HOST_PROGRAM_OUTPUT out = RunHostProgram(s.argv);
      // A program that failed printed no host facts: its text is not kept.
      if (!out.bRan || out.nExitStatus != 0) {
        LogMessage("Util", LOGLEVEL_ERROR, "Unable to get %s", s.strTitle);
        return QPX_STATUS_INSUFFICIENT_RESOURCES;
      }
      // The full package list is cut down to lines containing "nvme" in lower case; if none match,
      // the title stands alone.
      if (bModules) {
        for (const std::string& line : OutputLines(out.strOutput))
          if (line.find("nvme") != std::string::npos) text += line + "\n";
      } else {
        text += out.strOutput;
      }
    }
    // A section is appended only after its text is complete, so a failed program leaves no bare
    // title: if the second section fails, the file gains just SYSTEM INFORMATION. Repeated calls
    // for one folder add to the same file.
    if (!AppendText(path, text)) {
      LogMessage("Util", LOGLEVEL_ERROR, "Unable to open a file at %s", path.c_str());
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetPCIDeviceList(const char* strOutputDir) {
  HOST_PROGRAM_OUTPUT out = RunHostProgram({"lspci", "-vvv"});
  // What a failed lspci printed is no device list: no file is written.
  const bool bListed = out.bRan && out.nExitStatus == 0;
  FILE* fp = bListed ? OpenOutputFile(FileIn(strOutputDir, "pci_device_list.txt").c_str(), false) : nullptr;
  if (!fp) {
    LogMessage("Util", LOGLEVEL_ERROR, "Unable to get lspci information");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  fputs(out.strOutput.c_str(), fp);
  fclose(fp);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS CopyLogFile(const char* strSource, const char* strDest) {
  // The copy is opened as every output file is: a link there is not followed.
  const int nIn = OpenRegularForRead(strSource);
  // The destination is opened only once the source is open, so an unreadable source does not empty
  // an existing copy.
  const int nOut = nIn < 0 ? -1 : OpenOutputFd(strDest, false);
  bool bCopied = nOut >= 0;
  char chunk[16384];
  while (bCopied) {
    const ssize_t nRead = read(nIn, chunk, sizeof(chunk));
    if (nRead < 0 && errno == EINTR) continue;
    // A read of 0 bytes is the end of the source and the only way out of the loop that keeps
    // bCopied true.
    if (nRead <= 0) {
      bCopied = nRead == 0;
      break;
    }
    // write may take less than it was given: if 10000 of 16384 bytes go out, the next turn sends
    // the remaining 6384 from chunk + 10000. A result of 0 counts as failure, so the loop cannot
    // spin without progress.
    for (ssize_t nDone = 0; bCopied && nDone < nRead;) {
      const ssize_t n = write(nOut, chunk + nDone, static_cast<size_t>(nRead - nDone));
      if (n < 0 && errno == EINTR) continue;
      bCopied = n > 0;
      nDone += n > 0 ? n : 0;
    }
  }
  if (nIn >= 0) close(nIn);
  // Some write errors are reported only at close, so a failing close of the output also fails the
  // copy.
  if (nOut >= 0 && close(nOut) != 0) bCopied = false;
  if (!bCopied) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Unable to copy the log file %s to %s.", strSource, strDest);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS MoveZipFile(const char* strSource, const char* strDest) {
  std::error_code ec;
  // The error_code form reports failure without throwing. A rename cannot cross file systems, and
  // no copy is tried in its place.
  std::filesystem::rename(strSource, strDest, ec);
  if (ec) {
    LogMessage(__func__, LOGLEVEL_WARNING, "Unable to Move the zip file %s to %s.", strSource, strDest);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  return QPX_STATUS_SUCCESS;
}

void GetDebugDataPackageVer(const char* strDataDirPath) {
  if (!strDataDirPath) return;
  // Set before the file is opened, so a folder whose timestamp_info.txt cannot be read leaves the
  // flag true. A null folder leaves it as it was.
  gbIsDebugNewVer = true;
  std::string path = FileIn(strDataDirPath, "timestamp_info.txt");
  FILE* fp = fopen(path.c_str(), "r");
  if (!fp) return;
  bool bNewLine = false;
  char line[1024];
  while (fgets(line, sizeof(line), fp)) {
    if (!strstr(line, "Package Version")) continue;
    const char* colon = strchr(line, ':');
    float fVersion = 0;
    // For "Package Version : 1.1" the scan starts at the colon and reads 1.1, which is below 1.2,
    // so the flag is cleared and reading stops. 1.2 itself is not below the limit.
    if (colon && sscanf(colon, ": %f", &fVersion) == 1 && fVersion < 1.2f) {
      fclose(fp);
      gbIsDebugNewVer = false;
      return;
    }
    bNewLine = true;
  }
  fclose(fp);
  // A file that was read but has no "Package Version" line counts as older than 1.2.
  gbIsDebugNewVer = bNewLine;
}
