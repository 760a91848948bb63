// Stand-ins for the operations that are not built yet. Each prints the
// status block of 18 (QPX_STATUS_COMMAND_NOT_SUPPORTED) and answers 18, so a
// command that reaches one ends cleanly with that status. An entry is
// removed from this file when its operation is built.
#include "base/printer.h"
#include "base/status.h"
#include "cli/cli_command_base.h"
#include "cli/dispatcher.h"
#include "cli/json_printers.h"
#include "cli/sub_options.h"
#include "drive/drive_enumeration.h"
#include "drive/host_facts.h"
#include "manage/admin_passthru.h"
#include "vu/nvme_vs_catalogue.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_unlock.h"

namespace {

QPX_STATUS ReportNotBuilt() {
  PrintErrorMessageCommon(QPX_STATUS_COMMAND_NOT_SUPPORTED, nullptr, nullptr, gbIsSuppressSet, gfp);
  return QPX_STATUS_COMMAND_NOT_SUPPORTED;
}

}  // namespace

// ---- Drive layer ----------------------------------------------------------------

QPX_STATUS QPXGetAllDriveInfo(PALL_DRIVE_INFO, DRIVE_TYPE, bool) { return ReportNotBuilt(); }

QPX_STATUS QPXGetDriveInfo(PDRIVE_INFO) { return ReportNotBuilt(); }

// The host check has one answer on this host: supported. Answering 18 here
// would refuse every run.
QPX_STATUS CheckIsSupportedOS() { return QPX_STATUS_SUCCESS; }

// ---- Commands -------------------------------------------------------------------

QPX_STATUS DisplayMainOptionValues(PCOMMONVARIABLES) { return ReportNotBuilt(); }

int RequestNVMEAdminPassthru(int, char**) { return ReportNotBuilt(); }

void PrintErrorMessageJSON(const char*) { ReportNotBuilt(); }

// ---- Long commands --------------------------------------------------------------

PCOMMONVARIABLES CLICommandBase::pCommonVariables = nullptr;

CLICommandBase* CLICommandBase::createCommand(int, char**) {
  ReportNotBuilt();
  return nullptr;
}

int CLICommandBase::parse(int, char**) { return ReportNotBuilt(); }

int CLICommandBase::setValue(const std::string&, void*) { return ReportNotBuilt(); }

int CLICommandBase::validate() { return ReportNotBuilt(); }

CLICommandBase::~CLICommandBase() {}

// ---- Sub-option validators ------------------------------------------------------

int ValidateFirmwareSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateUnifiedSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateEraseSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateFormatUnitSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateDebugDataSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateClientUpdateSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateCommandDumpSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateHelpSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateDriverOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateShutdownSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }
int ValidateNameSpaceSubOptions(int, char**, PCOMMONVARIABLES) { return ReportNotBuilt(); }

// ---- Vendor-unique reads of the firmware build identifier ------------------------
// The maker's vendor-unique protocols are not built yet: each read answers 18
// without sending anything (and without a status block: these are drive
// operations, not commands), so the firmware build identifier reports it.

int VUUnlockAll(PDRIVE_INFO, PATA_TASKFILE, PATA_TASKFILE, int) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
int VULockCommand(PDRIVE_INFO) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
int VUGetFirmwareVersion(PDRIVE_INFO, unsigned char*, int) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
int GetFirmwareVersionNVME(PDRIVE_INFO, unsigned char**, int*) { return QPX_STATUS_COMMAND_NOT_SUPPORTED; }
