// A fresh IDENTIFY DEVICE for the ATA commands that decide by the drive's
// present state (security, sanitize support, maximum LBA).
#pragma once

#include "record/drive_info.h"

// IDENTIFY DEVICE (ECh, count 1, 512 bytes, 5 s) into 256 words, without a
// handle; the refined status.
int ReadIdentifyWords(PDRIVE_INFO pDrive, unsigned short* pusWords);
// Word nWord of data read by ReadIdentifyWords.
unsigned short IdentifyWordAt(const unsigned short* pusWords, int nWord);
