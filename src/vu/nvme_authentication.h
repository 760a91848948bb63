// The maker's drive authentication sequence on NVMe drives: hello (the
// drive's nonce, public key and MID), challenge, authenticate, goodbye, and
// the supplementary authentication and "wazsup" messages. The program only
// carries the messages; the caller supplies the challenge answer and the
// authentication data and keeps HELLO_DATA. Three transports by model: the
// vendor-specific protocol (security class 1) on most drives, the partner
// vendor's opcodes on the partner set (10 s, completion judged: 24), and an
// SMI controller's opcodes on Y3 and R7 (5 s, the transport's status). A
// protected command sent before authentication answers vendor status 1
// (163); too many failed attempts answer 13 (176).
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/drive_info.h"

#pragma pack(push, 1)
// The caller's record that every hello fills.
typedef struct _HELLO_DATA {
  uint8_t ucNonce[32];        // 0
  uint8_t ucPublicKey[4096];  // 32
  uint8_t ucMID[32];          // 4128
  bool bIsMIDSize32;          // 4160 the MID is 32 bytes, else 16
  uint32_t uiKeySize;         // 4161 public-key length when the answer gives one
} HELLO_DATA, *PHELLO_DATA;
#pragma pack(pop)
static_assert(sizeof(HELLO_DATA) == 4165, "HELLO_DATA is 4,165 bytes");
static_assert(offsetof(HELLO_DATA, ucMID) == 4128, "MID at 4128");
static_assert(offsetof(HELLO_DATA, uiKeySize) == 4161, "key size at 4161");

// Largest payloads of the supplementary authentication and of wazsup.
#define VU_SUPAUTH_MAX_PAYLOAD 48
#define VU_WAZSUP_MAX_PAYLOAD 32

// Fills *pHello from the drive's hello (SMI drives: the first 512 bytes, the
// rest zero). 7 when the answer is shorter than the model's layout.
int VUHelloNVME(PDRIVE_INFO pDrive, PHELLO_DATA pHello);
// SMI drives read nBufferSize bytes of challenge into pBuffer; the others
// send pBuffer (the caller's answer).
int VUChallengeNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUAuthenticateV2NVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
int VUGoodbyeNVME(PDRIVE_INFO pDrive);
// nBufferSize bytes of pBuffer (on the Tirnel group one more: the text's
// terminating zero); more than 48 bytes in all give 6, nothing sent.
int VUSupAuthNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize);
// Payload of at most 32 bytes (else 6, nothing sent); the answer is a new
// buffer in *pOutBuffer (freed by the caller) of *pnOutBufferSize bytes.
int VUWazsupNVME(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nBufferSize, unsigned char** pOutBuffer,
                 int* pnOutBufferSize);

// Authorization and life-cycle states. Partner set: its opcodes (10 s,
// completion judged: 24); newer-state models (3018, 3026, 3028, 3030-3032,
// 3041): class 1 codes 13h/14h/12h/11h; others codes 04h/05h/06h/07h.
int VUSetAuthorizationStateNVME(PDRIVE_INFO pDrive, uint8_t bcAuthState);
// 7 for an empty answer.
int VUGetAuthorizationStateNVME(PDRIVE_INFO pDrive, bool* bAuthState);
// A state of 0 is taken only on the newer-state models (else 6, nothing sent).
int VUSetLifeCycleStateNVME(PDRIVE_INFO pDrive, uint8_t ucLCState);
// Y3, Y3W2, P1X90 and R7 report 0 without any command; 7 for an empty answer.
int VUGetLifeCycleStateNVME(PDRIVE_INFO pDrive, uint32_t* puiLifeCycleState);

// Debug-port (JTAG 1, UART 2) states on the Mirovelle-class models (else 18).
// An answer too short for the entry it would read gives 7; no matching port
// leaves the outputs unchanged.
int VUGetDebugPortStateNVME(PDRIVE_INFO pDrive, uint16_t usPort, uint8_t* pucState, uint16_t* pusChangeNum);
// Sends nothing when the port is already in ucStateVal.
int VUSetDebugPortStateNVME(PDRIVE_INFO pDrive, uint16_t usPort, uint8_t ucStateVal);

// Device-lock state (vendor-specific protocol only; other models 18). An
// answer of the wrong size gives 7.
int VUGetDeviceLockState(PDRIVE_INFO pDrive, uint8_t* ucDeviceLockState);
int VUSetDeviceLockState(PDRIVE_INFO pDrive, uint8_t ucDeviceLockState);
