// The one way the SAS part of a debug-data package sends a command: data in,
// a 32-byte sense buffer cleared before the command, the drive opened for
// that command alone.
#pragma once

#include "record/drive_info.h"

constexpr unsigned SAS_DEBUG_SENSE_SIZE = 32;

// pSense (SAS_DEBUG_SENSE_SIZE bytes) receives the sense data. The
// time-out is in seconds. Returns the transport's status.
int SendSasDebugCommand(PDRIVE_INFO pDrive, unsigned char* pCdb, unsigned int nCdbLength,
                        unsigned char* pData, unsigned int nDataLength, int nTimeOutS,
                        unsigned char* pSense);
