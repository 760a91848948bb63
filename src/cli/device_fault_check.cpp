/*
 * Sends a SATA drive an identify command and ignores the data, using just the returned status
 * register to answer whether the device fault bit is set.
 */
#include "cli/device_fault_check.h"

#include <cstring>

#include "transport/ata_passthrough.h"

namespace {

constexpr uint8_t kStatusDeviceFault = 0x20;  // DF, status bit 5

}  // namespace

int CheckIsDeviceFaultSet(PDRIVE_INFO pDrive) {
  if (pDrive == nullptr) return -1;
  ATA_TASKFILE sTaskFile;
  memset(&sTaskFile, 0, sizeof(sTaskFile));
  sTaskFile.input.ucSectorCount = 1;
  sTaskFile.input.ucCommand = ATA_IDENTIFY_DEVICE;
  unsigned char ucData[ATA_IDENTIFY_DATA_SIZE] = {};
  int nLength = sizeof(ucData);
  if (SendATACommand(pDrive, nullptr, ATA_DATA_IN, &sTaskFile, nullptr, ucData, &nLength,
                     ATA_IDENTIFY_TIMEOUT_S) != 0) {
    return -1;
  }
  // Other status bits do not matter: 0x70 gives 1 and 0x50 gives 0.
  return (sTaskFile.output.ucStatus & kStatusDeviceFault) != 0 ? 1 : 0;
}
