/*
 * Asks the drive anew for its 256 identify words, with no checksum test here, and picks single
 * words out of the answer.
 */
#include "cmdset/ata_identify_read.h"

#include <cstring>

#include "base/status.h"
#include "cmdset/ata_commands.h"

namespace {
constexpr int kIdentifyTimeoutS = 5;
}  // namespace

int ReadIdentifyWords(PDRIVE_INFO pDrive, unsigned short* pusWords) {
  if (!pDrive || !pusWords) return QPX_STATUS_INVALID_PARAMETER;
  memset(pusWords, 0, ATA_IDENTIFY_DATA_SIZE);
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucSectorCount = 1;
  tf.input.ucCommand = ATA_IDENTIFY_DEVICE;
  int nLength = ATA_IDENTIFY_DATA_SIZE;
  return RefineATAStatus(SendATACommand(pDrive, nullptr, ATA_DATA_IN, &tf, nullptr,
                                        reinterpret_cast<unsigned char*>(pusWords), &nLength, kIdentifyTimeoutS),
                         tf);
}

unsigned short IdentifyWordAt(const unsigned short* pusWords, int nWord) {
  const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(pusWords);
  // The low byte comes first in the data, so bytes 34h 12h give 1234h whatever the host's byte
  // order. nWord is not checked and must be 0-255.
  return static_cast<unsigned short>(pBytes[2 * nWord] | (pBytes[2 * nWord + 1] << 8));
}
