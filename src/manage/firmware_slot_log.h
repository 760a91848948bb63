// The NVMe firmware slot information log (log 03h) as the firmware commands
// read it: the whole 512 bytes, the active slot and its revision.
#pragma once

#include <cstddef>

#include "cli/firmware_slots.h"
#include "record/drive_info.h"

// Reads the log into *pLog (zeroed first). 0, or the read's status.
int ReadFirmwareSlotLog(PDRIVE_INFO pDrive, PFIRMWARE_SLOT_INFO_LOG pLog);

// The active slot (byte 0 bits 2:0).
unsigned char ActiveFirmwareSlot(const FIRMWARE_SLOT_INFO_LOG& sLog);

// The active slot's revision (8 characters, terminated) into strRevision of
// nSize bytes (at least 9); empty when the log names no slot (0).
void ActiveSlotRevision(const FIRMWARE_SLOT_INFO_LOG& sLog, char* strRevision, size_t nSize);
