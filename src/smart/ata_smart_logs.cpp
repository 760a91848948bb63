/*
 * Reads the ATA SMART logs of gpQuveraDrive and shows each as text closed by a status block, or as
 * one member of a JSON document. A printer pairs a LOG_TEXTS record with a text and a JSON
 * formatter and hands them to ShowLog, which gets the bytes from ReadLog; the extended error log
 * has two extra paths of its own. The text entry picks one printer by log number and leaves the
 * rest to GetAndDisplaySMARTLog. The JSON entry opens its file first, runs the printers in turn on
 * one document, and writes that document once at the end, even when some logs failed.
 */
#include "smart/ata_smart_logs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "cli/format_text.h"
#include "cli/json_printers.h"
#include "cli/run_globals.h"
#include "drive/qpx_api.h"
#include "record/drive_info.h"
#include "smart/ata_log_formats.h"
#include "smart/raw_log_readers.h"
#include "smart/smart_json_layout.h"
#include "smart/smart_json_state.h"
#include "transport/device_handle.h"
#include "transport/read_memo.h"

namespace {

// What differs between logs on the shared path: the address asked of the drive, the two status
// messages, and the key of the JSON member. The summary and comprehensive logs use the same
// formatters, so this record alone tells them apart.
struct LOG_TEXTS {
  int nAddress;
  const char* strFailure;
  const char* strSuccess;
  const char* strMember;
};

const LOG_TEXTS kDirectory = {0x00, "Getting the Log Directory failed", "Log Directory is retrieved successfully",
                              "smartLogDirectory"};
const LOG_TEXTS kSummary = {0x01, "Getting the Summary Error Log failed",
                            "Summary Error Log is retrieved successfully", "smartSummaryErrorLog"};
const LOG_TEXTS kComprehensive = {0x02, "Getting the Comprehensive SMART Error Log failed",
                                  "Comprehensive SMART Error Log is retrieved successfully", "smartCompErrorLog"};
const LOG_TEXTS kExtended = {0x03, "Getting the Extended Comprehensive SMART Error Log failed",
                             "Extended Comprehensive SMART Error Log is retrieved successfully", "smartExtErrorLog"};
const LOG_TEXTS kSelfTest = {0x06, "Getting the SMART Self-Test Log failed",
                             "SMART Self-Test Log is retrieved successfully", "smartSelfTestLog"};
const LOG_TEXTS kExtSelfTest = {0x07, "Getting the Extended SMART Self-Test Log failed",
                                "Extended SMART Self-Test Log is retrieved successfully", "smartExtSelfTestLog"};

// The largest log the JSON dump takes (1,024 pages): its document is held
// whole before it is written, and its entries take some 200 times the log's
// bytes. A larger log is refused rather than let a drive's page count make
// the run hold gigabytes.
constexpr int kJsonLogMaxPages = 1024;

// Gives null instead of reading through gpQuveraDrive when no drive is set.
const char* DeviceName() { return gpQuveraDrive ? gpQuveraDrive->strDriveId : nullptr; }

// QPX_STATUS_SUCCESS alone selects the success text. The codes ReadLog sets itself, such as
// QPX_STATUS_PAGE_NOT_FOUND, get the failure text like any status from the drive.
void StatusBlock(QPX_STATUS eStatus, const LOG_TEXTS& texts) {
  PrintErrorMessageCommon(eStatus, DeviceName(), eStatus == QPX_STATUS_SUCCESS ? texts.strSuccess : texts.strFailure,
                          gbIsSuppressSet, gfp);
}

// Reads the whole log: the size first, then the pages. bNotSupportedOnEmpty:
// a second size answer is the drive's refusal (18, with its line in text).
// The size and the pages read the same identity data and log directory:
// each goes to the drive once.
QPX_STATUS ReadLog(const LOG_TEXTS& texts, bool bText, bool bNotSupportedOnEmpty, std::vector<unsigned char>& log) {
  // Must be constructed before the size query and outlive the page read, or the two calls would
  // not share what they read.
  const READ_MEMO_SCOPE reads;
  int nSize = 0;
  // A null buffer makes this a size query, so the good answer is QPX_STATUS_INSUFFICIENT_MEMORY
  // with nSize set in bytes.
  QPX_STATUS eStatus = QPXGetSATASMARTLog(gpQuveraDrive, texts.nAddress, &nSize, nullptr);
  // Success here would mean that no size was given. It becomes QPX_STATUS_PAGE_NOT_FOUND, because
  // returning it as it is would make ShowLog format a log that was never read.
  if (eStatus != QPX_STATUS_INSUFFICIENT_MEMORY) return eStatus == QPX_STATUS_SUCCESS ? QPX_STATUS_PAGE_NOT_FOUND : eStatus;
  // Also keeps a negative size from turning into a huge size_t in the assign below.
  if (nSize <= 0) return QPX_STATUS_PAGE_NOT_FOUND;
  // The limit is 1024 * 512 = 524,288 bytes and is inclusive: 1,024 pages pass, 1,025 pages
  // (524,800 bytes) are refused. Text mode has no such limit.
  if (!bText && nSize > kJsonLogMaxPages * 512) {
    // Unlike the not-supported line further down, this one is shown although the run is in JSON
    // mode, since the status alone would not tell the user which log was too large.
    const std::string strRefusal =
        FormatText("Log %02Xh holds %d pages; the JSON dump takes logs of at most %d pages\n", texts.nAddress,
                   nSize / 512, kJsonLogMaxPages);
    LogMessage("Util", LOGLEVEL_ERROR, "%s", strRefusal.c_str());
    DisplayResultCommon(strRefusal.c_str(), gbIsSuppressSet, gfp);
    return QPX_STATUS_INSUFFICIENT_BUFFER;
  }
  // The buffer keeps the size of the first answer even if the second call changes nSize, and bytes
  // the read does not fill stay 0.
  log.assign(static_cast<size_t>(nSize), 0);
  eStatus = QPXGetSATASMARTLog(gpQuveraDrive, texts.nAddress, &nSize, log.data());
  // With the buffer supplied, a second request for memory cannot be a size query any more. Callers
  // that pass false for bNotSupportedOnEmpty get the status back unchanged.
  if (eStatus == QPX_STATUS_INSUFFICIENT_MEMORY && bNotSupportedOnEmpty) {
    if (bText) DisplayResultCommon("This command is not supported for the drive\n", gbIsSuppressSet, gfp);
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  return eStatus;
}

// Reads the log and shows it: text through fnText with the status block,
// JSON as the member fnJson builds.
template <typename TextFn, typename JsonFn>
QPX_STATUS ShowLog(const LOG_TEXTS& texts, bool bJson, cJSON* pDocument, bool bNotSupportedOnEmpty, TextFn fnText,
                   JsonFn fnJson) {
  std::vector<unsigned char> log;
  // ReadLog takes the text flag, the inverse of bJson: it decides on the page limit and on the
  // not-supported line.
  const QPX_STATUS eStatus = ReadLog(texts, !bJson, bNotSupportedOnEmpty, log);
  if (eStatus != QPX_STATUS_SUCCESS) {
    // In JSON mode the status is only returned; DisplayJSONSMARTErrorLog counts it and prints one
    // message for the whole dump.
    if (!bJson) StatusBlock(eStatus, texts);
    return eStatus;
  }
  // The formatters read a whole first page without being told its length in some cases, so a
  // shorter answer is padded: 100 bytes gain 412 zeros.
  if (log.size() < 512) log.resize(512, 0);
  if (bJson) {
    cJSON* pMember = fnJson(log);
    // The document takes ownership of the member. Without a document nobody would own it, so it is
    // deleted here.
    if (pDocument) cJSON_AddItemToObject(pDocument, texts.strMember, pMember);
    else cJSON_Delete(pMember);
    return QPX_STATUS_SUCCESS;
  }
  DisplayResultCommon(fnText(log).c_str(), gbIsSuppressSet, gfp);
  StatusBlock(QPX_STATUS_SUCCESS, texts);
  return QPX_STATUS_SUCCESS;
}

// Passes true for bNotSupportedOnEmpty, so a repeated size answer is reported as an unsupported
// command. The casts rely on ShowLog having padded the buffer to at least one page.
QPX_STATUS ShowCommonErrorLog(const LOG_TEXTS& texts, bool bJson, cJSON* pDocument) {
  return ShowLog(
      texts, bJson, pDocument, true,
      [](const std::vector<unsigned char>& log) {
        return FormatSMARTCommonErrorLog(reinterpret_cast<const SMARTERRORLOG*>(log.data()));
      },
      [](const std::vector<unsigned char>& log) {
        return JsonSMARTCommonErrorLog(reinterpret_cast<const SMARTERRORLOG*>(log.data()));
      });
}

// Models whose extended comprehensive error log cannot be read through a
// direct SATA (t10) connection.
bool IsExtendedErrorLogRefusedOnT10(const DRIVE_INFO* pDrive) {
  // Both the drive type and the path must match before the model counts, so a listed model reached
  // through another path still gets its entries.
  if (pDrive->eDriveType != SATA || !strstr(pDrive->strDriveId, "/vmfs/devices/disks/t10.ATA")) return false;
  return IsModelInRanges(pDrive->eModel, {JV470, S3R60, S3R80, S6K20ECO, S6K20PRO, S6K20MAX, S6N30ECO, S6N30PRO,
                                       S6N30MAX, S6N31, S6N32, RK710, S3W50, JV880, S6T50MAX, S6T50PRO, S6T50BOOT,
                                       S6V80MAX, S6V80PRO, S6V80BOOT});
}

// Models that keep only the directory and the self-test logs in the dump.
bool HasNoErrorLogsInDump(const DRIVE_INFO* pDrive) {
  // Consulted by the JSON dump only; in text mode the error logs of these models can still be
  // asked for.
  return pDrive->eDriveType == SATA && IsModelInRanges(pDrive->eModel, {RK590, RK591, RK592, RK593, RK594, DASK1});
}

// The member written for a controller that is not in AHCI mode.
cJSON* NonAhciExtendedMember() {
  // A fixed member with the nesting of a log that has one entry with one empty command object,
  // while index and error count stay "0". Nothing is read from the drive for it.
  cJSON* pMember = cJSON_CreateObject();
  cJSON_AddStringToObject(pMember, "logVersion", "1");
  cJSON_AddStringToObject(pMember, "logIndex", "0");
  cJSON_AddStringToObject(pMember, "errorCount", "0");
  cJSON* pStructures = cJSON_AddArrayToObject(pMember, "logDataStructures");
  cJSON* pEntry = cJSON_CreateObject();
  // Each new node is attached to its parent, so deleting the returned member frees the whole tree.
  cJSON_AddItemToArray(cJSON_AddArrayToObject(pEntry, "commandDataStructures"), cJSON_CreateObject());
  cJSON_AddItemToArray(pStructures, pEntry);
  return pMember;
}

}  // namespace

// Passes false for bNotSupportedOnEmpty, as the self-test printers do: a second size answer is
// then returned as it came, not as an unsupported command.
QPX_STATUS DisplaySMARTErrorLogDirectory(bool bIsJSONErrorLog, cJSON* pDocument) {
  return ShowLog(
      kDirectory, bIsJSONErrorLog, pDocument, false,
      [](const std::vector<unsigned char>& log) { return FormatSMARTLogDirectory(log.data()); },
      [](const std::vector<unsigned char>& log) { return JsonSMARTLogDirectory(log.data()); });
}

QPX_STATUS DisplaySMARTSummaryErrorLog(bool bIsJSONErrorLog, cJSON* pDocument) {
  return ShowCommonErrorLog(kSummary, bIsJSONErrorLog, pDocument);
}

QPX_STATUS DisplaySMARTComprehensiveErrorLog(bool bIsJSONErrorLog, cJSON* pDocument) {
  return ShowCommonErrorLog(kComprehensive, bIsJSONErrorLog, pDocument);
}

// Three ways through: JSON without AHCI gets the fixed member with no log read, text on a refused
// t10 connection gets the header only, and everything else goes through ShowLog. The text
// formatter there can pass false for header only because text with bHeaderOnly set has already
// returned.
QPX_STATUS DisplaySMARTExtendedErrorLog(bool bIsJSONErrorLog, cJSON* pDocument) {
  if (bIsJSONErrorLog) {
    bool bAhci = true;
    // bAhci starts true, so a check that fails without setting it is logged and the log is still
    // read.
    const int nMode = CheckForAhciMode(gpQuveraDrive, bAhci);
    if (nMode != QPX_STATUS_SUCCESS)
      LogMessage("Util", LOGLEVEL_ERROR, "CheckForAHCIMode failed with status=%d for drive=%s\n", nMode, DeviceName());
    if (!bAhci) {
      if (pDocument) cJSON_AddItemToObject(pDocument, kExtended.strMember, NonAhciExtendedMember());
      // The status of the mode check is returned, so after a successful check the fixed member
      // does not count as a failure in the dump.
      return static_cast<QPX_STATUS>(nMode);
    }
  }
  const bool bHeaderOnly = IsExtendedErrorLogRefusedOnT10(gpQuveraDrive);
  if (bHeaderOnly && !bIsJSONErrorLog) {
    std::vector<unsigned char> log;
    // Calls ReadLog directly because the closing message depends on the log's content, which
    // ShowLog does not look at.
    const QPX_STATUS eStatus = ReadLog(kExtended, true, true, log);
    if (eStatus != QPX_STATUS_SUCCESS) {
      StatusBlock(eStatus, kExtended);
      return eStatus;
    }
    DisplayResultCommon(FormatSMARTExtendedErrorLog(log.data(), log.size(), true).c_str(), gbIsSuppressSet, gfp);
    // Bytes 2 and 3 hold the log index. At 0 there are no entries to leave out and the usual
    // success text fits; any other index means entries exist that are not shown, and the message
    // says why. The status is success in both cases.
    const bool bEmpty = log.size() >= 4 && log[2] == 0 && log[3] == 0;
    PrintErrorMessageCommon(QPX_STATUS_SUCCESS, DeviceName(),
                            bEmpty ? kExtended.strSuccess
                                   : "Extended Comprehensive SMART Error Log feature is not supported when connected "
                                     "via direct SATA(t10)",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_SUCCESS;
  }
  return ShowLog(
      kExtended, bIsJSONErrorLog, pDocument, true,
      [](const std::vector<unsigned char>& log) { return FormatSMARTExtendedErrorLog(log.data(), log.size(), false); },
      [bHeaderOnly](const std::vector<unsigned char>& log) {
        return JsonSMARTExtendedErrorLog(log.data(), log.size(), bHeaderOnly);
      });
}

// Shares its formatters with the extended self-test printer; the last argument, false here and
// true there, selects the log layout.
QPX_STATUS DisplaySMARTSelfTestLog(bool bIsJSONErrorLog, cJSON* pDocument) {
  return ShowLog(
      kSelfTest, bIsJSONErrorLog, pDocument, false,
      [](const std::vector<unsigned char>& log) { return FormatSMARTSelfTestLog(log.data(), log.size(), false); },
      [](const std::vector<unsigned char>& log) { return JsonSMARTSelfTestLog(log.data(), log.size(), false); });
}

QPX_STATUS DisplaySMARTExtSelfTestLog(bool bIsJSONErrorLog, cJSON* pDocument) {
  return ShowLog(
      kExtSelfTest, bIsJSONErrorLog, pDocument, false,
      [](const std::vector<unsigned char>& log) { return FormatSMARTSelfTestLog(log.data(), log.size(), true); },
      [](const std::vector<unsigned char>& log) { return JsonSMARTSelfTestLog(log.data(), log.size(), true); });
}

// Binary output, and numbers without a printer here such as 4 or 5, fall through to
// GetAndDisplaySMARTLog.
QPX_STATUS DisplaySMARTErrorLog(PCOMMONVARIABLES pCommonVariables) {
  if (!pCommonVariables->bIsBinaryLogSet) {
    switch (pCommonVariables->nLogType) {
      case 0: return DisplaySMARTErrorLogDirectory(false);
      case 1: return DisplaySMARTSummaryErrorLog(false);
      case 2: return DisplaySMARTComprehensiveErrorLog(false);
      case 3: return DisplaySMARTExtendedErrorLog(false);
      case 6: return DisplaySMARTSelfTestLog(false);
      case 7: return DisplaySMARTExtSelfTestLog(false);
      default: break;
    }
  }
  return GetAndDisplaySMARTLog(pCommonVariables);
}

QPX_STATUS DisplayJSONSMARTErrorLog(PCOMMONVARIABLES pCommonVariables) {
  FILE* pFile = nullptr;
  // Holds the last failure, not the first: if logs 01h and 07h fail with different codes, the code
  // of 07h is returned and nFailures is 2.
  QPX_STATUS eKept = QPX_STATUS_SUCCESS;
  int nFailures = 0;
  if (pCommonVariables->bIsJsonFileSet) {
    IsJsonFileSet = true;
    // Opened before any log is read, so an unusable path ends the run without drive commands.
    pFile = OpenOutputFile(pCommonVariables->strJsonFileName, false);
    if (!pFile) {
      // errno is taken right after the open, before the logging and display calls can overwrite
      // it.
      const std::string strFailure = OutputFileFailure(pCommonVariables->strJsonFileName, errno);
      LogMessage("Util", LOGLEVEL_ERROR, "%s", strFailure.c_str());
      DisplayResultCommon(strFailure.c_str(), gbIsSuppressSet, gfp);
      PrintErrorMessageCommon(QPX_STATUS_INSUFFICIENT_RESOURCES, DeviceName(),
                              "Dumping of SMART logs in JSON format failed", gbIsSuppressSet, gfp);
      return QPX_STATUS_INSUFFICIENT_RESOURCES;
    }
    // Jsonfp only borrows the handle; pFile stays the one that is closed.
    Jsonfp = pFile;
  }
  if (pCommonVariables->bIsJSONConsoleSet) IsJsonConsoleSet = true;
  // The logs are read on the same identity data and log directories: each
  // goes to the drive once.
  const READ_MEMO_SCOPE reads;
  cJSON* pDocument = cJSON_CreateObject();
  // A failed printer does not stop the others. The document is passed explicitly because default
  // arguments do not apply through a function pointer.
  const auto read = [&](QPX_STATUS (*fnPrinter)(bool, cJSON*)) {
    const QPX_STATUS eStatus = fnPrinter(true, pDocument);
    if (eStatus != QPX_STATUS_SUCCESS) {
      eKept = eStatus;
      nFailures++;
    }
  };
  read(DisplaySMARTErrorLogDirectory);
  if (!HasNoErrorLogsInDump(gpQuveraDrive)) {
    read(DisplaySMARTSummaryErrorLog);
    read(DisplaySMARTComprehensiveErrorLog);
    read(DisplaySMARTExtendedErrorLog);
  }
  read(DisplaySMARTSelfTestLog);
  read(DisplaySMARTExtSelfTestLog);
  // The text is a copy of its own, so the tree can be freed before the output starts.
  const std::string text = PrintSmartLogJson(pDocument) + "\n";
  cJSON_Delete(pDocument);
  // Runs after failures too: the logs that could be read are written and the failed ones are
  // simply absent. pFile is null when no file was asked for.
  PrintJSONString(text.c_str(), pFile, pCommonVariables->bIsJSONConsoleSet);
  if (pFile) fclose(pFile);
  // Cleared so that no later writer uses the closed handle.
  Jsonfp = nullptr;
  // A failure is reported wherever the JSON went; the success line is left out for console output,
  // where it would follow the document.
  if (nFailures > 0) {
    PrintErrorMessageCommon(eKept, DeviceName(), "Dumping of SMART logs in JSON format failed", gbIsSuppressSet, gfp);
  } else if (!pCommonVariables->bIsJSONConsoleSet) {
    PrintErrorMessageCommon(QPX_STATUS_SUCCESS, DeviceName(), "Successfully dumped the SMART logs in JSON format ",
                            gbIsSuppressSet, gfp);
  }
  return eKept;
}
