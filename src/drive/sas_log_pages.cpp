/*
 * Turns LOG SENSE pages of a SAS drive into health values in its record. Each public reader only
 * hands ReadLogPage a constant entry that names the page, the read length, the output file and the
 * decoder. ReadLogPage fetches the page into a stack buffer, lets the decoder pick out its values,
 * then passes the same bytes to WritePage when a directory is given. The readers write separate
 * fields of sSmart, so they can run in any order.
 */
#include "drive/sas_log_pages.h"

#include <cstdio>
#include <cstring>

#include "base/file_utils.h"
#include "base/log.h"
#include "cmdset/scsi_commands.h"
#include "record/scsi_layouts.h"

namespace {

// Bytes of a log page's header; bytes 2-3 hold the length of what follows.
constexpr size_t kLogPageHeaderSize = 4;
// Size of the stack buffer in ReadLogPage. No table entry may have a larger usLength, because
// LogSense is given that length for this buffer.
constexpr unsigned short kLargestPageRead = 220;

void DecodeTemperatures(SAS_SMART_DATA& smart, const unsigned char* pPage) {
  smart.ucTemperature = pPage[10];       // most recent temperature
  smart.ucWorstTemperature = pPage[12];
}

void DecodeStartStopCycles(SAS_SMART_DATA& smart, const unsigned char* pPage) {
  smart.uiPowerCycleCount = static_cast<uint32_t>(ScsiGetBigEndian(pPage + 36, 4));  // accumulated start-stop cycles
}

// The negotiated logical link rate of the first phy descriptor, or of the
// second port's when the first reports none, in Gbit/s.
void DecodeLinkSpeed(SAS_SMART_DATA& smart, const unsigned char* pPage) {
  // The rate is the low four bits: a byte of 0x9A gives 0xA, which is stored as 6.
  unsigned char ucRate = pPage[17] & 0x0F;
  // Only a rate of 0 falls back to the second port. A nonzero code that the switch does not list
  // ends as speed 0 without this second look.
  if (ucRate == 0) ucRate = pPage[125] & 0x0F;
  switch (ucRate) {
    case 0x8: smart.ucLinkSpeed = 1; break;   // 1.5 Gbit/s
    case 0x9: smart.ucLinkSpeed = 3; break;
    case 0xA: smart.ucLinkSpeed = 6; break;
    case 0xB: smart.ucLinkSpeed = 12; break;
    default: smart.ucLinkSpeed = 0; break;
  }
}

void DecodePercentUsed(SAS_SMART_DATA& smart, const unsigned char* pPage) {
  smart.ucLifetimeUsed = pPage[11];  // percentage used endurance indicator
}

void DecodePowerOnHours(SAS_SMART_DATA& smart, const unsigned char* pPage) {
  // Whole hours only: 6000 minutes give 100, and 6059 still give 100.
  smart.uiPowerOnHours = static_cast<uint32_t>(ScsiGetBigEndian(pPage + 8, 4) / 60);  // minutes
}

// Describes one page for ReadLogPage. A strFailureText that is not null serves as the format
// string itself, so it must take exactly two strings. pfnDecode may only use offsets below
// usLength.
struct LogPageReader {
  unsigned char ucPage;
  unsigned short usLength;
  const char* strFileName;
  const char* strFailureText;   // "%s (%s)": device name and serial number; null: the command's own line only
  void (*pfnDecode)(SAS_SMART_DATA& smart, const unsigned char* pPage);
};

const LogPageReader kTemperaturePage = {0x2F, 16, "smart_info_exception_log_page.bin",
                                        "Failed to get temperature log page from %s (%s)\n", DecodeTemperatures};
const LogPageReader kStartStopPage = {0x0E, 40, "smart_start_stop_cycles_log_page.bin",
                                      nullptr, DecodeStartStopCycles};
const LogPageReader kProtocolPage = {0x18, 220, "smart_prot_specific_log_page.bin",
                                     "Failed to get Protocol specific log page from %s (%s)\n", DecodeLinkSpeed};
const LogPageReader kMediaPage = {0x11, 12, "smart_ssd_media_log_page.bin",
                                  "Failed to get SSD Media log page from %s (%s)\n", DecodePercentUsed};
const LogPageReader kPowerOnPage = {0x3E, 40, "smart_poweron_hours_log_page.bin",
                                    "Failed to get power on hours log page from %s (%s)\n", DecodePowerOnHours};

QPX_STATUS WritePage(const char* strOutputDir, const char* strFileName, const unsigned char* pPage,
                     unsigned short usRead) {
  // The page's own length bounds what is written: what lies behind it in
  // the buffer is not the drive's.
  size_t nLength = kLogPageHeaderSize + ((static_cast<size_t>(pPage[2]) << 8) | pPage[3]);
  if (nLength > usRead) nLength = usRead;
  char strPath[1024];
  snprintf(strPath, sizeof(strPath), "%s/%s", strOutputDir, strFileName);
  return WriteBinaryFile(strPath, pPage, static_cast<int>(nLength), false);
}

QPX_STATUS ReadLogPage(PDRIVE_INFO pDrive, const LogPageReader& reader, const char* strOutputDir) {
  if (!pDrive) return QPX_STATUS_INVALID_PARAMETER;
  // Zeroed so that bytes LogSense leaves untouched decode as 0 and not as stack contents.
  unsigned char aucPage[kLargestPageRead] = {};
  const QPX_STATUS eStatus = static_cast<QPX_STATUS>(LogSense(pDrive, reader.ucPage, 0, aucPage, reader.usLength));
  if (eStatus != QPX_STATUS_SUCCESS) {
    if (reader.strFailureText) {
      LogMessage(__func__, LOGLEVEL_ERROR, reader.strFailureText, pDrive->strDriveId, pDrive->strSerialNumber);
    }
    return eStatus;
  }
  // Decoding comes before the file is written, so the health value is set even when WritePage
  // fails.
  reader.pfnDecode(pDrive->SASDriveInfo.sSmart, aucPage);
  if (!strOutputDir) return QPX_STATUS_SUCCESS;
  return WritePage(strOutputDir, reader.strFileName, aucPage, reader.usLength);
}

}  // namespace

QPX_STATUS GetDriveTemperature(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadLogPage(pDrive, kTemperaturePage, strOutputDir);
}

QPX_STATUS GetStartStopCyclesCount(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadLogPage(pDrive, kStartStopPage, strOutputDir);
}

QPX_STATUS GetNegotiatedLinkSpeed(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadLogPage(pDrive, kProtocolPage, strOutputDir);
}

QPX_STATUS GetPercentLifeUsed(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadLogPage(pDrive, kMediaPage, strOutputDir);
}

QPX_STATUS GetPowerOnHours(PDRIVE_INFO pDrive, const char* strOutputDir) {
  return ReadLogPage(pDrive, kPowerOnPage, strOutputDir);
}
