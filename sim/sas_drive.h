// A simulated SAS drive: SPC/SBC commands dispatched by operation code to a
// handler, refusing unknown ones with ILLEGAL REQUEST / INVALID COMMAND
// OPERATION CODE, in fixed sense data (or descriptor sense when the drive's
// "sense_format" is "descriptor") with the check condition reported. The same
// table answers the SCSI commands that reach a SATA drive (translated as the
// host's SCSI/ATA layer does: vendor "ATA", model and revision from identify).
//
// More commands: write handlers in their own file, collect them in a
// SCSI_HANDLER_SET (or VPD pages in a SCSI_VPD_SET), and list the set in
// sim/handler_tables.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/scsi_reply.h"

namespace sim {

typedef void (*SCSI_HANDLER_FN)(const DRIVE_REF& drive, const SCSI_REQUEST& request, SCSI_REPLY* pReply);

struct SCSI_HANDLER {
  uint8_t ucOpcode;
  SCSI_HANDLER_FN pfnHandler;
};

struct SCSI_HANDLER_SET {
  const SCSI_HANDLER* pHandlers;
  size_t nCount;
};

// A VPD page: the handler appends the page's bytes after the 4-byte header
// (peripheral type, page code, page length), which the INQUIRY handler writes.
typedef void (*SCSI_VPD_FN)(const DRIVE_REF& drive, std::vector<uint8_t>* pPayload);

struct SCSI_VPD_PAGE {
  uint8_t ucPage;
  SCSI_VPD_FN pfnPage;
};

struct SCSI_VPD_SET {
  const SCSI_VPD_PAGE* pPages;
  size_t nCount;
};

// ASC/ASCQ pairs used by the handlers (SPC).
const uint8_t kAscInvalidOpcode = 0x20;
const uint8_t kAscInvalidFieldInCdb = 0x24;
const uint8_t kAscInvalidFieldInParameterList = 0x26;

// Answers one CDB through the SCSI table.
void ScsiAnswer(const DRIVE_REF& drive, const SCSI_REQUEST& request, SCSI_REPLY* pReply);

// The drive's own check condition, in the drive's sense format.
void ScsiRefuse(const DRIVE_REF& drive, SCSI_REPLY* pReply, uint8_t ucKey, uint8_t ucAsc, uint8_t ucAscq);

// Allocation length of a CDB for the handlers: 6-byte CDBs byte 4 (INQUIRY:
// bytes 3-4), 10-byte bytes 7-8, 12-byte bytes 6-9, 16-byte bytes 10-13.
uint32_t ScsiAllocationLength(const SCSI_REQUEST& request);

}  // namespace sim
