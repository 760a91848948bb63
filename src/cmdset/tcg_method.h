// Method calls inside an open TCG session, and the two PSID reverts and the
// Locking SP activation built from them.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"
#include "record/tcg_layouts.h"
#include "transport/device_handle.h"

// Opal and Pyrite 2: a session on the Admin SP with the PSID authority and
// the PSID, then Revert on the Admin SP. The method status is judged: 39,
// 58 or 38 when the TPer refuses the revert.
QPX_STATUS PSIDRevertOPAL(PDRIVE_INFO pDrive, const char* strPSID);
// Enterprise: on one open handle, a session on the Admin SP, Authenticate as
// the PSID authority with the PSID as "Challenge", then RevertSP.
QPX_STATUS PSIDRevertTCGE(PDRIVE_INFO pDrive, const char* strPSID);

// Locking SP activation of an Opal or Pyrite drive (18 for another SSC): the
// MSID read from C_PIN_MSID proves the SID authority, then Activate.
QPX_STATUS ActivateTCG(PDRIVE_INFO pDrive);
QPX_STATUS ActivateTCGOPAL(PDRIVE_INFO pDrive);
// The PIN column of a Get of C_PIN_MSID from the response: a new buffer of
// *pnMSIDLen bytes in *ppMSID (the caller clears and frees it); the method
// status as CheckMethodStatus gives it.
QPX_STATUS ProcessGetMSIDResponse(PTCGCOMMAND pCommand, const TCGSESSION* pSession, unsigned char** ppMSID,
                                  int* pnMSIDLen);
