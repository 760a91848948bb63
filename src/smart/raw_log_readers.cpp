/*
 * Fetches one log of the run's global drive by address and shows it or saves it raw. Both readers
 * take the same path: ask for the page count, size a zeroed buffer to it, read the whole log in
 * one call, then hand the bytes to SaveLog or to a text form. The SMART reader wraps this in
 * switching SMART on and off, while the GPL reader chooses its text form by address. Both depend
 * on gpQuveraDrive being set before the call.
 */
#include "smart/raw_log_readers.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/run_globals.h"
#include "cmdset/ata_commands.h"
#include "cmdset/ata_logs.h"
#include "drive/smart_log_page_count.h"
#include "record/drive_info.h"
#include "smart/ata_smart_logs.h"
#include "smart/telemetry_parser.h"

namespace {

// Bytes in one ATA log page, which is 256 of the 16-bit words that the buffers below are made of.
constexpr int kPage = 512;

// Points into the global drive record, so it stays valid only as long as that record does.
const char* DeviceName() { return gpQuveraDrive->strDriveId; }

// Sends text through the run's suppress flag and output file, so the readers need not pass these
// along.
void Show(const std::string& text) { DisplayResultCommon(text.c_str(), gbIsSuppressSet, gfp); }

// The page count, asked a second time when the first answer is 0.
template <typename CountFn>
QPX_STATUS PageCount(CountFn fnCount, unsigned short* pusCount) {
  // An error ends the attempts at once; only a successful answer of 0 is asked again. A second 0
  // becomes QPX_STATUS_PAGE_NOT_FOUND, so after success callers can rely on at least one page.
  for (int nTry = 0; nTry < 2; nTry++) {
    *pusCount = 0;
    // Held as int because the count functions passed in do not share one return type.
    const int nStatus = fnCount(pusCount);
    if (nStatus != QPX_STATUS_SUCCESS) return static_cast<QPX_STATUS>(nStatus);
    if (*pusCount != 0) return QPX_STATUS_SUCCESS;
  }
  return QPX_STATUS_PAGE_NOT_FOUND;
}

// Writes the log into the -b file (created or replaced).
QPX_STATUS SaveLog(const char* strFileName, const unsigned char* pLog, size_t nSize, const char* strSaved) {
  // Long file names are cut to this size by snprintf, which affects the message but not the file.
  char line[512];
  FILE* pFile = OpenOutputFile(strFileName, false);
  if (!pFile) {
    // errno has to be taken right after the failed open, before another library call can change
    // it.
    Show(OutputFileFailure(strFileName, errno));
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const bool bWritten = fwrite(pLog, 1, nSize, pFile) == nSize;
  // The close is tested too and runs even after a short write. Output is buffered, so a full disk
  // may show up only when fclose flushes the rest.
  const bool bClosed = fclose(pFile) == 0;
  if (!bWritten || !bClosed) {
    snprintf(line, sizeof(line), "Unable to write into file %s", strFileName);
    Show(line);
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // strSaved is used as the format itself and must hold exactly one %s, for the file name.
  snprintf(line, sizeof(line), strSaved, strFileName);
  Show(line);
  return QPX_STATUS_SUCCESS;
}

// 16 bytes a line, each as "%02X" followed by sSeparator's blank rule.
std::string HexRows(const unsigned char* pLog, size_t nSize, bool bTrailingBlank) {
  // A line break comes only after a 16th byte. The callers pass multiples of 512 bytes, so their
  // last line is always complete.
  std::string out;
  char cell[4];
  for (size_t i = 0; i < nSize; i++) {
    const bool bLineEnd = i % 16 == 15;
    // Byte 15 of value ABh ends its line as "AB" or, with bTrailingBlank, as "AB " before the
    // break. The cell has room for two digits, a blank and the terminator.
    snprintf(cell, sizeof(cell), (bLineEnd && !bTrailingBlank) ? "%02X" : "%02X ", pLog[i]);
    out += cell;
    if (bLineEnd) out += "\n";
  }
  return out;
}

// Reads the log directory as little-endian words: word 0 is the version and word n the page count
// of log address n. It touches bytes 0 to 511, so pLog must hold at least one full page.
std::string GplDirectory(const unsigned char* pLog) {
  std::string out;
  char line[128];
  snprintf(line, sizeof(line), "%-11s : %hu\n\n%-11s %-11s \n", "Version",
           static_cast<unsigned short>(pLog[0] | (pLog[1] << 8)), "PAGE NUMBER", "PAGE COUNT");
  out += line;
  for (int a = 1; a <= 255; a++) {
    // For address 4 the count sits in bytes 8 and 9: 08h and 01h give 0108h, printed as 264.
    snprintf(line, sizeof(line), "%-11d %-11u\n", a, static_cast<unsigned>(pLog[2 * a] | (pLog[2 * a + 1] << 8)));
    out += line;
  }
  return out;
}

// Steps of the SMART reader between enabling and disabling SMART.
QPX_STATUS ReadAndShowSmartLog(PCOMMONVARIABLES pVars) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const int nAddress = pVars->nLogType;
  unsigned short usCount = 0;
  QPX_STATUS eStatus = PageCount(
      [&](unsigned short* pus) {
        // Address 04h is counted through the GPL call because the read below uses READ LOG EXT for
        // it. Count and read must use the same route, or the buffer may not fit the data.
        return nAddress == 0x04 ? GetGPLLogPageCount(pDrive, nAddress, pus)
                                : static_cast<int>(GetSMARTLogPageCount(pDrive, nAddress, pus));
      },
      &usCount);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  // Made of 16-bit words since ReadLogPageEx fills words, and viewed as bytes elsewhere: 2 pages
  // give 512 words, or 1024 bytes. The zero fill leaves no stray memory in the output.
  std::vector<unsigned short> log(static_cast<size_t>(usCount) * kPage / 2, 0);
  unsigned char* pBytes = reinterpret_cast<unsigned char*>(log.data());
  const size_t nSize = static_cast<size_t>(usCount) * kPage;
  const int nRead = nAddress == 0x04 ? ReadLogPageEx(pDrive, 4, usCount, log.data(), 0)
                                     : GetSMARTLogPage(pDrive, static_cast<unsigned char>(nAddress),
                                                       static_cast<unsigned char>(usCount), pBytes);
  if (nRead != QPX_STATUS_SUCCESS) {
    LogMessage("GetAndDisplaySMARTLog", LOGLEVEL_ERROR, "Failed to read %d bytes of log page %d from drive %s\n",
               static_cast<int>(nSize), nAddress, DeviceName());
    return static_cast<QPX_STATUS>(nRead);
  }
  if (pVars->bIsBinaryLogSet)
    return SaveLog(pVars->strFWBinLogFileName, pBytes, nSize, "The SMART log is saved in the specified file %s\n");
  Show(HexRows(pBytes, nSize, false));
  return QPX_STATUS_SUCCESS;
}

}  // namespace

QPX_STATUS GetAndDisplaySMARTLog(PCOMMONVARIABLES pCommonVariables) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  QPX_STATUS eStatus = QPX_STATUS_SUCCESS;
  // Remembers whether SMART was switched on by this call, so that a drive which already had it on
  // is not switched off at the end.
  bool bEnabledHere = false;
  if (!pDrive->SataDriveInfo.bSMARTEnabled) {
    eStatus = static_cast<QPX_STATUS>(ManageSmartValue(pDrive, true));
    if (eStatus != QPX_STATUS_SUCCESS)
      LogMessage("GetAndDisplaySMARTLog", LOGLEVEL_ERROR, "Failed to enable SMART on drive %s\n", DeviceName());
    else
      bEnabledHere = true;
  }
  if (eStatus == QPX_STATUS_SUCCESS) eStatus = ReadAndShowSmartLog(pCommonVariables);
  // Runs after a failed read as well, since the drive should get its earlier setting back either
  // way.
  if (bEnabledHere) {
    const QPX_STATUS eOff = static_cast<QPX_STATUS>(ManageSmartValue(pDrive, false));
    if (eOff != QPX_STATUS_SUCCESS) {
      LogMessage("GetAndDisplaySMARTLog", LOGLEVEL_ERROR, "Failed to disable SMART on drive %s\n", DeviceName());
      // An earlier failure is the one reported.
      if (eStatus == QPX_STATUS_SUCCESS) return eOff;
    }
  }
  const bool bBinary = pCommonVariables->bIsBinaryLogSet;
  const char* strText = eStatus == QPX_STATUS_SUCCESS
                            ? (bBinary ? "SMART binary log is retrieved successfully" : "SMART Log is retrieved successfully")
                            : (bBinary ? "Failed to retrieve the SMART binary log" : "Getting the SMART Log failed");
  PrintErrorMessageCommon(eStatus, DeviceName(), strText, gbIsSuppressSet, gfp);
  return eStatus;
}

