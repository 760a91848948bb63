#include "app/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/buffer_utils.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "base/printer.h"
#include "base/status.h"
#include "cli/banner.h"
#include "cli/cli_command_base.h"
#include "app/dispatcher.h"
#include "cli/drive_table.h"
#include "cli/json_printers.h"
#include "cli/list_json.h"
#include "cli/main_option.h"
#include "cli/option_scanner.h"
#include "cli/run_globals.h"
#include "app/run_hooks.h"
#include "cli/run_options.h"
#include "cli/usage_report.h"
#include "cli/usage_texts.h"
#include "cli/version_command.h"
#include "drive/host_facts.h"
#include "manage/admin_passthru.h"
#include "transport/read_memo.h"
#include "transport/run_scope.h"

namespace {

typedef std::unique_ptr<COMMONVARIABLES, FreeDeleter> RECORD_PTR;

// Releases what the run holds on every way out: the drive table and the
// output file.
struct RunResources {
  ~RunResources() {
    if (gfp != nullptr) {
      fclose(gfp);
      gfp = nullptr;
    }
    FreeDriveTable();
  }
};

bool IsPassThroughWord(const char* strWord) {
  return strcmp(strWord, "admin-passthru") == 0 || strcmp(strWord, "nvmeoveruart") == 0;
}

void PrintBriefUsageAndBanner() {
  puts("USAGE:");
  DisplayBriefUsage();
  DisplayBanner();
}

// Main options whose leftover words get the usage-error report; the others
// get the words listed with the option's usage.
bool ReportsLeftoverAsInvalid(MAINOPTIONSFLAG eMainFlag) {
  switch (eMainFlag) {
    case SSD_LIST_FLAG: case SSD_SMART_FLAG: case SSD_FIRMWARE_FLAG: case SSD_HELP_FLAG:
    case SSD_VERSION_FLAG:
      return true;
    default:
      return false;
  }
}

// Scans the main option and hands the rest of the line to its validator.
// 0 when the command line was taken, else the exit status.
int DecodeShortOptions(int argc, char** argv, PCOMMONVARIABLES pRecord) {
  int c;
  while ((c = getopt(argc, argv, MAIN_OPTION_STRING)) != -1) {
    const int nStatus = ValidateAndGetMainFlagOption(c, argc, argv, pRecord);
    if (nStatus == 0) continue;
    if (!pRecord->bSkipPrompt) {
      // "-P" or "-T" alone: the missing argument is reported against its option.
      if (argc == 2 && (strcmp(argv[1], "-P") == 0 || strcmp(argv[1], "-T") == 0)) {
        pRecord->eMainFlag = argv[1][1] == 'P' ? SSD_DEBUG_FLAG : SSD_UNIF_IMG_FLAG;
        DisplayInvalidOptionUsage(pRecord, nullptr);
      }
      DisplayBanner();
    }
    gbIsSuppressSet = false;
    return nStatus;
  }
  if (optind < argc) {
    if (ReportsLeftoverAsInvalid(pRecord->eMainFlag)) {
      DisplayInvalidOptionUsage(pRecord, nullptr);
    } else {
      printf("non-option ARGV-elements: ");
      for (int i = optind; i < argc; ++i) printf("%s ", argv[i]);
      printf("\n\n");
      DisplaySpecificUsage(pRecord->eMainFlag);
    }
    DisplayBanner();
    return 1;
  }
  return 0;
}

// The command: the drive table when the command needs one, then the command
// itself. Answers its status.
int RunCommand(PCOMMONVARIABLES pRecord, CLICommandBase* pCommand, bool bIsUnitTest) {
  if (pRecord->eMainFlag == SSD_VERSION_FLAG) {
    return DisplayKVRCLIVersion(pRecord->bAPIVersion, pRecord->bOlvaDecoderVersion);
  }
  // The listing only reads: what its enumeration read serves its printers too.
  std::unique_ptr<READ_MEMO_SCOPE> pListReads;
  if (pRecord->eMainFlag == SSD_LIST_FLAG && pCommand == nullptr) pListReads.reset(new READ_MEMO_SCOPE());
  const bool bNeedsTable =
      pRecord->eMainFlag != SSD_NO_FLAG &&
      !(pRecord->eMainFlag == SSD_HELP_FLAG && !pRecord->bIsDriveNameSet);
  if (bNeedsTable) {
    if (pRecord->eMainFlag == SSD_LIST_FLAG && pRecord->bIsJSONConsoleSet) {
      PrintJSONConsoleValues("{\n");
      KeepJsonErrorsFromOutputFile();
    }
    const QPX_STATUS eStatus = BuildDriveTable(pRecord, bIsUnitTest);
    if (eStatus == QPX_STATUS_NO_DRIVES_PRESENT && pRecord->eMainFlag == SSD_LIST_FLAG) {
      WriteEmptyQPXListJSON(pRecord->strJsonFileName);  // -j: the document of no drives
    }
    if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  }
  MarkPanicDumpDrives();
  const QPX_STATUS eStatus = pCommand != nullptr ? pCommand->execute(gpQuveraDrive)
                                                 : DisplayMainOptionValues(pRecord);
  return SettleDrivesLeftOut(eStatus, pRecord->bIsJSONConsoleSet);
}

// The end of a run that reached its command: JSON framing, the banner, and
// the exit status.
int EndRun(int argc, char** argv, const COMMONVARIABLES* pRecord, int nStatus, bool bIsUnitTest) {
  const bool bJsonConsole = pRecord->bIsJSONConsoleSet;
  if (pRecord->eMainFlag == SSD_LIST_FLAG && bJsonConsole) {
    WriteKeptJsonErrors("", "\n");  // the document has no other member
    PrintJSONConsoleValues("}\n");
  }
  if (!pRecord->bSkipPrompt) {
    if (pRecord->eListSubFlag == SSD_JSON_CONSOLE_FLAG || bJsonConsole) {
      fputs("\n", stdout);
    } else if (!pRecord->bIsJSONSet) {
      DisplayBanner();
    }
  }
  const int nExitStatus = nStatus == QPX_STATUS_FIRMWARE_UPDATE_RESTART_REQUIRED ? 0 : nStatus;
  PostStats(argc, argv, nExitStatus, bIsUnitTest || pRecord->eMainFlag == SSD_VERSION_FLAG);
  LogMessage("main", LOGLEVEL_INFO, "----- End Execution -----");
  return nExitStatus;
}

}  // namespace

