// The request of the NVMe admin pass-through command: the words NAME or
// NAME=value of its command line parsed into an admin command record. No
// operation stops at the first bad word: each stores what it can and adds
// one line per problem to errors, so that every mistake of the line is
// reported together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "record/drive_model.h"
#include "transport/nvme_admin.h"

#define PASSTHRU_FILE_NAME_SIZE 260
#define PASSTHRU_MODEL_TEXT_SIZE 10
#define PASSTHRU_DEVICE_PATH_SIZE 2048
// The maker's vendor-specific request: sent from the bytes of an input file,
// its response saved to a file named from them.
#define PASSTHRU_VENDOR_REQUEST_OPCODE 0xC1

typedef struct _NVME_ADMIN_PASSTHRU_OPTIONS {
  typedef void (_NVME_ADMIN_PASSTHRU_OPTIONS::*PASSTHRU_SETTER)(std::string value);

  NVME_ADMIN_COMMAND sCommand;       // the command to send; the transport fills uiReturnCode and CQE
  bool isOpcodeSet;
  bool isNamespaceIdSet;
  uint32_t uiDataLength;             // data buffer length in bytes
  bool isDataLengthSet;
  bool isReadSet;
  bool isWriteSet;
  NVME_ADMIN_COMMAND_DIRECTION eDirection;  // of the last of READ and WRITE
  char strInputFile[PASSTHRU_FILE_NAME_SIZE];      // bytes written to the drive
  bool isInputFileSet;                             // also with an empty name
  char strRawBinaryFile[PASSTHRU_FILE_NAME_SIZE];  // receives the data read
  bool isRawBinaryFileSet;                         // a name was stored
  uint8_t ucPrefill;                 // every byte of the data buffer before use
  bool isPrefillSet;
  char strDevicePath[PASSTHRU_DEVICE_PATH_SIZE];   // the device word
  bool isDevicePathSet;
  bool isOverUart;                   // started as "nvmeoveruart"
  bool isModelSet;
  DRIVE_MODEL inputModel;            // 0 when the text names no model
  char strInputModel[PASSTHRU_MODEL_TEXT_SIZE];    // the MODEL text as typed
  std::map<std::string, int> optionsCountMap;      // uses of each option name
  std::vector<std::string> errors;                 // in order of detection
  std::map<std::string, PASSTHRU_SETTER> passthru_map;  // option name to setter

  _NVME_ADMIN_PASSTHRU_OPTIONS();

  // One setter per option; each takes the value text (empty without "=").
  void SetOpcode(std::string value);
  void SetFlags(std::string value);
  void SetRsvd(std::string value);
  void SetNamespaceId(std::string value);
  void SetDriveModel(std::string value);
  void SetCDW2(std::string value);
  void SetCDW3(std::string value);
  void SetCDW10(std::string value);
  void SetCDW11(std::string value);
  void SetCDW12(std::string value);
  void SetCDW13(std::string value);
  void SetCDW14(std::string value);
  void SetCDW15(std::string value);
  void SetRead(std::string value);
  void SetWrite(std::string value);
  void SetRawBinary(std::string value);
  void SetInputFile(std::string value);
  void SetDataLength(std::string value);
  void SetPrefill(std::string value);

  // The number grammar (decimal, else hexadecimal with "0x"/"0X", else
  // hexadecimal without it) for T = uint8_t or uint32_t. A text of none of
  // the three shapes, or a number beyond T, adds an error line naming the
  // option and gives 0.
  template <typename T>
  T Convert(const std::string& value, const std::string& name);
  static bool isDecimal(const std::string& value);
  static bool isHexWithPrefix(const std::string& value);
  static bool isHexWithoutPrefix(const std::string& value);

  // Counts one use of an option; every use after the first adds a
  // repetition line.
  void CountOption(const std::string& name);

  // Stores the device word unchanged.
  void SetDevicePath(const std::string& path);
  // Walks the words from argv[2]: the device word, then the options.
  void SetOptions1(int argc, char** argv);
  // Adds the lines of the rules the request breaks.
  void validate();
  // Prints the command's fields to standard output.
  void PrintArgs() const;

 private:
  // Convert, then CountOption, under the option's name.
  template <typename T>
  T ConvertOption(const std::string& value, const char* strName);
  // Copies a text that fits its field; a longer one adds an error line and
  // leaves the field as it was.
  bool StoreText(const std::string& value, const char* strName, char* pField, size_t nFieldSize);
} NVME_ADMIN_PASSTHRU_OPTIONS, *PNVME_ADMIN_PASSTHRU_OPTIONS;
