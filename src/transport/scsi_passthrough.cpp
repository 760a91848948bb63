/*
 * Sends one command block to a drive as a single SG_IO request and turns the host's reply into a
 * status. SendSCSICommand only forwards to SendSCSIRequest, which checks the arguments, fills the
 * request header, sends it on the caller's handle or on one opened for this command, and judges
 * the reply in the order ioctl result, time-out, check condition, SCSI status. gTimedOutDevices
 * links the calls: a time-out inside an open run scope adds the device, later commands to it are
 * refused before sending, and the end of the outermost scope empties the set.
 */
#include "transport/scsi_passthrough.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/log.h"
#include "base/status.h"
#include "platform/platform.h"
#include "transport/read_memo.h"
#include "transport/run_scope.h"

namespace {

// SG_IO reply info word, bit 0: the host reported a check condition.
constexpr unsigned int SG_INFO_CHECK_CONDITION = 0x1;
// The sense buffer length travels in one byte of the SG_IO header.
constexpr unsigned int SG_MAX_SENSE_LENGTH = UCHAR_MAX;
// Host and driver status of a command the host gave up on.
constexpr unsigned short SG_HOST_TIME_OUT = 0x03;    // DID_TIME_OUT
constexpr unsigned short SG_DRIVER_TIME_OUT = 0x06;  // DRIVER_TIMEOUT (low 4 bits)
constexpr unsigned short SG_DRIVER_STATUS_MASK = 0x0F;

constexpr uint8_t kSenseKeyNotReady = 0x02;
constexpr uint8_t kAscLogicalUnitNotReady = 0x04;

// Devices that let a command time out in this run: a hung device is not
// asked again, so that it costs one time-out, not one per command.
std::set<std::string> gTimedOutDevices;

// The key is the drive id text, so records with the same id share one entry. strnlen bounds the
// read when the field has no terminating zero.
std::string DeviceName(const DRIVE_INFO* pDrive) {
  return std::string(pDrive->strDriveId, strnlen(pDrive->strDriveId, sizeof pDrive->strDriveId));
}

bool IsTimeOut(const sg_io_hdr_t& hdr) {
  // The high four bits of the driver status can carry a separate hint and are masked off: 0x16 &
  // 0x0F is 0x06, a time-out.
  return hdr.host_status == SG_HOST_TIME_OUT || (hdr.driver_status & SG_DRIVER_STATUS_MASK) == SG_DRIVER_TIME_OUT;
}

// "Sense data: 0x70 0x00 ... " with a line break and two blanks after every
// tenth byte when more follow, and a final line break.
std::string FormatSenseDump(const unsigned char* pSense, unsigned int nBytes) {
  std::string strDump = "Sense data: ";
  char strByte[8];
  for (unsigned int i = 0; i < nBytes; ++i) {
    snprintf(strByte, sizeof strByte, "0x%02x ", pSense[i]);
    strDump += strByte;
    if ((i + 1) % 10 == 0 && i + 1 < nBytes) strDump += "\n  ";
  }
  strDump += "\n";
  return strDump;
}

// The sense bytes written: at most the sense length that was asked for,
// whatever the host says it wrote.
unsigned int SenseWritten(const sg_io_hdr_t& hdr) {
  if (hdr.sbp == nullptr) return 0;
  return hdr.sb_len_wr < hdr.mx_sb_len ? hdr.sb_len_wr : hdr.mx_sb_len;
}

void LogCheckCondition(const sg_io_hdr_t& hdr, const unsigned char* pSense) {
  const unsigned int nWritten = SenseWritten(hdr);
  if (nWritten > 0 && pSense != nullptr) {
    LogMessage("SendSCSICommand", LOGLEVEL_ERROR, "SCSI Command Failed. %s\n",
               FormatSenseDump(pSense, nWritten).c_str());
  }
  // masked_status is the status byte shifted right by one, so 0x02 tests as 1; the log shows the
  // unshifted byte.
  if (hdr.masked_status != 0) LogMessage("SendSCSICommand", LOGLEVEL_ERROR, "SCSI status=0x%x\n", hdr.status);
  if (hdr.host_status != 0) LogMessage("SendSCSICommand", LOGLEVEL_ERROR, "Host_status=0x%x\n", hdr.host_status);
  if (hdr.driver_status != 0) {
    LogMessage("SendSCSICommand", LOGLEVEL_ERROR, "Driver_status=0x%x\n", hdr.driver_status);
  }
}

}  // namespace

