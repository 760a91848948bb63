/*
 * Turns a command word and its option and value words into a command object with its fields
 * filled. createCommand finds the word in the registry and builds the object. Its parse method
 * calls initialize, matches each option word against the option lists, stores the values and ends
 * with validate. An option with a target field is written there directly; one without goes through
 * setValue. pCommonVariables is shared by all commands: createCommand writes the main flag to it
 * and setValue passes it on.
 */
#include "cli/cli_command_base.h"

#include <cstring>

#include "base/log.h"
#include "base/printer.h"
#include "base/text_utils.h"
#include "cli/common_options.h"
#include "cli/misc_command.h"
#include "cli/option_scanner.h"
#include "cli/value_checks.h"

const std::map<std::string, MAINOPTIONSFLAG> CLICommandBase::_mainOptionsList = {
    {"list", SSD_LIST_FLAG},
    {"smart", SSD_SMART_FLAG},
    {"manage", SSD_MANAGE_FLAG},
    {"change-definition", SSD_MISC_FLAG},
};

PCOMMONVARIABLES CLICommandBase::pCommonVariables = nullptr;

namespace {

// The option named by the word in the list, by long name, then by short
// name; null when none.
OptArg* FindOption(std::vector<OptArg>& list, const std::string& strWord) {
  for (OptArg& opt : list) {
    if (opt.strLongArg == strWord || opt.strShortArg == strWord) return &opt;
  }
  return nullptr;
}

}  // namespace

// The caller owns the object. A registry word with another flag, such as list, gives null just as
// an unknown word does.
CLICommandBase* CLICommandBase::createCommand(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) return nullptr;
  const auto found = _mainOptionsList.find(argv[1]);
  if (found == _mainOptionsList.end() || found->second != SSD_MISC_FLAG) return nullptr;
  if (pCommonVariables != nullptr) pCommonVariables->eMainFlag = SSD_MISC_FLAG;
  CLIMiscCommand* pCommand = new CLIMiscCommand(
      strcmp(argv[1], "change-definition") == 0 ? CHANGE_DEFINITION_COMMAND : NO_MISC_OPTION);
  // The device has no target field, so its value goes to setValue.
  pCommand->m_DefaultArgList = {{"device", "n", ARGTYPE_STRING, nullptr, false, {}}};
  return pCommand;
}

int CLICommandBase::parse(int argc, char** argv) {
  initialize();
  if (argc < 3) return validate();
  std::vector<OptArg>* pCurrent = &m_OptArgList;
  for (int i = 2; i < argc; ++i) {
    std::string strWord = argv[i];
    strWord.erase(0, strWord.find_first_not_of('-'));
    OptArg* pOpt = FindOption(*pCurrent, strWord);
    // Searched whichever list is current, so the device may also follow nested options.
    if (pOpt == nullptr) pOpt = FindOption(m_DefaultArgList, strWord);
    if (pOpt == nullptr) return 1;
    pOpt->isSet = true;
    if (pOpt->eArgType == ARGTYPE_SUBOPITON) {
      // The nested list stays current for the rest of the line, so the outer options are no longer
      // found. The pointer leads into the option record: the lists must not grow during the parse.
      pCurrent = &pOpt->supOptArgList;
      continue;
    }
    if (pOpt->eArgType != ARGTYPE_HEX && pOpt->eArgType != ARGTYPE_SHORT && pOpt->eArgType != ARGTYPE_BOOL &&
        pOpt->eArgType != ARGTYPE_STRING) {
      LogMessage("parse", LOGLEVEL_ERROR, "Argument type %d not implemented yet.", pOpt->eArgType);
      return 1;
    }
    if (i + 1 >= argc) return 1;  // the option's value word is missing
    const char* strValue = argv[++i];
    // Scratch values of an option without a target, handed to setValue.
    uint32_t uiScratch = 0;
    std::string strScratch;
    void* pScratch = &uiScratch;
    switch (pOpt->eArgType) {
      case ARGTYPE_HEX:
      case ARGTYPE_SHORT: {
        const bool bShort = pOpt->eArgType == ARGTYPE_SHORT;
        unsigned long long ullValue = 0;
        // The limit is the width of the target, so 70000 is refused for a short option instead of
        // being cut to 4464.
        const NUMBER_WORD eRead = ReadNumberWord(strValue, bShort ? 0xFFFFu : 0xFFFFFFFFu, &ullValue);
        if (eRead == NUMBER_TOO_LARGE) {
          // The value itself is not shown: it may be the user's key.
          const std::string strText = "The value of option " + pOpt->strLongArg + " is out of range\n";
          DisplayResultCommon(strText.c_str(), gbIsSuppressSet, gfp);
          return 1;
        }
        if (eRead == NUMBER_NOT_A_NUMBER) break;
        if (pOpt->value == nullptr) {
          uiScratch = static_cast<uint32_t>(ullValue);
        } else if (bShort) {
          *static_cast<uint16_t*>(pOpt->value) = static_cast<uint16_t>(ullValue);
        } else {
          *static_cast<uint32_t*>(pOpt->value) = static_cast<uint32_t>(ullValue);
        }
        break;
      }
      case ARGTYPE_BOOL: {
        // Only the exact word true counts; TRUE or 1 is read as false.
        const bool bValue = strcmp(strValue, "true") == 0;
        if (pOpt->value != nullptr) {
          *static_cast<bool*>(pOpt->value) = bValue;
        } else {
          uiScratch = bValue ? 1 : 0;
        }
        break;
      }
      default:  // ARGTYPE_STRING
        if (pOpt->value != nullptr) {
          *static_cast<std::string*>(pOpt->value) = strValue;
        } else {
          strScratch = strValue;
          pScratch = &strScratch[0];
        }
        break;
    }
    if (pOpt->value == nullptr) {
      // The pointer leads to a uint32_t for number and bool options, also for short ones, and to
      // characters for strings. The scratch ends with this pass of the loop, so an override must
      // copy what it keeps.
      const int nStatus = setValue(pOpt->strLongArg.empty() ? pOpt->strShortArg : pOpt->strLongArg, pScratch);
      if (nStatus != 0) return nStatus;
    }
  }
  return validate();
}

int CLICommandBase::setValue(const std::string& strName, void* pValue) {
  if (strName == "device" || strName == "n") {
    optarg = static_cast<char*>(pValue);
    return ValidateCommonOptionsAndMissingArgs('n', pCommonVariables);
  }
  LogMessage("setValue", LOGLEVEL_ERROR, "Command %d option \"%s\" value not set",
             pCommonVariables != nullptr ? pCommonVariables->eMainFlag : SSD_NO_FLAG, strName.c_str());
  return 1;
}

int CLICommandBase::validate() {
  // Only the default options are required here; a command checks its own in an override.
  for (const OptArg& opt : m_DefaultArgList) {
    if (!opt.isSet) return 1;
  }
  return 0;
}

CLICommandBase::~CLICommandBase() {}
