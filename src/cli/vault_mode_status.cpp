/*
 * Reads one status sector over the vendor-unique channel and reduces its first word to a small
 * state number, inside an unlock that has to come first.
 */
#include "cli/vault_mode_status.h"

#include <cstdio>
#include <cstring>

#include "base/status.h"
#include "base/byte_fields.h"
#include "vu/sata_vu_commands.h"
#include "vu/sata_vu_unlock.h"

namespace {

constexpr int kVaultSectorSize = 512;
constexpr int kVaultReadTimeoutS = 20;
constexpr unsigned int kVaultWordDisabled = 0x00;
constexpr unsigned int kVaultWordEnabled = 0xFF;

}  // namespace

int GetVaultModeStatus(PDRIVE_INFO pDrive, int* nVaultState) {
  if (pDrive == nullptr || nVaultState == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  *nVaultState = 0;
  // The scope object lives until the function ends, so the relock follows the read on every later
  // return path, also when the read fails.
  VUUnlockScope unlock(pDrive);
  if (unlock.UnlockStatus() != QPX_STATUS_SUCCESS) {
    printf("\nVUUnlock Failed with status %d\n", unlock.UnlockStatus());
    return unlock.UnlockStatus();
  }
  ATA_TASKFILE sTaskFile;
  memset(&sTaskFile, 0, sizeof(sTaskFile));
  unsigned char ucSector[kVaultSectorSize] = {};
  const int nStatus = VUGetVaultSQSStatus(pDrive, &sTaskFile, ucSector, sizeof(ucSector), kVaultReadTimeoutS);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The word is little-endian, as the drive stores it.
  const unsigned int uiWord = static_cast<unsigned int>(LittleEndianField(ucSector, 4));
  // A word other than 0 and FFh, say 01h, leaves the 0 set at the start, so success can come with
  // state 0.
  if (uiWord == kVaultWordDisabled) *nVaultState = 2;
  if (uiWord == kVaultWordEnabled) *nVaultState = 1;
  return QPX_STATUS_SUCCESS;
}
