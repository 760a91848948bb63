// Firmware download of a SATA drive: DOWNLOAD MICROCODE (92h) in offset mode
// and the activation of the downloaded microcode.
#pragma once

#include "record/drive_info.h"
#include "transport/ata_passthrough.h"

#define ATA_DOWNLOAD_MICROCODE 0x92
// Subcommands (features register).
#define ATA_MICROCODE_OFFSETS_ACTIVATE 0x03       // download with offsets, activate at the end
#define ATA_MICROCODE_SINGLE_ACTIVATE 0x07        // whole image in one command, activate
#define ATA_MICROCODE_OFFSETS_DEFERRED 0x0E       // download with offsets, activate later
#define ATA_MICROCODE_ACTIVATE 0x0F               // activate the deferred image
// nOverride value that asks for a deferred download (0Eh).
#define ATA_MICROCODE_OVERRIDE_DEFERRED 14
#define ATA_MICROCODE_TIMEOUT_S 180

// How an image is cut into DOWNLOAD MICROCODE commands.
typedef struct _MICROCODE_PLAN {
  int nChunkBlocks;          // 512-byte blocks of every chunk but the last
  int nChunks;
  int nLastBlocks;           // blocks of the last chunk
  unsigned char ucSubcommand;
} MICROCODE_PLAN, *PMICROCODE_PLAN;

// The plan for nImageSize bytes (a non-zero multiple of 512) on a drive whose
// identify words 234 and 235 give usMinBlocks and usMaxBlocks, bIdeMode
// telling whether its controller runs in IDE mode. Returns 0, or 15 when the
// last chunk would start beyond the 16-bit block offset.
int PlanMicrocodeDownload(const DRIVE_INFO* pDrive, int nImageSize, unsigned short usMinBlocks,
                          unsigned short usMaxBlocks, bool bIdeMode, int nOverride,
                          PMICROCODE_PLAN pPlan);

// Sends the image in chunks (subcommand 03h, 07h for a single chunk, or 0Eh
// when nOverride is 14), holding the drive open across the chunks. 15 for a
// size that is not a non-zero multiple of 512 and when the drive's answer
// contradicts the chunks left; 18 when the record's identify data does not
// offer the command (words 83 and 86 bit 0, word 234 not 0);
// else the refined status of the first failing command.
int AtaDownloadMicrocode(PDRIVE_INFO pDrive, unsigned char* pBuffer, int nImageSize,
                         PATA_TASKFILE pPreviousTaskFile, int nOverride);
// Activates a deferred download (subcommand 0Fh).
int AtaActivateMicrocode(PDRIVE_INFO pDrive);
