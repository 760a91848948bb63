/*
 * Builds 256-byte RPMB frames in a buffer that is wiped on release, exchanges them with the drive
 * through Security Send and Security Receive, and turns the result field of the response into a
 * status. A request and its answer share one buffer, so the frame is cleared between the two. Key
 * programming and data writes fetch their outcome through ReadResult. Signed writes need the
 * current write counter first, which RPMBReadWriteCounter supplies for data and
 * RPMBConfigBlockRead for the configuration block. The two boot partition functions read that
 * block, change one bit and write it back signed.
 */
#include "cmdset/nvme_rpmb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/digest.h"
#include "base/file_utils.h"
#include "base/log.h"
#include "base/status.h"
#include "cmdset/nvme_commands.h"

namespace {

// Security protocol EAh in CDW10 bits 31:24, SP-specific 0001h in bits 23:8.
const uint32_t kRpmbCdw10 = 0xEAu << 24 | 0x0001u << 8;
const uint32_t kFrameBytes = sizeof(RPMBDATAFRAME);
// 256 + 512 = 768 bytes: the frame followed by the configuration block, which fills exactly one
// data sector, so a FrameBuffer of one sector holds the whole exchange.
const uint32_t kConfigExchangeBytes = kFrameBytes + sizeof(RPMBCONFIGBLOCK);
const int kStatusMacFailed = QPX_STATUS_SYSTEM_ERROR;

// Overwrites memory the compiler may not drop.
void Wipe(void* p, size_t n) {
  // The volatile access makes each zero store count as a side effect; a plain memset just before
  // the memory is released could be optimised away.
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

// The 32-byte authentication key from the caller's text, wiped on scope exit.
struct AuthKey {
  // Zero-filled first, so a key text shorter than 32 characters is padded with zero bytes. "abc"
  // gives 61 62 63 followed by 29 zeros, and the same padding has to apply when programming and
  // when signing.
  unsigned char aKey[RPMB_KEY_BYTES] = {0};
  explicit AuthKey(const char* strKey) {
    // strnlen stops at the terminator or at 32, so longer text is cut and the terminator is not
    // copied.
    if (strKey) memcpy(aKey, strKey, strnlen(strKey, RPMB_KEY_BYTES));
  }
  ~AuthKey() { Wipe(aKey, sizeof aKey); }
};

// A frame with its data sectors, wiped when released (it may hold the key).
struct FrameBuffer {
  // The frame occupies bytes 0 to 255 and the data sectors follow directly. That contiguity lets
  // one transfer, and one MAC calculation, cover both.
  std::vector<unsigned char> bytes;
  // The size is fixed here for the buffer's lifetime. With 8 sectors it is 256 + 8 * 512 = 4352
  // bytes, and a transfer must not exceed it.
  explicit FrameBuffer(uint32_t uiSectors) : bytes(kFrameBytes + uiSectors * RPMB_SECTOR_BYTES, 0) {}
  ~FrameBuffer() { Wipe(bytes.data(), bytes.size()); }
  PRPMBDATAFRAME Frame() { return reinterpret_cast<PRPMBDATAFRAME>(bytes.data()); }
  unsigned char* Data() { return bytes.data() + kFrameBytes; }
  // Leaves the data sectors as they are; Clear zeroes those as well.
  void ClearFrame() { memset(bytes.data(), 0, kFrameBytes); }
  void Clear() { memset(bytes.data(), 0, bytes.size()); }
};

// Sends the first uiBytes of the buffer. strFailure is a format that takes the drive id and then
// the status, in that order. pDrive is dereferenced on failure, so the public functions reject
// null before they get here.
int Send(PDRIVE_INFO pDrive, FrameBuffer& b, uint32_t uiBytes, const char* strFailure) {
  const int nStatus = NVMESecuritySend(pDrive, kRpmbCdw10, b.bytes.data(), uiBytes);
  if (nStatus != 0) LogMessage("RPMB", LOGLEVEL_ERROR, strFailure, pDrive->strDriveId, nStatus);
  return nStatus;
}

// Overwrites the buffer from its start, so the request must no longer be needed. A status of 0
// covers only the transfer; the RPMB outcome is in usResult and has to be checked separately.
int Receive(PDRIVE_INFO pDrive, FrameBuffer& b, uint32_t uiBytes, const char* strFailure) {
  const int nStatus = NVMESecurityReceive(pDrive, kRpmbCdw10, b.bytes.data(), uiBytes);
  if (nStatus != 0) LogMessage("RPMB", LOGLEVEL_ERROR, strFailure, pDrive->strDriveId, nStatus);
  return nStatus;
}

// MAC over bytes 223 to the end of nSectors data sectors.
int SignFrame(PDRIVE_INFO pDrive, FrameBuffer& b, uint32_t uiSectors, const AuthKey& key) {
  // For one sector the MAC covers 256 - 223 + 512 = 545 bytes. Target, nonce, counter, address,
  // sector count and message type all lie in that range, so they must be final before signing.
  unsigned char* pMac = HmacSha256(b.bytes.data() + RPMB_MAC_FROM,
                                   kFrameBytes - RPMB_MAC_FROM + uiSectors * RPMB_SECTOR_BYTES, key.aKey,
                                   sizeof key.aKey);
  if (pMac == nullptr) {
    LogMessage("RPMB", LOGLEVEL_ERROR, "Failed to compute the RPMB frame MAC for %s", pDrive->strDriveId);
    return kStatusMacFailed;
  }
  // The MAC field spans bytes 191 to 222, just below the signed range, so storing it does not
  // change what was signed.
  memcpy(b.Frame()->strKey_HMAC, pMac, RPMB_KEY_BYTES);
  // HmacSha256 hands over a heap block that is released here with free, after its contents are
  // wiped.
  Wipe(pMac, RPMB_KEY_BYTES);
  free(pMac);
  return 0;
}

// The result of the last authenticated write: request (type 5), then read.
int ReadResult(PDRIVE_INFO pDrive, FrameBuffer& b, const char* strReceiveFailure) {
  // Zeroes the data sectors too, so the key or the payload just sent does not stay in the buffer
  // during the result exchange.
  b.Clear();
  b.Frame()->usMessageType = RPMB_RESULT_READ;
  int nStatus = Send(pDrive, b, kFrameBytes, "Failed to send RPMB result request to %s, Status = %d");
  if (nStatus != 0) return nStatus;
  // Removes the request's own fields, so that what is read from the frame afterwards does not come
  // from the request.
  b.ClearFrame();
  nStatus = Receive(pDrive, b, kFrameBytes, strReceiveFailure);
  if (nStatus != 0) return nStatus;
  return GetQPXStatusFromRPMBStatus(b.Frame()->usResult);
}

// Byte 315 is the top byte of the RPMB support field in Identify Controller, the access size as a
// zero-based count of 512-byte units. A value of 7 gives 8 sectors; the result ranges from 1 to
// 256 and is never 0, so the chunk loops always advance.
uint32_t MaxTransferSectors(const DRIVE_INFO* pDrive) {
  const unsigned char* pIdentify = reinterpret_cast<const unsigned char*>(&pDrive->NVMEDriveInfo.sControllerIdentify);
  return static_cast<uint32_t>(pIdentify[315]) + 1;
}

// Prints one of the two lines and passes the status through unchanged, so a caller can report and
// return in one statement.
int Reported(int nStatus, const char* strSuccess, const char* strFailure) {
  puts(nStatus == 0 ? strSuccess : strFailure);
  return nStatus;
}

}  // namespace

// Only the low byte is judged. Bit 7 of it marks an expired write counter, so 0x80 matches no case
// and gives 181 even though its lower bits are zero.
int GetQPXStatusFromRPMBStatus(uint16_t usResult) {
  switch (usResult & 0xFF) {
    case RPMB_OP_SUCCESS: return 0;
    case RPMB_OP_GENERAL_FAILURE: return 177;
    case RPMB_OP_AUTH_FAILURE: return 178;
    case RPMB_OP_COUNTER_FAILURE: puts("Counter Failure."); return QPX_STATUS_INVALID_PARAMETER;
    case RPMB_OP_ADDRESS_FAILURE: puts("Address Failure."); return QPX_STATUS_INVALID_PARAMETER;
    case RPMB_OP_WRITE_FAILURE: puts("Write Failure."); return QPX_STATUS_IO_ERROR;
    case RPMB_OP_READ_FAILURE: puts("Read Failure."); return QPX_STATUS_IO_ERROR;
    case RPMB_OP_KEY_NOT_PROGRAMMED: return 179;
    case RPMB_OP_INVALID_CONFIG_BLOCK: return 180;
    default: return 181;
  }
}

// Key programming carries the key itself in the field that signed writes use for the MAC, and the
// frame is not signed. Null arguments return before anything is printed; later outcomes print one
// line.
int RPMBProgramAuthKey(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, const char* strKey) {
  if (pDrive == nullptr || strKey == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const AuthKey key(strKey);
  FrameBuffer b(0);
  b.Frame()->ucRPMBTarget = static_cast<uint8_t>(uiRPMBTarget);
  b.Frame()->usMessageType = RPMB_PROGRAM_KEY;
  memcpy(b.Frame()->strKey_HMAC, key.aKey, RPMB_KEY_BYTES);
  int nStatus = Send(pDrive, b, kFrameBytes, "Failed to send RPMB program key to %s, Status = %d");
  // The send status only tells that the frame was delivered. Whether the key was accepted comes
  // from the separate result request.
  if (nStatus == 0)
    nStatus = ReadResult(pDrive, b, "Failed to receieve RPMB program key result from %s, Status = %d");
  return Reported(nStatus, "Authentication Key program Successful.", "Authentication Key program Failed.");
}

// Reads the counter that the next signed data write has to carry. The output is assigned only on
// success, so after a failure the caller's variable keeps its old value.
int RPMBReadWriteCounter(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, uint32_t* uiOutWriteCounter) {
  if (pDrive == nullptr || uiOutWriteCounter == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  FrameBuffer b(0);
  b.Frame()->ucRPMBTarget = static_cast<uint8_t>(uiRPMBTarget);
  b.Frame()->usMessageType = RPMB_READ_WRITE_COUNTER;
  int nStatus = Send(pDrive, b, kFrameBytes, "Failed to send RPMB Read WriteCounter to %s, Status = %d");
  if (nStatus != 0) return nStatus;
  b.ClearFrame();
  nStatus = Receive(pDrive, b, kFrameBytes, "Failed to receieve RPMB Read WriteCounter result from %s, Status = %d");
  if (nStatus != 0) return nStatus;
  nStatus = GetQPXStatusFromRPMBStatus(b.Frame()->usResult);
  if (nStatus == 0) *uiOutWriteCounter = b.Frame()->uiWriteCounter;
  return nStatus;
}

// Splits the data into chunks no larger than the drive's limit and runs a full cycle for each:
// read counter, build, sign, send, read result. With a limit of 8, 20 sectors go out as 8, 8 and 4
// at addresses A, A + 8 and A + 16. A failure stops the loop, and chunks already written stay on
// the drive.
int RPMBDataWrite(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, const char* strKey, uint32_t ulRPMBAddr,
                  const unsigned char* pBuffer, uint32_t ulBufferSize) {
  const char* kSuccess = "RPMB data write Successful.";
  const char* kFailure = "RPMB data write Failed.";
  if (pDrive == nullptr || strKey == nullptr || (ulBufferSize != 0 && pBuffer == nullptr))
    return QPX_STATUS_INVALID_PARAMETER;
  const AuthKey key(strKey);
  const uint32_t uiMax = MaxTransferSectors(pDrive);
  FrameBuffer b(uiMax);
  // Integer division drops a trailing partial sector: 1300 bytes give 2 sectors, and the last 276
  // bytes are not written.
  uint32_t uiSectors = ulBufferSize / RPMB_SECTOR_BYTES;
  while (true) {
    uint32_t uiCounter = 0;
    // Read again for each chunk, because the drive advances the counter with every successful
    // authenticated write and rejects a frame that carries an old value.
    int nStatus = RPMBReadWriteCounter(pDrive, uiRPMBTarget, &uiCounter);
    if (nStatus != 0) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Failed to read WriteCounter %s, Status = %d", pDrive->strDriveId, nStatus);
      return Reported(nStatus, kSuccess, kFailure);
    }
    // Reached with 0 only when the input held no whole sector. The counter has been read by then,
    // so a drive without a programmed key still reports its failure.
    if (uiSectors == 0) return Reported(0, kSuccess, kFailure);
    const uint32_t uiChunk = uiSectors < uiMax ? uiSectors : uiMax;
    b.Clear();
    PRPMBDATAFRAME pFrame = b.Frame();
    pFrame->ucRPMBTarget = static_cast<uint8_t>(uiRPMBTarget);
    pFrame->uiWriteCounter = uiCounter;
    pFrame->ulAddress = ulRPMBAddr;
    pFrame->uiSectorCount = uiChunk;
    pFrame->usMessageType = RPMB_DATA_WRITE;
    memcpy(b.Data(), pBuffer, uiChunk * RPMB_SECTOR_BYTES);
    // Signing comes after the data copy and the last frame field; a change made after it would
    // invalidate the MAC.
    nStatus = SignFrame(pDrive, b, uiChunk, key);
    if (nStatus == 0)
      nStatus = Send(pDrive, b, kFrameBytes + uiChunk * RPMB_SECTOR_BYTES,
                     "Failed to send Write RPMB data to %s, Status = %d");
    if (nStatus == 0)
      nStatus = ReadResult(pDrive, b, "Failed to receieve RPMB data write result from %s, Status = %d");
    if (nStatus != 0) return Reported(nStatus, kSuccess, kFailure);
    // The source pointer advances in bytes, while the RPMB address advances in sectors.
    pBuffer += uiChunk * RPMB_SECTOR_BYTES;
    ulRPMBAddr += uiChunk;
    uiSectors -= uiChunk;
    if (uiSectors == 0) return Reported(0, kSuccess, kFailure);
  }
}

// Requests carry no MAC and need no key. Zero sectors skip the loop, print success and leave the
// file untouched. When a later chunk fails, the sectors of earlier chunks are already in the file.
int RPMBDataRead(PDRIVE_INFO pDrive, uint32_t uiRPMBTarget, uint32_t ulRPMBAddr, uint32_t uiSectorCount,
                 const char* strOutFile) {
  const char* kSuccess = "RPMB data read Successful.";
  const char* kFailure = "RPMB data read Failed.";
  if (pDrive == nullptr || strOutFile == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const uint32_t uiMax = MaxTransferSectors(pDrive);
  FrameBuffer b(uiMax);
  while (uiSectorCount > 0) {
    const uint32_t uiChunk = uiSectorCount < uiMax ? uiSectorCount : uiMax;
    b.Clear();
    b.Frame()->ucRPMBTarget = static_cast<uint8_t>(uiRPMBTarget);
    b.Frame()->ulAddress = ulRPMBAddr;
    b.Frame()->uiSectorCount = uiChunk;
    b.Frame()->usMessageType = RPMB_DATA_READ;
    int nStatus = Send(pDrive, b, kFrameBytes, "Failed to send Read RPMB data to %s, Status = %d");
    if (nStatus == 0) {
      b.ClearFrame();
      nStatus = Receive(pDrive, b, kFrameBytes + uiChunk * RPMB_SECTOR_BYTES,
                        "Failed to receieve RPMB data Read result from %s, Status = %d");
    }
    // The result is checked before the file is written, so data from a rejected read is not
    // appended.
    if (nStatus == 0) nStatus = GetQPXStatusFromRPMBStatus(b.Frame()->usResult);
    if (nStatus == 0) {
      nStatus = WriteBinaryFile(strOutFile, b.Data(), static_cast<int>(uiChunk * RPMB_SECTOR_BYTES), true);
      if (nStatus != 0)
        LogMessage(__func__, LOGLEVEL_ERROR, "Failed to write receieved RPMB data into output file. %s, Status = %d",
                   strOutFile, nStatus);
    }
    if (nStatus != 0) return Reported(nStatus, kSuccess, kFailure);
    ulRPMBAddr += uiChunk;
    uiSectorCount -= uiChunk;
  }
  return Reported(0, kSuccess, kFailure);
}

// Returns the block together with the write counter from the same response, the pair that
// RPMBConfigBlockWrite needs. Both outputs are assigned only after the result reports success.
int RPMBConfigBlockRead(PDRIVE_INFO pDrive, PRPMBCONFIGBLOCK pRPMBConfigBlock, uint32_t* uiOutCBWriteCounter) {
  if (pDrive == nullptr || pRPMBConfigBlock == nullptr || uiOutCBWriteCounter == nullptr)
    return QPX_STATUS_INVALID_PARAMETER;
  FrameBuffer b(1);
  b.Frame()->uiSectorCount = 1;
  b.Frame()->usMessageType = RPMB_CONFIG_BLOCK_READ;
  int nStatus = Send(pDrive, b, kFrameBytes, "Failed to send Read RPMB Configblock data to %s, Status = %d");
  if (nStatus != 0) return nStatus;
  b.Clear();
  nStatus = Receive(pDrive, b, kConfigExchangeBytes,
                    "Failed to receieve RPMB ConfigBlock data read result from %s, Status = %d");
  if (nStatus != 0) return nStatus;
  nStatus = GetQPXStatusFromRPMBStatus(b.Frame()->usResult);
  if (nStatus != 0) return nStatus;
  memcpy(pRPMBConfigBlock, b.Data(), sizeof(RPMBCONFIGBLOCK));
  *uiOutCBWriteCounter = b.Frame()->uiWriteCounter;
  return 0;
}

// The counter should come from a RPMBConfigBlockRead made just before, since another configuration
// write in between makes it stale. The whole 512-byte block is replaced, so callers start from the
// block they read.
int RPMBConfigBlockWrite(PDRIVE_INFO pDrive, uint32_t uiCBWriteCounter, const RPMBCONFIGBLOCK* sRPMBConfigBlock,
                         const char* strKey) {
  if (pDrive == nullptr || sRPMBConfigBlock == nullptr || strKey == nullptr) return QPX_STATUS_INVALID_PARAMETER;
  const AuthKey key(strKey);
  FrameBuffer b(1);
  b.Frame()->uiWriteCounter = uiCBWriteCounter;
  b.Frame()->uiSectorCount = 1;
  b.Frame()->usMessageType = RPMB_CONFIG_BLOCK_WRITE;
  memcpy(b.Data(), sRPMBConfigBlock, sizeof(RPMBCONFIGBLOCK));
  int nStatus = SignFrame(pDrive, b, 1, key);
  if (nStatus == 0) nStatus = Send(pDrive, b, kConfigExchangeBytes, "Failed to send Write RPMB data to %s, Status = %d");
  if (nStatus != 0) return nStatus;
  b.ClearFrame();
  nStatus = Receive(pDrive, b, kFrameBytes, "Failed to receieve RPMB data write result from %s, Status = %d");
  if (nStatus != 0) return nStatus;
  return GetQPXStatusFromRPMBStatus(b.Frame()->usResult);
}

// Read, modify, write: only bit 0 of the first byte changes and the other bytes go back as read.
// If the bit is already set, nothing is written and the result is 0.
int RPMBConfigEnableBPProtection(PDRIVE_INFO pDrive, const char* strKey) {
  RPMBCONFIGBLOCK sBlock;
  uint32_t uiCounter = 0;
  int nStatus = RPMBConfigBlockRead(pDrive, &sBlock, &uiCounter);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Read RPMB Config Block %s, Status = %d",
               pDrive ? pDrive->strDriveId : "", nStatus);
    return nStatus;
  }
  if (sBlock.ucBPProtection & RPMB_BP_PROTECTION_ENABLED) {
    puts("Boot Partition Protection already enabled.");
    return 0;
  }
  sBlock.ucBPProtection |= RPMB_BP_PROTECTION_ENABLED;
  nStatus = RPMBConfigBlockWrite(pDrive, uiCounter, &sBlock, strKey);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Write RPMB Config Block %s, Status = %d", pDrive->strDriveId,
               nStatus);
    return nStatus;
  }
  puts("Boot Partition Protection has been Enabled.");
  return 0;
}

