// The miscellaneous long commands: "change-definition", which sends the
// capacity change-definition command to a P4L60PRO or P4L60MAX drive with
// the user's key and either a capacity in GB or an unlock request.
#pragma once

#include <cstdint>

#include "cli/cli_command_base.h"

typedef enum _MISC_OPTIONS {
  NO_MISC_OPTION = 0,
  CHANGE_DEFINITION_COMMAND = 1,
} MISC_OPTIONS;

class CLIMiscCommand : public CLICommandBase {
 public:
  explicit CLIMiscCommand(MISC_OPTIONS eMiscSubFlag);

  // The options of the sub-command: for change-definition "key"/"k" (HEX),
  // "capacity"/"c" (SHORT) and "unlock"/"u" (BOOL).
  void initialize() override;
  // Only the device reaches it (the other options have targets).
  int setValue(const std::string& strName, void* pValue) override;
  // 0 when the options fit: the device, a non-zero key, and either a
  // non-zero capacity or the unlock request but not both. Else 1 after the
  // reason has been printed.
  int validate() override;
  // Sends the command to pDrive (models P4L60PRO and P4L60MAX only, else 18
  // with nothing sent) and prints the result block; answers the status.
  QPX_STATUS execute(PDRIVE_INFO pDrive) override;

  MISC_OPTIONS m_eMiscSubFlag;
  union {
    struct {
      uint32_t m_uiKey;        // the user's key; never stored beyond the run, never logged
      uint16_t m_usCapacity;   // capacity in GB
      bool m_bUnlock;
    } CDCSubOpts;
  } m_MiscOptions;
};