QPX_STATUS GetAndDisplayGPLLog(PCOMMONVARIABLES pCommonVariables) {
  PDRIVE_INFO pDrive = gpQuveraDrive;
  const int nAddress = pCommonVariables->nLogType;
  const bool bBinary = pCommonVariables->bIsBinaryLogSet;
  // Addresses 03h and 07h have a decoded text form elsewhere, which reports its own result. With
  // -b they stay here and are saved as raw pages.
  if (!bBinary && (nAddress == 0x03 || nAddress == 0x07)) return DisplaySMARTErrorLog(pCommonVariables);
  unsigned short usCount = 0;
  QPX_STATUS eStatus =
      PageCount([&](unsigned short* pus) { return GetGPLLogPageCount(pDrive, nAddress, pus); }, &usCount);
  // If the count failed, the status checks below keep the buffer from being read or shown, so an
  // empty one does no harm.
  const size_t nSize = static_cast<size_t>(usCount) * kPage;
  std::vector<unsigned short> log(nSize / 2, 0);
  unsigned char* pBytes = reinterpret_cast<unsigned char*>(log.data());
  if (eStatus == QPX_STATUS_SUCCESS) {
    eStatus = static_cast<QPX_STATUS>(
        ReadLogPageEx(pDrive, static_cast<unsigned char>(nAddress), usCount, log.data(), 0));
    if (eStatus != QPX_STATUS_SUCCESS)
      LogMessage("GetAndDisplayGPLLog", LOGLEVEL_ERROR, "Failed to read %d bytes of log page %d from drive %s\n",
                 static_cast<int>(nSize), nAddress, DeviceName());
  }
  if (eStatus == QPX_STATUS_SUCCESS) {
    if (bBinary) {
      eStatus = SaveLog(pCommonVariables->strFWBinLogFileName, pBytes, nSize,
                        "The GPL log is saved in the specified file %s\n");
    } else if (nAddress == 0x00) {
      // Only the first page is decoded, even if the drive reports more.
      Show(GplDirectory(pBytes));
    } else if (nAddress == 0x24 || nAddress == 0x25) {
      // The telemetry parser gets stdout itself, so this text does not pass through Show.
      ParseCurrentAndOldDataTelemetryData(pBytes, static_cast<long>(nSize), stdout, pDrive->eDriveType,
                                          pDrive->eModel);
    } else {
      // Keeps the blank after the 16th byte, unlike the dump of the SMART reader.
      Show(HexRows(pBytes, nSize, true));
    }
  }
  const char* strText = eStatus == QPX_STATUS_SUCCESS
                            ? (bBinary ? "GPL binary log is retrieved successfully" : "Generic Log is retrieved successfully")
                            : (bBinary ? "Failed to retrieve the GPL binary log" : "Getting the Generic Log failed");
  PrintErrorMessageCommon(eStatus, DeviceName(), strText, gbIsSuppressSet, gfp);
  return eStatus;
}
