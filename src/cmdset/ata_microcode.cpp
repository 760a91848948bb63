/*
 * Sends a firmware image to a SATA drive in chunks and activates it. The stored identify words and
 * the kind of connection decide the chunk size; PlanMicrocodeDownload turns it into a number of
 * chunks and a subcommand before anything is sent. The download loop then sends the chunks in
 * order over one held handle, and after each one the count register of the answer decides whether
 * to go on. With the deferred override the image is only transferred, and AtaActivateMicrocode has
 * to follow to put it to use.
 */
#include "cmdset/ata_microcode.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/log.h"
#include "base/status.h"
#include "cmdset/ata_commands.h"
#include "transport/device_handle.h"

namespace {

// IDENTIFY DEVICE words: 83 and 86 bit 0 DOWNLOAD MICROCODE supported and
// enabled; 234 and 235 the minimum and maximum blocks of one command in
// offset mode.
constexpr int kWordCommandSet2 = 83;
constexpr int kWordCommandSet2Enabled = 86;
constexpr unsigned short kBitDownloadMicrocode = 0x0001;
constexpr int kWordMinBlocks = 234;
constexpr int kWordMaxBlocks = 235;

constexpr int kRaidChunkBlocks = 127;
constexpr int kUsbChunkBlocks = 240;
constexpr int kJV624ChunkBlocks = 5;
constexpr int kDefaultChunkBlocks = 255;
constexpr unsigned short kNoMinimum = 0xFFFF;
// The block offset travels in LBA mid and high.
constexpr int kLastBlockOffset = 0xFFFF;

// Answers in the count register.
constexpr unsigned char kCountMoreExpected = 1;
constexpr unsigned char kCountComplete = 2;

// The first match wins: the RAID controller's fixed size, then the drive's minimum for a directly
// attached drive in IDE mode, then the fixed USB size, and last the size worked out from the
// drive's limits. A minimum of 1 with a maximum of 128 gives 128 blocks; with a maximum of 255 or
// more it gives 255, or 5 on a JV624.
int ChunkBlocks(const DRIVE_INFO* pDrive, int nMin, int nMax, bool bIdeMode) {
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  if (sata.eRAIDController == JX_RAID) return kRaidChunkBlocks;
  // FFFFh counts as no stated minimum, so single blocks are sent.
  if (sata.eRAIDController == NONE && !sata.bUSBSATADevice && bIdeMode) return nMin == kNoMinimum ? 1 : nMin;
  int nBlocks;
  if (nMin > kDefaultChunkBlocks) {
    nBlocks = nMin;
  } else if (nMax <= kDefaultChunkBlocks - 1) {
    nBlocks = nMax;
  } else {
    nBlocks = pDrive->eModel == JV624 ? kJV624ChunkBlocks : kDefaultChunkBlocks;
  }
  return sata.bUSBSATADevice ? kUsbChunkBlocks : nBlocks;
}

// Whether the controller runs in IDE mode; a failing query counts as IDE.
bool IsIdeMode(PDRIVE_INFO pDrive) {
  // The answer matters only for a drive without RAID controller and USB bridge, where IDE mode
  // makes the chunks as small as the drive's minimum.
  bool bAhci = false;
  if (CheckForAhciMode(pDrive, bAhci) != QPX_STATUS_SUCCESS) {
    LogMessage("AtaDownloadMicrocode", LOGLEVEL_INFO, "Failed to determine AHCI mode, assuming IDE mode for download\n");
    return true;
  }
  return !bAhci;
}

// A handle held across a sequence of commands, when the drive is not reached
// through the RAID library; closed with the object.
class HeldDrive {
 public:
  ~HeldDrive() { CloseDrive(m_pHandle); }
  int Open(PDRIVE_INFO pDrive) {
    // Get() stays null in this case, and the commands go out without a handle.
    if (pDrive->sAvagoRaidInfo.bIsMegaRAID) return QPX_STATUS_SUCCESS;
    // Call Open once per object: a second call would overwrite the first handle, which would then
    // not be closed.
    const int nStatus = OpenDrive(pDrive, &m_pHandle, true);
    if (nStatus != QPX_STATUS_SUCCESS) {
      m_pHandle = nullptr;
      LogMessage("OpenDrive", LOGLEVEL_ERROR, "Failed to open handle to %s\n", pDrive->strDriveId);
    }
    return nStatus;
  }
  PDRIVEHANDLE Get() const { return m_pHandle; }