bool IsLogicalUnitNotReady(const unsigned char* pSense, unsigned int nBytes) {
  if (pSense == nullptr || nBytes == 0) return false;
  // The mask drops the valid bit and bit 0, so F0h and 71h both count as fixed. Anything else is
  // read by the descriptor offsets.
  const bool bFixed = (pSense[0] & 0x7E) == 0x70;  // 70h, 71h; else descriptor (72h, 73h)
  const unsigned int nKeyByte = bFixed ? 2 : 1, nAscByte = bFixed ? 12 : 2;
  // The ASC byte must lie inside the data: fixed format needs at least 13 bytes, descriptor format
  // at least 3.
  if (nBytes <= nAscByte) return false;
  return (pSense[nKeyByte] & 0x0F) == kSenseKeyNotReady && pSense[nAscByte] == kAscLogicalUnitNotReady;
}

bool HasDeviceTimedOut(const DRIVE_INFO* pDrive) {
  return pDrive != nullptr && gTimedOutDevices.count(DeviceName(pDrive)) != 0;
}

void ForgetTimedOutDevices() { gTimedOutDevices.clear(); }

void ForgetDeviceTimeOut(const DRIVE_INFO* pDrive) {
  if (pDrive != nullptr) gTimedOutDevices.erase(DeviceName(pDrive));
}

int SendSCSICommand(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, SCSI_DATA_TRANSFER DataTransfer,
                    unsigned char* pCdb, unsigned int* pnCdbLength, unsigned char* pBuffer,
                    unsigned int* pnBufferSize, unsigned char* pSenseData,
                    unsigned int* pnSenseDataSize, int nTimeOut) {
  return SendSCSIRequest(pDrive, pDriveHandle, DataTransfer, pCdb, pnCdbLength, pBuffer, pnBufferSize,
                         pSenseData, pnSenseDataSize, nTimeOut, nullptr);
}

