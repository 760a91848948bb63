/*
 * Collects a SAS drive's debug data by sending commands and storing the answers as files.
 * GetDebugDataSASDrive leads: identity files first, then log pages, then the text summary, then
 * the vendor dumps for one span of models. The identity functions fill a command block and share
 * one path, which sends it and writes a file if the command succeeded. A failed identity file
 * costs a log line, while a failed log page stops everything after it. Nothing is kept between
 * calls; the steps share the caller's drive record and folders.
 */
#include "debugdata/sas_debug_data.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/file_utils.h"
#include "base/log.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/drive_status_texts.h"
#include "debugdata/sas_scsi_command.h"
#include "debugdata/sas_vendor_dumps.h"
#include "drive/capacity_part_number.h"
#include "drive/sas_log_pages.h"
#include "record/sas_debug_cdbs.h"
#include "record/scsi_layouts.h"

namespace {

constexpr int kIdentityTimeoutS = 20;

// One identity command and the file of its answer.
struct IDENTITY_FILE {
  const char* strFileName;
  const char* strFailure;  // device name, status
};

// The failure texts go to LogMessage as format strings, so each must take the device name (%s)
// first and the status (%d) second.
const IDENTITY_FILE kInquiryFile = {"inquiry_data.bin", "Failed to get Inquiry data for drive %s. Status = %d"};
const IDENTITY_FILE kVpdFile = {"inquiry_vpd_data.bin",
                                "Failed to get Inquiry VPD Page data for drive %s. Status = %d"};
const IDENTITY_FILE kCapacityFile = {"read_capacity.bin", "Failed to get READ_CAPACITY_16 for drive %s. Status = %d"};

// Sends the command into a zeroed buffer and, when it succeeds, writes the
// answer to <strOutputDir>/<file> (created or emptied).
QPX_STATUS WriteIdentityFile(const char* func, PDRIVE_INFO pDrive, const char* strOutputDir,
                             const IDENTITY_FILE& file, unsigned char* pCdb, unsigned int nCdbLength,
                             unsigned int nDataLength) {
  // This test serves all three identity functions, which pass both pointers on without touching
  // them.
  if (!pDrive || !strOutputDir) return QPX_STATUS_INVALID_PARAMETER;
  // The buffer is as large as the standard INQUIRY data, so nDataLength must not exceed that; the
  // callers ask for 136, 24 and 32 bytes.
  unsigned char aucData[sizeof(INQUIRY_STD_DATA)] = {};
  unsigned char aucSense[SAS_DEBUG_SENSE_SIZE];
  const int nStatus =
      SendSasDebugCommand(pDrive, pCdb, nCdbLength, aucData, nDataLength, kIdentityTimeoutS, aucSense);
  if (nStatus != QPX_STATUS_SUCCESS) {
    LogMessage(func, LOGLEVEL_ERROR, file.strFailure, pDrive->strDriveId, nStatus);
    return static_cast<QPX_STATUS>(nStatus);
  }
  const std::string strPath = FileIn(strOutputDir, file.strFileName);
  // The full nDataLength is written whatever the drive returned, so the file size is fixed and
  // bytes the drive left out stay zero.
  return WriteBinaryFile(strPath.c_str(), aucData, static_cast<int>(nDataLength), false);
}

QPX_STATUS SendInquiryToFile(const char* func, PDRIVE_INFO pDrive, const char* strOutputDir,
                             const IDENTITY_FILE& file, uint8_t ucEvpd, uint8_t ucPage, uint16_t usLength) {
  INQUIRY_CMD_CDB cdb = {};
  cdb.ucOpCode = 0x12;
  cdb.ucEvpd = ucEvpd;
  cdb.ucPageCode = ucPage;
  // SCSI length fields are big-endian: 136 (0x88) is stored as 00 88.
  ScsiPutBigEndian(cdb.ucAllocationLen, 2, usLength);
  return WriteIdentityFile(func, pDrive, strOutputDir, file, reinterpret_cast<unsigned char*>(&cdb), sizeof cdb,
                           usLength);
}

// ---- drive-info.txt ----

const char* TcgStatusText(TCG_STATUS eStatus, char* strUnknown, size_t nUnknown) {
  // Known values return a literal, others the caller's buffer, so strUnknown must live as long as
  // the returned pointer is used.
  switch (eStatus) {
    case TCG_STATUS_NOT_SUPPORTED: return "Not Supported";
    case TCG_STATUS_DISABLED: return "Deactivated";
    case TCG_STATUS_ACTIVATED: return "Activated";
    case TCG_STATUS_LOCKED: return "Locked";
    default: snprintf(strUnknown, nUnknown, "Unknown value %d", static_cast<int>(eStatus));
  }
  return strUnknown;
}

const char* TcgSscText(TCG_SSC_TYPE eType, char* strUnknown, size_t nUnknown) {
  switch (eType) {
    case TCG_SSC_NONE: return "None";
    case TCG_SSC_OPAL: return "OPAL";
    case TCG_SSC_ENTERPRISE: return "Enterprise";
    default: snprintf(strUnknown, nUnknown, "Unknown value %d", static_cast<int>(eType));
  }
  return strUnknown;
}

std::string DriveInfoText(PDRIVE_INFO pDrive) {
  // Two buffers, because both texts are used in one snprintf call and could both be unknown
  // values. The longest, "Unknown value -2147483648", needs 26 bytes with its terminator.
  char strTcg[32], strSsc[32];
  // Reused for each group of rows, so it must be appended to the text before the next snprintf.
  // Longer content would be cut at 1,023 characters.
  char strLine[1024];
  std::string text = "********************\nDrive Info\n********************\n";
  // Labels are padded to 20 characters to line up the colons: "Serial No" gets 11 blanks. Serial
  // number and firmware are padded too, so short values end in blanks.
  snprintf(strLine, sizeof strLine, "%-20s : %s\n%-20s : %s\n%-20s : %-20s\n%-20s : %-20s\n", "Device Name",
           pDrive->strDriveId, "Model No", pDrive->strModelNumber, "Serial No", pDrive->strSerialNumber, "FW-Rev",
           pDrive->strFirmwareRev);
  text += strLine;
  // The string from DriveStatusText is a temporary that lives until this call ends, which is long
  // enough for its c_str().
  snprintf(strLine, sizeof strLine, "%-20s : %.2lfGB\n%-20s : %s\n", "Total Size",
           GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)), "Drive Status",
           DriveStatusText(pDrive->eDriveStatus, kSataSasStatusTexts).c_str());
  text += strLine;
  // Zero means that the drive reported no native maximum, and the row then reads "Not Supported".
  const unsigned long long ullNativeMax = pDrive->SASDriveInfo.ullNativeMaxAddress;
  if (ullNativeMax != 0)
    snprintf(strLine, sizeof strLine, "%-20s : %llu\n", "Native Max LBA", ullNativeMax);
  else
    snprintf(strLine, sizeof strLine, "%-20s : %s\n", "Native Max LBA", "Not Supported");
  text += strLine;
  snprintf(strLine, sizeof strLine, "%-20s : %s\n%-20s : %s\n", "TCG Status",
           TcgStatusText(pDrive->eTCGStatus, strTcg, sizeof strTcg), "TCG SSC type",
           TcgSscText(pDrive->eTCGSSC, strSsc, sizeof strSsc));
  text += strLine;
  return text;
}