 private:
  PDRIVEHANDLE m_pHandle = nullptr;
};

// Judges the count register after chunk nChunk (1-based) of nChunks.
int JudgeChunkAnswer(unsigned char ucCount, int nChunk, int nChunks, int nBlocksSent) {
  // The drive and the plan must agree on where the image ends; a drive that is done too early or
  // still waits after the last chunk makes the download fail. A count other than 1 or 2 is only
  // logged and the download goes on.
  const bool bLast = nChunk == nChunks;
  if (ucCount == kCountComplete) {
    if (!bLast) {
      LogMessage("AtaDownloadMicrocode", LOGLEVEL_ERROR, "Device indicates download complete, but more data available");
      return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
    }
    LogMessage("AtaDownloadMicrocode", LOGLEVEL_INFO, "Firmware Update completed");
  } else if (ucCount == kCountMoreExpected) {
    if (bLast) {
      LogMessage("AtaDownloadMicrocode", LOGLEVEL_ERROR,
                 "Device indicates download incomplete, but no data available. Transferred %d blocks.", nBlocksSent);
      return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
    }
    LogMessage("AtaDownloadMicrocode", LOGLEVEL_INFO, "Download in progress.  Transferred %d blocks", nBlocksSent);
  } else {
    LogMessage("AtaDownloadMicrocode", LOGLEVEL_WARNING,
               "Sector count(%d) must be either 1 or 2 in download Microcode response.", ucCount);
  }
  return QPX_STATUS_SUCCESS;
}

}  // namespace

int PlanMicrocodeDownload(const DRIVE_INFO* pDrive, int nImageSize, unsigned short usMinBlocks,
                          unsigned short usMaxBlocks, bool bIdeMode, int nOverride, PMICROCODE_PLAN pPlan) {
  // A zero minimum could become the chunk size in IDE mode and lead to a division by zero below.
  if (!pDrive || !pPlan || nImageSize <= 0 || nImageSize % ATA_SECTOR_SIZE != 0 || usMinBlocks == 0)
    return QPX_STATUS_INVALID_PARAMETER;
  // A maximum of 0 means that the drive states none.
  const int nMax = usMaxBlocks == 0 ? kDefaultChunkBlocks : usMaxBlocks;
  const int nChunkBlocks = ChunkBlocks(pDrive, usMinBlocks, nMax, bIdeMode);
  const int nImageBlocks = nImageSize / ATA_SECTOR_SIZE;
  pPlan->nChunkBlocks = nChunkBlocks;
  // Rounds up. An image of 1,048,576 bytes has 2048 blocks; with chunks of 255 that makes 9
  // chunks, the last one of 2048 - 8 * 255 = 8 blocks. If the division leaves no rest, the last
  // chunk is a full one.
  pPlan->nChunks = nImageBlocks / nChunkBlocks + (nImageBlocks % nChunkBlocks ? 1 : 0);
  pPlan->nLastBlocks = nImageBlocks - (pPlan->nChunks - 1) * nChunkBlocks;
  // The override wins even when the image fits into one chunk.
  if (nOverride == ATA_MICROCODE_OVERRIDE_DEFERRED) {
    pPlan->ucSubcommand = ATA_MICROCODE_OFFSETS_DEFERRED;
  } else {
    pPlan->ucSubcommand = pPlan->nChunks == 1 ? ATA_MICROCODE_SINGLE_ACTIVATE : ATA_MICROCODE_OFFSETS_ACTIVATE;
  }
  // The 16-bit block offset would wrap: the drive would overwrite the start
  // of the image.
  if (static_cast<long long>(pPlan->nChunks - 1) * nChunkBlocks > kLastBlockOffset) {
    // Only the start of the last chunk has to fit into 16 bits: with chunks of 255 blocks, 258
    // chunks pass (offset 65535) and 259 do not. The plan is already filled in at this point and
    // must not be used after the error.
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware Image size is invalid : %d", nImageSize);
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  return QPX_STATUS_SUCCESS;
}

int AtaDownloadMicrocode(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nImageSize,
                         PATA_TASKFILE pPreviousTaskFile, int nOverride) {
  if (!pDrive || !pBuffer) return QPX_STATUS_INVALID_PARAMETER;
  // Tested here as well as in the plan, so that a bad image size is reported as an invalid image
  // and not as an invalid parameter.
  if (nImageSize <= 0 || nImageSize % ATA_SECTOR_SIZE != 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware Image size is invalid : %d", nImageSize);
    LogMessage(__func__, LOGLEVEL_ERROR, "Update Firmware Entry 1");
    return QPX_STATUS_INVALID_FIRMWARE_IMAGE_FILE;
  }
  const unsigned short usMin = StoredIdentifyWord(pDrive, kWordMinBlocks);
  // Support and enabling are separate bits and both must be set. These are the stored identify
  // words; no new IDENTIFY DEVICE is sent.
  if (!(StoredIdentifyWord(pDrive, kWordCommandSet2) & kBitDownloadMicrocode) ||
      !(StoredIdentifyWord(pDrive, kWordCommandSet2Enabled) & kBitDownloadMicrocode) || usMin == 0) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Drive doesn't support DOWNLOAD MICROCODE command");
    return QPX_STATUS_COMMAND_NOT_SUPPORTED;
  }
  const unsigned short usMax = StoredIdentifyWord(pDrive, kWordMaxBlocks);
  LogMessage(__func__, LOGLEVEL_INFO, "Download Micro Code - Min Blocks : %d, Max Blocks %d", usMin,
             usMax == 0 ? kDefaultChunkBlocks : usMax);
  MICROCODE_PLAN plan;
  int nStatus = PlanMicrocodeDownload(pDrive, nImageSize, usMin, usMax, IsIdeMode(pDrive), nOverride, &plan);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  LogMessage(__func__, LOGLEVEL_INFO, "Download Microcode, Chunk size %d", plan.nChunkBlocks);

  const size_t nChunkBytes = static_cast<size_t>(plan.nChunkBlocks) * ATA_SECTOR_SIZE;
  std::unique_ptr<unsigned char[]> pChunk(new (std::nothrow) unsigned char[nChunkBytes]);
  if (!pChunk) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to allocate memory for sending firmware image");
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  // Closes the handle on every way out of the loop below, the error returns included.
  HeldDrive drive;
  if ((nStatus = drive.Open(pDrive)) != QPX_STATUS_SUCCESS) return nStatus;

  int nBlocksSent = 0;
  for (int nChunk = 1; nChunk <= plan.nChunks; ++nChunk) {
    // Only the last chunk may be shorter; it uses the front part of the buffer, and nBytes tells
    // the transport how much of it counts.
    const int nBlocks = nChunk == plan.nChunks ? plan.nLastBlocks : plan.nChunkBlocks;
    int nBytes = nBlocks * ATA_SECTOR_SIZE;
    memcpy(pChunk.get(), pBuffer + static_cast<size_t>(nBlocksSent) * ATA_SECTOR_SIZE, static_cast<size_t>(nBytes));
    ATA_TASKFILE tf;
    memset(&tf, 0, sizeof(tf));
    tf.input.ucFeatures = plan.ucSubcommand;
    // The block count and the offset are each split into two bytes: 300 blocks (012Ch) put 2Ch
    // here and 01h into the next register, and offset 510 (01FEh) puts FEh into LBA mid and 01h
    // into LBA high.
    tf.input.ucSectorCount = static_cast<uint8_t>(nBlocks);
    tf.input.ucSectorNumber = static_cast<uint8_t>(nBlocks >> 8);
    tf.input.ucCylinderLow = static_cast<uint8_t>(nBlocksSent);
    tf.input.ucCylinderHigh = static_cast<uint8_t>(nBlocksSent >> 8);
    tf.input.ucCommand = ATA_DOWNLOAD_MICROCODE;
    nStatus = RefineATAStatus(SendATACommand(pDrive, drive.Get(), ATA_DATA_OUT, &tf, pPreviousTaskFile,
                                             pChunk.get(), &nBytes, ATA_MICROCODE_TIMEOUT_S),
                              tf);
    if (nStatus != QPX_STATUS_SUCCESS) {
      LogMessage(__func__, LOGLEVEL_ERROR, "Download microcode failed on %s at block %d, Error - %d",
                 pDrive->strDriveId, nBlocksSent, nStatus);
      // A failed chunk ends the download without a retry; a new call starts again at block 0.
      return nStatus;
    }
    // Advanced before the answer is judged, so the messages there include the chunk just sent.
    nBlocksSent += nBlocks;
    nStatus = JudgeChunkAnswer(tf.output.ucSectorCount, nChunk, plan.nChunks, nBlocksSent);
    if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  }
  return QPX_STATUS_SUCCESS;
}