int RunCommandLine(int argc, char** argv, bool bIsUnitTest) {
  if (CheckIsSupportedOS() != QPX_STATUS_SUCCESS) {
    printf("\nCLI not supported in this version of OS!\n");
    return 1;
  }
  gcDriveName[0] = '\0';
  if (argc < 2) {
    PrintBriefUsageAndBanner();
    return 1;
  }
  LogMessage("main", LOGLEVEL_INFO, "----- Start Execution -----");
  RECORD_PTR pRecord(static_cast<COMMONVARIABLES*>(calloc(1, sizeof(COMMONVARIABLES))));
  if (!pRecord) {
    PrintErrorMessageCommon(QPX_STATUS_MALLOC_FAILED, nullptr, "Memory Allocation failed",
                            gbIsSuppressSet, gfp);
    return QPX_STATUS_MALLOC_FAILED;
  }
  InitializeGlobalVariables(pRecord.get());

  if (IsPassThroughWord(argv[1])) return RequestNVMEAdminPassthru(argc, argv);

  std::unique_ptr<CLICommandBase> pCommand;
  if (strlen(argv[1]) > 2) {
    CLICommandBase::pCommonVariables = pRecord.get();
    pCommand.reset(CLICommandBase::createCommand(argc, argv));
    if (!pCommand) {
      PrintBriefUsageAndBanner();
      return 1;
    }
    if (pCommand->parse(argc, argv) != 0) {
      DisplayInvalidOptionUsage(pRecord.get(), nullptr);
      DisplayBanner();
      return 1;
    }
    optind = argc;  // the long command took the whole line: no short options follow
  }

  const int nDecodeStatus = DecodeShortOptions(argc, argv, pRecord.get());
  if (nDecodeStatus != 0) return nDecodeStatus;

  RunResources resources;
  const TRANSPORT_RUN_SCOPE transportRun;  // the adapter list once, hung devices asked once
  if (gbIsFileSet) {
    gfp = OpenOutputFile(gstrFileName, true);
    if (gfp == nullptr) {
      printf("Error opening File. %s\n", gstrFileName);
      DisplayBanner();
      return 1;
    }
  }
  const int nStatus = RunCommand(pRecord.get(), pCommand.get(), bIsUnitTest);
  pCommand.reset();
  return EndRun(argc, argv, pRecord.get(), nStatus, bIsUnitTest);
}