// ---- The collection's steps ----

void WriteIdentityFiles(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  // The steps can share a table because the three functions have the same signature; another
  // identity file needs a row here.
  static const struct {
    QPX_STATUS (*pfnWrite)(PDRIVE_INFO, const char*);
    const char* strWarning;
  } kSteps[] = {
      {GetInquiryDataFile, "GetInquiryDataFile failed for drive : %s"},
      {GetInquiryVPDPageDataFile, "GetInquiryVPDPageDataFile failed for drive : %s"},
      {GetReadCapacityDataFile, "GetReadCapacityDataFile failed for drive : %s"},
  };
  // No status is returned, so the caller goes on regardless. A failed command is logged twice,
  // first with its status by WriteIdentityFile and then by this warning.
  for (const auto& step : kSteps)
    if (step.pfnWrite(pDrive, strCtrlDir) != QPX_STATUS_SUCCESS)
      LogMessage("GetDebugDataSASDrive", LOGLEVEL_WARNING, step.strWarning, pDrive->strDriveId);
}

// The five log pages in order; the first failure ends with its status.
QPX_STATUS WriteLogPages(PDRIVE_INFO pDrive, const char* strCtrlDir) {
  static const struct {
    QPX_STATUS (*pfnRead)(PDRIVE_INFO, const char*);
    const char* strFailure;  // device name, serial number
  } kPages[] = {
      {GetDriveTemperature, "Failed to get temperature page for %s (%s)\n"},
      {GetStartStopCyclesCount, "Failed to get start stop cycle count page for %s (%s)\n"},
      {GetPercentLifeUsed, "Failed to get SSD media page for %s (%s)\n"},
      {GetNegotiatedLinkSpeed, "Failed to get negoitated link speed for %s (%s)\n"},
      {GetPowerOnHours, "Failed to get power on hours for %s (%s)\n"},
  };
  // The order matters, as a failure hides what follows: if GetPercentLifeUsed fails, link speed
  // and power-on hours are not read, and the caller then skips drive-info.txt and the vendor
  // dumps.
  for (const auto& page : kPages) {
    const QPX_STATUS eStatus = page.pfnRead(pDrive, strCtrlDir);
    if (eStatus != QPX_STATUS_SUCCESS) {
      LogMessage("GetDebugDataSASDrive", LOGLEVEL_ERROR, page.strFailure, pDrive->strDriveId,
                 pDrive->strSerialNumber);
      return eStatus;
    }
  }
  return QPX_STATUS_SUCCESS;
}

