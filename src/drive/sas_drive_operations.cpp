/*
 * Carries out maintenance operations on SAS drives: deriving the maximum address, formatting with
 * optional resizing and protection information, and downloading firmware. Input is checked as far
 * as possible before the first command goes out, because a format or download changes the drive.
 * FormatUnit builds its parameters, writes a new size if asked, formats and then refreshes the
 * record. DownloadMicrocodeSAS loads the whole image into memory, sends it in chunks and rereads
 * the drive's details. Functions return a QPX status and stop at the first failing step, except
 * that the refresh after a format is not checked.
 */
#include "drive/sas_drive_operations.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/scsi_commands.h"
#include "cmdset/scsi_max_address.h"
#include "drive/capacity_part_number.h"
#include "drive/model_detection_sata_sas.h"
#include "drive/nvme_discovery.h"

namespace {

// FORMAT UNIT CDB byte 1: FMTPINFO (bits 7-6), LONGLIST, FMTDATA, CMPLST.
constexpr unsigned char kFormatLongListWithData = 0x38;
// FMTPINFO value 10b in bits 7-6. Combined with the base value 0x38 it makes CDB byte 1 0xB8.
constexpr unsigned char kFmtpinfoType1 = 0x80;
// FMTPINFO value 11b, giving 0xF8 with the base value. Types 2 and 3 share it and are told apart
// by the protection field usage in the parameter header.
constexpr unsigned char kFmtpinfoType2Or3 = 0xC0;
constexpr unsigned char kProtectionFieldUsageType3 = 0x01;
// The exponent field is four bits wide, so 15 is the largest value it can hold.
constexpr unsigned char kMaxProtectionIntervalExponent = 15;

// Fills the CDB byte 1 and the parameter list header of the request; 6 for
// a protection type or interval exponent out of range.
int BuildFormat(const FORMAT_UNIT_REQUEST& request, unsigned char* pucCdbByte1,
                LONG_PARAM_LIST_HDR* pHeader) {
  // Fields that the request does not touch must go out as zero, since the whole header is sent to
  // the drive.
  memset(pHeader, 0, sizeof(*pHeader));
  *pucCdbByte1 = kFormatLongListWithData;
  switch (request.ucProtectionType) {
    case 0:
      break;
    case 1:
      *pucCdbByte1 |= kFmtpinfoType1;
      break;
    case 2:
    case 3:
      *pucCdbByte1 |= kFmtpinfoType2Or3;
      if (request.ucProtectionType == 3) pHeader->ucProtectionFieldUsage = kProtectionFieldUsageType3;
      if (request.ucProtectionIntExp > kMaxProtectionIntervalExponent) {
        LogMessage("FormatUnit", LOGLEVEL_ERROR,
                   "Invalid protection interval exponent value of %u in the format request!\n",
                   request.ucProtectionIntExp);
        return QPX_STATUS_INVALID_PARAMETER;
      }
      pHeader->ucProtectionInterval = request.ucProtectionIntExp;
      break;
    default:
      LogMessage("FormatUnit", LOGLEVEL_ERROR,
                 "Invalid protection type value %u in format unit request!\n",
                 request.ucProtectionType);
      return QPX_STATUS_INVALID_PARAMETER;
  }
  // FOV tells the drive to honour the other option bits, so it accompanies them. With none
  // requested the flags stay 0 and the drive uses its own defaults. A request that only disables
  // certification yields FOV and DCRT.
  if (request.bDisablePrimary || request.bDisableCert || request.bStopFormat) {
    pHeader->ucFlags = FORMAT_FLAG_FOV | ((request.bDisablePrimary & 1) ? FORMAT_FLAG_DPRY : 0) |
                       ((request.bDisableCert & 1) ? FORMAT_FLAG_DCRT : 0) |
                       ((request.bStopFormat & 1) ? FORMAT_FLAG_STPF : 0);
  }
  return QPX_STATUS_SUCCESS;
}

// Reads a whole image into a new buffer (released by the caller).
int ReadImage(const char* strFile, unsigned char** ppImage, size_t* pnSize) {
  struct stat st;
  if (stat(strFile, &st) != 0) {
    LogMessage("DownloadMicrocodeSAS", LOGLEVEL_ERROR, "Invalid file %s does not exist!\n", strFile);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // The size is tested while still signed and before the cast, so a zero or negative value never
  // reaches the allocation. An image of exactly the maximum size is accepted.
  if (!S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > SAS_MICROCODE_MAX_IMAGE_SIZE) {
    LogMessage("DownloadMicrocodeSAS", LOGLEVEL_ERROR,
               "Invalid image %s: %lld bytes (1 to %d bytes are sent)\n", strFile,
               static_cast<long long>(st.st_size), SAS_MICROCODE_MAX_IMAGE_SIZE);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  const size_t nSize = static_cast<size_t>(st.st_size);
  unsigned char* pImage = static_cast<unsigned char*>(calloc(1, nSize));
  if (!pImage) {
    LogMessage("DownloadMicrocodeSAS", LOGLEVEL_ERROR, "Failed to allocate %d bytes for image!\n",
               static_cast<int>(nSize));
    return QPX_STATUS_MALLOC_FAILED;
  }
  FILE* fp = fopen(strFile, "rb");
  if (!fp) {
    LogMessage("DownloadMicrocodeSAS", LOGLEVEL_ERROR, "Failed to open %s!\n", strFile);
    free(pImage);
    return QPX_STATUS_IO_ERROR;
  }
  const size_t nRead = fread(pImage, 1, nSize, fp);
  fclose(fp);
  // A file that shrank after stat() gives a short read. It is refused, because the rest of the
  // buffer would be zeros sent as firmware.
  if (nRead != nSize) {
    LogMessage("DownloadMicrocodeSAS", LOGLEVEL_ERROR, "Failed to read %d bytes!\n",
               static_cast<int>(nSize));
    free(pImage);
    return QPX_STATUS_IO_ERROR;
  }
  *ppImage = pImage;
  *pnSize = nSize;
  return QPX_STATUS_SUCCESS;
}

}  // namespace

// Works from the capacity that GetDriveCapacityUsingMPN reports in GB, converts it with
// IdemaSectorCount and stores the result in the SAS part of the record. The stored value is left
// alone when no capacity is obtained.
int GetNativeMaxAddressSAS(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  int nCapacityGB = 0;
  int nStatus = GetDriveCapacityUsingMPN(pDrive, &nCapacityGB);
  if (nStatus != QPX_STATUS_SUCCESS || nCapacityGB <= 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to get drive capacity using MPN, status = %d\n",
               nStatus);
    return nStatus;
  }
  pDrive->SASDriveInfo.ullNativeMaxAddress = IdemaSectorCount(nCapacityGB);
  return QPX_STATUS_SUCCESS;
}

int FormatUnit(PDRIVE_INFO pDrive, PFORMAT_UNIT_REQUEST pRequest) {
  if (!pDrive || !pRequest) return QPX_STATUS_INVALID_PARAMETER;
  // Tested before anything is sent, so a drive with TCG in any state above disabled is left
  // untouched.
  if (pDrive->eTCGStatus > TCG_STATUS_DISABLED) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Cannot Format Unit on %s as TCG is enabled!\n",
               pDrive->strDriveId);
    return QPX_STATUS_FORMAT_UNIT_FAIL_TCG_ENABLED;
  }
  unsigned char ucCdbByte1 = 0;
  LONG_PARAM_LIST_HDR header;
  // Runs ahead of the resize, so a bad protection type or exponent is refused before the drive's
  // mode data has been changed.
  int nStatus = BuildFormat(*pRequest, &ucCdbByte1, &header);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;

  if (pRequest->bResize) {
    // Both values are needed for a resize. Without bResize they are ignored and may be 0.
    if (pRequest->ullNumBlocks == 0 || pRequest->uiBlockSize == 0) {
      LogMessage(__func__, LOGLEVEL_ERROR,
                 "Invalid number of blocks (%llu) or block size (%lu) in format request!\n",
                 static_cast<unsigned long long>(pRequest->ullNumBlocks),
                 static_cast<unsigned long>(pRequest->uiBlockSize));
      return QPX_STATUS_INVALID_PARAMETER;
    }
    MODE_PARAM_OP modeData;
    // The current mode data is read first and passed on to the write, so the new block count and
    // size are applied on top of what the drive reported.
    nStatus = ReadResizeModeData(pDrive, &modeData);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
    nStatus = WriteResizeModeData(pDrive, &modeData, pRequest->ullNumBlocks, pRequest->uiBlockSize);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }

  // The size has to be written before this point for the format to use it. If the format fails,
  // that earlier write is not undone here.
  nStatus = SendFormatUnit(pDrive, ucCdbByte1, reinterpret_cast<unsigned char*>(&header));
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  // The format is done whatever the refresh of the drive's facts answers.
  RefreshDrive(pDrive);
  return QPX_STATUS_SUCCESS;
}

