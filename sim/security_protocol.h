// Security protocol transfers of a simulated drive, whatever command carries
// them: SCSI SECURITY PROTOCOL IN / OUT (A2h / B5h, SPC), NVMe Security
// Receive / Send (82h / 81h) and ATA TRUSTED RECEIVE / SEND (5Ch / 5Eh). A
// protocol (the TCG TPer: 01h) gives one handler pair in a
// SECURITY_PROTOCOL_SET listed in sim/handler_tables.cpp; each carrier hands
// the protocol, its protocol specific field and the data to SecurityIn or
// SecurityOut and reports a refusal in its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"

namespace sim {

// IN: fills *pData (cut by the carrier to the transfer length uiLength).
// OUT: takes the uiLength bytes of pData. False: the drive refuses the
// command (a protocol specific field it does not serve).
typedef bool (*SECURITY_IN_FN)(const DRIVE_REF& drive, uint16_t usSpecific, uint32_t uiLength,
                               std::vector<uint8_t>* pData);
typedef bool (*SECURITY_OUT_FN)(const DRIVE_REF& drive, uint16_t usSpecific, const uint8_t* pData,
                                uint32_t uiLength);

struct SECURITY_PROTOCOL {
  uint8_t ucProtocol;
  SECURITY_IN_FN pfnIn;
  SECURITY_OUT_FN pfnOut;
};

struct SECURITY_PROTOCOL_SET {
  const SECURITY_PROTOCOL* pProtocols;
  size_t nCount;
};

// False for a protocol no set serves, or one the handler refuses.
bool SecurityIn(const DRIVE_REF& drive, uint8_t ucProtocol, uint16_t usSpecific, uint32_t uiLength,
                std::vector<uint8_t>* pData);
bool SecurityOut(const DRIVE_REF& drive, uint8_t ucProtocol, uint16_t usSpecific, const uint8_t* pData,
                 uint32_t uiLength);

}  // namespace sim