// A range test on the enumeration: a model inserted between these two enumerators would get the
// vendor dumps as well.
bool HasVendorDumps(const DRIVE_INFO& drive) { return drive.eModel >= W724DC && drive.eModel <= W759DC; }

}  // namespace

QPX_STATUS GetInquiryDataFile(PDRIVE_INFO pDrive, const char* strOutputDir) {
  // With the EVPD bit clear the page code must be zero, and the drive answers with its standard
  // data.
  return SendInquiryToFile(__func__, pDrive, strOutputDir, kInquiryFile, 0x00, 0x00, sizeof(INQUIRY_STD_DATA));
}

QPX_STATUS GetInquiryVPDPageDataFile(PDRIVE_INFO pDrive, const char* strOutputDir) {
  // EVPD 1 makes the drive answer with the page named by the page code instead of the standard
  // data.
  return SendInquiryToFile(__func__, pDrive, strOutputDir, kVpdFile, 0x01, SCSI_VPD_UNIT_SERIAL_NUMBER,
                           sizeof(INQ_SERIAL_NUM_VPD));
}

QPX_STATUS GetReadCapacityDataFile(PDRIVE_INFO pDrive, const char* strOutputDir) {
  READ_CAP16_CDB cdb = {};
  // Opcode 0x9E is shared by several commands; service action 0x10 makes it READ CAPACITY(16).
  cdb.ucOpCode = 0x9E;
  cdb.ucServiceAction = 0x10;
  // A four-byte field here, against two in INQUIRY: 32 becomes 00 00 00 20.
  ScsiPutBigEndian(cdb.ucAllocationLen, 4, sizeof(READ_CAP16_DATA));
  return WriteIdentityFile(__func__, pDrive, strOutputDir, kCapacityFile, reinterpret_cast<unsigned char*>(&cdb),
                           sizeof cdb, sizeof(READ_CAP16_DATA));
}

QPX_STATUS DumpDriveInfoSASDrive(const char* strMainDir, PDRIVE_INFO pDrive) {
  // Must come before DriveInfoText, which reads the record without a test of its own.
  if (!strMainDir || !pDrive) return QPX_STATUS_INVALID_PARAMETER;
  const std::string text = DriveInfoText(pDrive);
  const std::string strPath = FileIn(strMainDir, "drive-info.txt");
  // The length is text.size(), so no terminating zero reaches the file.
  return WriteBinaryFile(strPath.c_str(), reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size()), false);
}

QPX_STATUS GetDebugDataSASDrive(PDRIVE_INFO pDrive, const char* strMainDir, const char* strCtrlDir) {
  if (!pDrive || !strMainDir || !strCtrlDir) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid parameters %s", __func__);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  WriteIdentityFiles(pDrive, strCtrlDir);
  // Runs before drive-info.txt is written, so a drive with a failing log page gets no summary
  // either.
  QPX_STATUS eStatus = WriteLogPages(pDrive, strCtrlDir);
  if (eStatus != QPX_STATUS_SUCCESS) return eStatus;
  eStatus = DumpDriveInfoSASDrive(strMainDir, pDrive);
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "Dump drive info failed for drive : %s", pDrive->strDriveId);
  // Other models end here, and a failed drive-info.txt becomes their result.
  if (!HasVendorDumps(*pDrive)) return eStatus;
  if (GetSM2LogData(pDrive, strCtrlDir) != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "Dump SM2 log failed for drive : %s", pDrive->strDriveId);
  // Replaces the summary's status: if drive-info.txt failed with 8 but this dump succeeds, the
  // caller gets 0. The SM2 result above is logged and not kept.
  eStatus = GetUDSLogData(pDrive, strCtrlDir);
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "Dump SM2 log failed for drive : %s", pDrive->strDriveId);
  return eStatus;
}