int DownloadMicrocodeSAS(PDRIVE_INFO pDrive, const char* strFirmwareFile) {
  if (!pDrive || !strFirmwareFile) return QPX_STATUS_INVALID_PARAMETER;
  unsigned char* pImage = nullptr;
  size_t nSize = 0;
  int nStatus = ReadImage(strFirmwareFile, &pImage, &nSize);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;

  // nSent is both the position in the image and the buffer offset given to the drive. An image of
  // two and a half chunks goes out as three writes at offsets of 0, 1 and 2 chunks, the last one
  // half a chunk long.
  for (size_t nSent = 0; nSent < nSize;) {
    const size_t nChunk = nSize - nSent < SAS_MICROCODE_CHUNK_SIZE ? nSize - nSent
                                                                   : SAS_MICROCODE_CHUNK_SIZE;
    nStatus = WriteBufferMicrocode(pDrive, static_cast<unsigned int>(nSent), pImage + nSent,
                                   static_cast<unsigned int>(nChunk));
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR,
                 "Write Buffer command failed with status %d after sending %d bytes!\n", nStatus,
                 static_cast<int>(nSent));
      // Sending stops at the first failed chunk. The earlier ones have already reached the drive,
      // and a new call starts again from offset 0.
      free(pImage);
      return nStatus;
    }
    nSent += nChunk;
  }
  free(pImage);

  // The new firmware may report different inquiry data, so the record is read again. This status
  // is also the return value: a failure here means the details could not be refreshed, although
  // every chunk was accepted.
  nStatus = GetDriveInfoFromInquiry(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Failed to update drive details after firmware update!\n");
  }
  return nStatus;
}
