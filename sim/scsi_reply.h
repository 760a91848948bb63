// What a simulated disk device answers to one SG_IO request, and the request
// as the handlers see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

enum SIM_DATA_DIRECTION { SIM_DATA_ANY = -1, SIM_DATA_NONE = 0, SIM_DATA_IN = 1, SIM_DATA_OUT = 2 };

struct SCSI_REQUEST {
  const uint8_t* pCdb;
  size_t nCdbLength;
  int nDirection;            // SIM_DATA_NONE, SIM_DATA_IN (device to host), SIM_DATA_OUT
  const uint8_t* pDataOut;   // data of SIM_DATA_OUT, else null
  size_t nDataLength;        // the host's transfer length
  uint32_t uiTimeoutMs;
};

struct SCSI_REPLY {
  uint8_t ucStatus = 0;          // SCSI status: 00h good, 02h check condition, 08h busy
  bool bCheckCondition = false;  // reported in the reply's info word
  std::vector<uint8_t> sense;
  std::vector<uint8_t> data;     // data-in; cut to the host's transfer length
};

// SCSI status codes (SAM).
const uint8_t kScsiGood = 0x00;
const uint8_t kScsiCheckCondition = 0x02;
const uint8_t kScsiBusy = 0x08;

// Sense keys (SPC).
const uint8_t kSenseNotReady = 0x02;
const uint8_t kSenseIllegalRequest = 0x05;
const uint8_t kSenseAbortedCommand = 0x0B;

// A check condition with fixed (70h) or descriptor (72h) sense data.
void SetCheckCondition(SCSI_REPLY* pReply, bool bDescriptor, uint8_t ucKey, uint8_t ucAsc, uint8_t ucAscq);

}  // namespace sim
