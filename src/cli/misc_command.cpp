/*
 * Runs one long-option command whose steps share m_MiscOptions: initialize binds the option names
 * to its fields, validate checks how the stored values fit together, and execute sends them to the
 * drive and prints the outcome. The steps need this order, because validate and execute read only
 * what was stored before them. A sub-command other than CHANGE_DEFINITION_COMMAND gets no options
 * and does not pass validate.
 */
#include "cli/misc_command.h"

#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "base/status.h"
#include "vu/change_definition.h"

CLIMiscCommand::CLIMiscCommand(MISC_OPTIONS eMiscSubFlag) : m_eMiscSubFlag(eMiscSubFlag) {
  // Zero means not given: validate recognises a missing key or capacity by it.
  memset(&m_MiscOptions, 0, sizeof m_MiscOptions);
}

void CLIMiscCommand::initialize() {
  if (m_eMiscSubFlag != CHANGE_DEFINITION_COMMAND) {
    LogMessage("initialize", LOGLEVEL_ERROR, "The Miscellaneous option %d not implemented yet.", m_eMiscSubFlag);
    return;
  }
  // The rows hold addresses of this object's own fields, so the rows in a copy made afterwards
  // would still point at the original.
  m_OptArgList = {
      {"key", "k", ARGTYPE_HEX, &m_MiscOptions.CDCSubOpts.m_uiKey, false, {}},
      {"capacity", "c", ARGTYPE_SHORT, &m_MiscOptions.CDCSubOpts.m_usCapacity, false, {}},
      {"unlock", "u", ARGTYPE_BOOL, &m_MiscOptions.CDCSubOpts.m_bUnlock, false, {}},
  };
}

int CLIMiscCommand::setValue(const std::string& strName, void* pValue) {
  if (m_eMiscSubFlag != CHANGE_DEFINITION_COMMAND) {
    LogMessage("setValue", LOGLEVEL_ERROR, "The Miscellaneous option %d not implemented yet.", m_eMiscSubFlag);
    return 1;
  }
  return CLICommandBase::setValue(strName, pValue);
}

int CLIMiscCommand::validate() {
  if (CLICommandBase::validate() != 0) return 1;
  if (m_eMiscSubFlag != CHANGE_DEFINITION_COMMAND) {
    LogMessage("validate", LOGLEVEL_ERROR, "The %d Manage option not yet implemented in long options.",
               m_eMiscSubFlag);
    return 1;
  }
  const auto& opts = m_MiscOptions.CDCSubOpts;
  const char* strRefusal = nullptr;
  // A key typed as 0 counts as missing. Beyond the key, exactly one of the two requests must be
  // present: capacity 960 alone passes, unlock alone passes, both or neither is refused.
  if (opts.m_uiKey == 0) {
    strRefusal = "key is a required field, use --key to specify a value in HEX format\n";
  } else if (opts.m_bUnlock && opts.m_usCapacity != 0) {
    strRefusal = "unlock and capacity fields are mutually exclusive and cannot be specified together\n";
  } else if (!opts.m_bUnlock && opts.m_usCapacity == 0) {
    strRefusal = "capacity fields cannot be zero, please specify a valid size in GB\n";
  }
  if (strRefusal == nullptr) return 0;
  DisplayResultCommon(strRefusal, gbIsSuppressSet, gfp);
  return 1;
}

QPX_STATUS CLIMiscCommand::execute(PDRIVE_INFO pDrive) {
  if (m_eMiscSubFlag != CHANGE_DEFINITION_COMMAND) return QPX_STATUS_SUCCESS;
  const auto& opts = m_MiscOptions.CDCSubOpts;
  // Stays in place for a null drive, another drive type or another model, so these end in the
  // failure report below without a command being sent.
  int nStatus = QPX_STATUS_COMMAND_NOT_SUPPORTED;
  if (pDrive != nullptr && pDrive->eDriveType == NVME && (pDrive->eModel == P4L60PRO || pDrive->eModel == P4L60MAX)) {
    nStatus = VUTirnelChangeDefinitionZorvek(pDrive, opts.m_uiKey, opts.m_usCapacity, opts.m_bUnlock);
  }
  PrintErrorMessageCommon(nStatus, pDrive != nullptr ? pDrive->strDriveId : nullptr,
                          nStatus == QPX_STATUS_SUCCESS ? "Change Definition Command Successful.\n"
                                                        : "Change Definition Command Failed.\n",
                          gbIsSuppressSet, gfp);
  return static_cast<QPX_STATUS>(nStatus);
}
