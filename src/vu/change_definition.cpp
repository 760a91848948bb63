/*
 * Builds and sends one vendor admin command: CDW10 selects unlock or a capacity, and CDW11 carries
 * a check value computed from the key and the last eight serial characters, so a shorter serial
 * stops before sending.
 */
#include "vu/change_definition.h"

#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "config/qpx_config.h"
#include "vu/nvme_vendor_opcode.h"

namespace {

const uint8_t kCdcOpcode = 0xC0;
const int kCdcTimeoutS = 10;
// The check value is formed from this many characters at the serial's end.
const size_t kCdcSerialCharacters = 8;

}  // namespace

int VUTirnelChangeDefinitionZorvek(PDRIVE_INFO pDrive, uint32_t uiKey, uint16_t usCapacity, bool bUnlock) {
  static const char kModule[] = "VUTirnelChangeDefinitionZorvek";
  if (pDrive == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const size_t nSerialLength = strnlen(pDrive->strSerialNumber, sizeof pDrive->strSerialNumber);
  if (nSerialLength < kCdcSerialCharacters) {
    LogMessage(kModule, LOGLEVEL_ERROR, "Serial number of drive %s is too short for the check value\n",
               pDrive->strDriveId);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // A 14-character serial gives offset 6, so characters 7 to 14 are used.
  const char* strLast8 = pDrive->strSerialNumber + nSerialLength - kCdcSerialCharacters;
  // The | binds tighter than ?:, so only the capacity request carries usCapacity: 480 gives
  // 0x002001E0.
  NVME_ADMIN_COMMAND cmd =
      MakeNVMEVendorCommand(kCdcOpcode, bUnlock ? kCdcUnlockRequest : kCdcCapacityRequest | usCapacity);
  cmd.uiCDW11 = qpxconfig::ComputeCdcCheck(strLast8, uiKey);
  return SendNVMEVendorCommand(kModule, pDrive, &cmd, nullptr, 0, kCdcTimeoutS, "CDC command failed for drive %s!\n",
                               "CDC command refused by the drive with status code %X\n");
}
