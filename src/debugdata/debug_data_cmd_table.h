// The two tables of the command status file, keyed by a command name.
#pragma once

#include <cstddef>
#include <cstdint>

// One debug command: how it reaches the drive and its raw file.
struct DEBUG_DATA_CMD_FILE_INFO {
  char cmdInfo[64];
  uint32_t ucOpcode;
  uint32_t LogId;
  uint16_t cmdClass;
  uint16_t cmdCode;
  char ucBinFile[64];
};

// The decoder's output files for one command's raw file.
struct DEBUG_DATA_CMD_PARSE_FILE_INFO {
  char cmdInfo[64];
  char pParsedFileInfo[2][128];
};

constexpr size_t kDbgCmdTableRows = 54;
extern const DEBUG_DATA_CMD_FILE_INFO stDbgCmdFileInfo[kDbgCmdTableRows];
extern const DEBUG_DATA_CMD_PARSE_FILE_INFO stDbgParsedFileInfo[kDbgCmdTableRows];
