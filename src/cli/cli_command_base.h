// The long-command framework: a command named by a word ("change-definition")
// followed by long options, each option word followed by its value word.
// A registry maps the command word to its main flag; a command object
// describes its options as typed option records, which one generic parser
// fills from the command line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "cli/run_options.h"
#include "record/drive_info.h"

// How the value word of an option is read.
typedef enum _ArgType {
  ARGTYPE_SUBOPITON = 0,  // opens a nested option list; takes no value
  ARGTYPE_INT = 1,        // declared, not accepted by the parser
  ARGTYPE_SHORT = 2,      // unsigned 16-bit
  ARGTYPE_BOOL = 3,
  ARGTYPE_STRING = 4,
  ARGTYPE_HEX = 5,        // unsigned 32-bit
} ArgType;

// One option of a long command.
struct OptArg {
  std::string strLongArg;             // matched after the leading '-' of a word are removed
  std::string strShortArg;
  ArgType eArgType;
  void* value;                        // the command's field that receives the value, or none
  bool isSet;
  std::vector<OptArg> supOptArgList;  // nested options of an ARGTYPE_SUBOPITON option
};

class CLICommandBase {
 public:
  // The command object for argv[1], or none when the word names no long
  // command. Sets eMainFlag of pCommonVariables.
  static CLICommandBase* createCommand(int argc, char** argv);

  // Fills the command's options from argv[2] on; 0 when the command line
  // was taken.
  int parse(int argc, char** argv);

  virtual void initialize() = 0;
  virtual int setValue(const std::string& strName, void* pValue);
  virtual int validate();
  virtual ~CLICommandBase();
  // Runs the command on the drive the frame read for the device name.
  virtual QPX_STATUS execute(PDRIVE_INFO pDrive) = 0;

  // The registry of command words.
  static const std::map<std::string, MAINOPTIONSFLAG> _mainOptionsList;
  // The run's option record, set by the frame before createCommand.
  static PCOMMONVARIABLES pCommonVariables;

 protected:
  std::vector<OptArg> m_OptArgList;      // the command's own options
  std::vector<OptArg> m_DefaultArgList;  // options of every long command (the device)
};