// Sends the same command as the download, but with the activate subcommand and no data.
int AtaActivateMicrocode(PDRIVE_INFO pDrive) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  HeldDrive drive;
  int nStatus = drive.Open(pDrive);
  if (nStatus != QPX_STATUS_SUCCESS) return nStatus;
  ATA_TASKFILE tf;
  memset(&tf, 0, sizeof(tf));
  tf.input.ucFeatures = ATA_MICROCODE_ACTIVATE;
  tf.input.ucCommand = ATA_DOWNLOAD_MICROCODE;
  nStatus = RefineATAStatus(
      SendATACommand(pDrive, drive.Get(), ATA_NO_DATA, &tf, nullptr, nullptr, nullptr, ATA_MICROCODE_TIMEOUT_S), tf);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Firmware Activation failed on %s, Error - %d", pDrive->strDriveId, nStatus);
    return nStatus;
  }
  // The command itself has succeeded by now, so an unexpected count gives only a warning and the
  // caller still gets success.
  if (tf.output.ucSectorCount == kCountComplete) {
    LogMessage(__func__, LOGLEVEL_INFO, "Firmware Activation completed");
  } else {
    LogMessage(__func__, LOGLEVEL_WARNING, "Sector count(%d) must be 2 in download Microcode response.",
               tf.output.ucSectorCount);
  }
  return QPX_STATUS_SUCCESS;
}