int SendSCSIRequest(PDRIVE_INFO pDrive, PDRIVEHANDLE pDriveHandle, SCSI_DATA_TRANSFER DataTransfer,
                    unsigned char* pCdb, unsigned int* pnCdbLength, unsigned char* pBuffer,
                    unsigned int* pnBufferSize, unsigned char* pSenseData,
                    unsigned int* pnSenseDataSize, int nTimeOut, unsigned int* pnResidual) {
  if (pDrive == nullptr || pCdb == nullptr || pnCdbLength == nullptr || *pnCdbLength == 0 ||
      *pnCdbLength > SCSI_MAX_CDB_LENGTH || nTimeOut < 0) {
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // Cleared before the later exits, so a command that is refused or whose drive cannot be opened
  // leaves no old count behind.
  if (pnResidual != nullptr) *pnResidual = 0;
  unsigned int nSenseSize = (pSenseData != nullptr && pnSenseDataSize != nullptr) ? *pnSenseDataSize : 0;
  // The header field holds one byte: the cast below would cut a size of 300 to 44, so it is held
  // at 255.
  if (nSenseSize > SG_MAX_SENSE_LENGTH) nSenseSize = SG_MAX_SENSE_LENGTH;
  if (nSenseSize > 0) memset(pSenseData, 0, nSenseSize);

  sg_io_hdr_t hdr;
  memset(&hdr, 0, sizeof hdr);
  switch (DataTransfer) {
    case SCSI_DATA_IN:
    case SCSI_DATA_OUT:
      // An empty transfer may come without a buffer, but the length pointer is needed even then.
      if (pnBufferSize == nullptr || (pBuffer == nullptr && *pnBufferSize != 0)) {
        return QPX_STATUS_INVALID_PARAMETER;
      }
      hdr.dxfer_direction = DataTransfer == SCSI_DATA_IN ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
      hdr.dxfer_len = *pnBufferSize;
      hdr.dxferp = pBuffer;
      break;
    case SCSI_NO_DATA:
      hdr.dxfer_direction = SG_DXFER_NONE;
      break;
    default:
      return QPX_STATUS_INVALID_PARAMETER;
  }
  hdr.interface_id = 'S';
  hdr.cmd_len = static_cast<unsigned char>(*pnCdbLength);
  hdr.mx_sb_len = static_cast<unsigned char>(nSenseSize);
  hdr.cmdp = pCdb;
  hdr.sbp = nSenseSize > 0 ? pSenseData : nullptr;
  // Multiplied in 64 bits: 5000000 s is 5000000000 ms, more than 32 bits hold, and is capped at
  // UINT_MAX.
  const uint64_t ullTimeoutMs = static_cast<uint64_t>(nTimeOut) * 1000u;
  hdr.timeout = ullTimeoutMs > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(ullTimeoutMs);

  if (HasDeviceTimedOut(pDrive)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command %02Xh not sent: %s did not answer earlier in this run\n",
               pCdb[0], pDrive->strDriveId);
    return QPX_STATUS_IO_ERROR;
  }
  // Dropped before the request goes out, because a command that then fails or times out may still
  // have changed the drive.
  if (!IsReadOnlyCommandBlock(pCdb, *pnCdbLength)) ForgetDriveReads(pDrive->strDriveId);

  int nRetVal;
  int nErrno;
  if (pDriveHandle != nullptr) {
    nRetVal = PlatformDeviceSgIo(pDriveHandle->fd, &hdr);
    // Kept at once, since later calls such as logging may overwrite errno.
    nErrno = errno;
  } else {
    PDRIVEHANDLE pHandle = nullptr;
    const int nStatus = OpenDrive(pDrive, &pHandle, false);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    nRetVal = PlatformDeviceSgIo(pHandle->fd, &hdr);
    nErrno = errno;
    CloseDrive(pHandle);
  }

  if (nRetVal < 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "IOCTL Failed! nRetVal = %d errno = %d\n", nRetVal, nErrno);
    return QPX_STATUS_IO_ERROR;
  }
  // No return here: the Linux SG_IO reply also sets the info bit tested below for a non-zero host
  // or driver status, so a time-out is turned into a failure there.
  if (IsTimeOut(hdr)) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Command %02Xh timed out on %s after %d s\n", pCdb[0], pDrive->strDriveId,
               nTimeOut);
    // Recorded only inside a run, because the end of a run is what empties the set.
    if (IsTransportRunOpen()) gTimedOutDevices.insert(DeviceName(pDrive));
  }
  if (pnResidual != nullptr && hdr.resid > 0) *pnResidual = static_cast<unsigned int>(hdr.resid);
  if (hdr.info & SG_INFO_CHECK_CONDITION) {
    LogCheckCondition(hdr, hdr.sbp != nullptr ? pSenseData : nullptr);
    // Without a sense buffer SenseWritten gives 0, so this test is false and the result is an I/O
    // error.
    if (IsLogicalUnitNotReady(pSenseData, SenseWritten(hdr))) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Drive %s is not ready (busy), command %02Xh not run\n",
                 pDrive->strDriveId, pCdb[0]);
      return QPX_STATUS_DRIVE_IS_BUSY;
    }
    return QPX_STATUS_IO_ERROR;
  }
  if (pDrive->eDriveType == SAS && hdr.status != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "SCSI status=0x%x\n", hdr.status);
    return QPX_STATUS_IO_ERROR;
  }
  return QPX_STATUS_SUCCESS;
}
