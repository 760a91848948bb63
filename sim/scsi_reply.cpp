#include "sim/scsi_reply.h"

namespace sim {

void SetCheckCondition(SCSI_REPLY* pReply, bool bDescriptor, uint8_t ucKey, uint8_t ucAsc, uint8_t ucAscq) {
  pReply->ucStatus = kScsiCheckCondition;
  pReply->bCheckCondition = true;
  pReply->data.clear();
  if (bDescriptor) {
    // Descriptor format: response code, key, ASC, ASCQ, additional length 0.
    pReply->sense.assign(8, 0);
    pReply->sense[0] = 0x72;
    pReply->sense[1] = ucKey & 0x0F;
    pReply->sense[2] = ucAsc;
    pReply->sense[3] = ucAscq;
  } else {
    // Fixed format: response code (current, valid 0), key at 2, additional
    // length 0Ah at 7, ASC at 12, ASCQ at 13.
    pReply->sense.assign(18, 0);
    pReply->sense[0] = 0x70;
    pReply->sense[2] = ucKey & 0x0F;
    pReply->sense[7] = 0x0A;
    pReply->sense[12] = ucAsc;
    pReply->sense[13] = ucAscq;
  }
}

}  // namespace sim
