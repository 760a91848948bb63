// TCG sessions: StartSession on the Session Manager and its SyncSession
// answer, CloseSession, and the status list of a method's answer.
#pragma once

#include "base/status.h"
#include "record/drive_info.h"
#include "record/tcg_layouts.h"
#include "transport/device_handle.h"

// Opens a read-write session on the SP sSPUID; with strPassword (may be
// null), the password as HostChallenge and sSignAuthority as the signing
// authority. The session numbers go into *pSession. 39 when the TPer refuses
// the password (NOT_AUTHORIZED), 58 when the authority is locked out, 38 for
// any other refusal or deviation; the transport statuses.
QPX_STATUS StartSession(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, const UID sSPUID, const char* strPassword,
                        const UID sSignAuthority, PTCGSESSION pSession);
// Reads a SyncSession answer from byte 56 of the response into *pSession.
QPX_STATUS ProcessSyncSession(PTCGCOMMAND pCommand, PTCGSESSION pSession);
// Sends the end-of-session token in the session.
QPX_STATUS CloseSession(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, const TCGSESSION* pSession);
// The status list of a method's answer, from the read position on: 0, 39
// (NOT_AUTHORIZED), 58 (AUTHORITY_LOCKED_OUT), 38 otherwise.
QPX_STATUS CheckMethodStatus(PTCGCOMMAND pCommand);
// The status token after the F0h that opens the status list: the same
// statuses, with strNotAuthorized logged for NOT_AUTHORIZED and
// strOtherFormat (one %02X) for a status other than these.
QPX_STATUS ReadMethodStatus(PTCGCOMMAND pCommand, const char* strNotAuthorized, const char* strOtherFormat);
