// A simulated SATA drive behind the host's SCSI/ATA translation: ATA
// PASS-THROUGH(16) decoded from the SAT byte layout and dispatched by ATA
// command to a handler; the answer registers go back in descriptor sense data
// (ATA Status Return descriptor) without the check-condition bit in the
// reply's info word, as the ESXi host answers, also when the drive reports an
// ATA error. Other CDBs are answered by the SCSI table (sas_drive.h).
//
// More commands: write handlers in their own file, collect them in an
// ATA_HANDLER_SET, and list the set in sim/handler_tables.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/scsi_reply.h"

namespace sim {

// The ATA registers of one command as the pass-through carried them.
struct ATA_REQUEST {
  uint8_t ucFeatures, ucCount, ucLbaLow, ucLbaMid, ucLbaHigh, ucDevice, ucCommand;
  uint8_t ucFeaturesExt, ucCountExt, ucLbaLowExt, ucLbaMidExt, ucLbaHighExt;  // 15:8 of a 48-bit command
  bool bExtend;
  uint8_t ucProtocol;        // SAT protocol field (3 non-data, 4 PIO in, 5 PIO out, 6 DMA)
  int nDirection;            // SIM_DATA_NONE, SIM_DATA_IN, SIM_DATA_OUT
  const uint8_t* pDataOut;   // data written by the host (SIM_DATA_OUT)
  size_t nDataLength;        // the host's transfer length in bytes

  uint64_t Lba48() const {
    return uint64_t(ucLbaLow) | (uint64_t(ucLbaMid) << 8) | (uint64_t(ucLbaHigh) << 16) | (uint64_t(ucLbaLowExt) << 24) |
           (uint64_t(ucLbaMidExt) << 32) | (uint64_t(ucLbaHighExt) << 40);
  }
  uint16_t Count16() const { return static_cast<uint16_t>(ucCount | (ucCountExt << 8)); }
};

// The drive's answer: output registers (status 50h, all else 0 by default)
// and, for a data-in command, the data.
struct ATA_REPLY {
  uint8_t ucError = 0, ucStatus = 0x50;
  uint8_t ucCount = 0, ucLbaLow = 0, ucLbaMid = 0, ucLbaHigh = 0, ucDevice = 0;
  uint8_t ucCountExt = 0, ucLbaLowExt = 0, ucLbaMidExt = 0, ucLbaHighExt = 0;
  std::vector<uint8_t> data;
};

typedef void (*ATA_HANDLER_FN)(const DRIVE_REF& drive, const ATA_REQUEST& request, ATA_REPLY* pReply);

struct ATA_HANDLER {
  uint8_t ucCommand;
  int nDirection;  // the data direction the command needs; SIM_DATA_ANY lets the handler check
  ATA_HANDLER_FN pfnHandler;
};

struct ATA_HANDLER_SET {
  const ATA_HANDLER* pHandlers;
  size_t nCount;
};

// ATA status and error register bits (ATA/ACS).
const uint8_t kAtaStatusErr = 0x01;
const uint8_t kAtaErrorAbort = 0x04;

// The drive's refusal of a command it does not know or accept: error 04h
// (ABRT), status 51h (DRDY, DSC, ERR).
void AtaAbort(ATA_REPLY* pReply);

// Answers one ATA command, however it reached the drive: a matching fail
// row of the drive's faults, else its handler, else the refusal. Returns the
// fail row that answered, or null.
const cJSON* AtaAnswer(const DRIVE_REF& drive, const ATA_REQUEST& request, ATA_REPLY* pReply);

// Answers one CDB of SG_IO to a SATA drive: ATA PASS-THROUGH(16) here, any
// other CDB through the SCSI table. Adds "taskfile" (and "taskfile_ext") to
// the trace record and sets its "op" to the ATA command.
void SataAnswer(const DRIVE_REF& drive, const SCSI_REQUEST& request, SCSI_REPLY* pReply, cJSON* pTrace);

// The 512 bytes of IDENTIFY DEVICE of a drive entry (ATA/ACS layout, with
// the integrity word), or the "identify_hex" blob when the entry names one.
std::vector<uint8_t> AtaIdentifyData(const cJSON* pDrive);

// DOWNLOAD MICROCODE of a drive entry (ata_microcode.cpp): identify words
// 234 and 235 ("microcode_blocks": {min (1), max (0: no maximum)}).
uint32_t MicrocodeMinBlocks(const cJSON* pDrive);
uint32_t MicrocodeMaxBlocks(const cJSON* pDrive);

// The security state of a drive entry (ata_security.cpp): identify word 92
// (master password identifier) and the bits of word 128 the state adds
// (bit 4 attempts exhausted, bit 8 master password capability maximum).
uint16_t SecurityMasterIdentifier(const cJSON* pDrive);
uint16_t SecurityStateBits(const cJSON* pDrive);
// Any command but SECURITY ERASE UNIT cancels a SECURITY ERASE PREPARE; true
// when the entry changed (the reference is stale then).
bool ForgetErasePrepare(const DRIVE_REF& drive, uint8_t ucCommand);

}  // namespace sim