// Any non-zero uiBPID selects boot partition 1. Asking for the state the partition already has
// counts as success and sends no write.
int RPMBConfigBPLock(PDRIVE_INFO pDrive, uint32_t uiBPID, uint32_t uiLock, const char* strKey) {
  const char* kSuccess = "Boot Partition operation successful.";
  const char* kFailure = "Boot Partition operation Failed.";
  RPMBCONFIGBLOCK sBlock;
  uint32_t uiCounter = 0;
  int nStatus = RPMBConfigBlockRead(pDrive, &sBlock, &uiCounter);
  if (nStatus != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Read RPMB Config Block %s, Status = %d",
               pDrive ? pDrive->strDriveId : "", nStatus);
    return Reported(nStatus, kSuccess, kFailure);
  }
  const uint8_t ucBit = uiBPID != 0 ? RPMB_BPID1_LOCKED : RPMB_BPID0_LOCKED;
  const uint32_t uiNow = (sBlock.ucBPLock & ucBit) ? 1 : 0;
  if (uiNow == uiLock) {
    fputs(uiLock ? "Boot Partition specified is already locked.\n" : "Boot Partition specified is already unlocked.\n",
          stdout);
    return Reported(0, kSuccess, kFailure);
  }
  // Touches only the chosen partition's bit. With ucBPLock 0x01, locking partition 1 gives 0x01 |
  // 0x02 = 0x03; unlocking partition 0 from there gives 0x02.
  sBlock.ucBPLock = static_cast<uint8_t>((uiLock & 1) ? sBlock.ucBPLock | ucBit : sBlock.ucBPLock & ~ucBit);
  nStatus = RPMBConfigBlockWrite(pDrive, uiCounter, &sBlock, strKey);
  if (nStatus != 0)
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to Write RPMB Config Block %s, Status = %d", pDrive->strDriveId,
               nStatus);
  return Reported(nStatus, kSuccess, kFailure);
}
