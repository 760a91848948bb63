// The SATA vendor part of a debug-data package: the drive's text summary
// drive-info.txt and the firmware version and fuse id dumps.
#include "debugdata/sata_debug_data.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/log.h"
#include "cli/drive_status_text.h"
#include "cli/format_text.h"
#include "debugdata/debug_data_files.h"
#include "debugdata/drive_status_texts.h"
#include "debugdata/sata_debug_helpers.h"
#include "debugdata/sata_vu_dumps.h"
#include "drive/capacity_part_number.h"
#include "vu/sata_vu_commands.h"

namespace {

// Three sectors of 512 bytes.
constexpr int kFirmwareVersionBytes = 1536;
// JV621 reads its firmware version in two sectors.
constexpr int kFirmwareVersionBytesJV621 = 1024;
constexpr int kFuseIdBytes = 1024;

// The text of a met SMART threshold: one attribute on two lines, several
// each on a line of its own below the heading, indented by 23 blanks.
std::string SmartTripText(PDRIVE_INFO pDrive) {
  // The attributes are fetched when the text is built, so the result follows what
  // GetNamedSmartTrips finds at that moment.
  std::vector<NAMED_SMART_TRIP> trips;
  GetNamedSmartTrips(pDrive, &trips);
  // The short form needs exactly one entry; an empty list takes the path below and yields the
  // heading alone.
  if (trips.size() == 1) {
    const SMART_TRIP& t = trips[0].sTrip;
    // The 23 blanks match the row layout of drive-info.txt: a label of 20 characters and " : " put
    // the second line right under the value.
    return FormatText("Attention!Drive SMART Attribute %u(%s)\n                       with value of %u has met or "
                  "exceeded its specified threshold of %u.",
                  t.ucAttributeID, trips[0].strName.c_str(), t.ucValue, t.ucThreshold);
  }
  std::string text = "Attention! Drive has met or exceeded multiple SMART Thresholds!";
  for (const NAMED_SMART_TRIP& named : trips) {
    const SMART_TRIP& t = named.sTrip;
    // An empty string padded to 23 characters makes the indent, so this width must change along
    // with the label width of the rows.
    text += FormatText("\n%-23sDrive SMART Attribute %u (%s) with value of %u has met or exceeded its specified "
                   "threshold of %u.",
                   "", t.ucAttributeID, named.strName.c_str(), t.ucValue, t.ucThreshold);
  }
  return text;
}

std::string SataStatusText(PDRIVE_INFO pDrive) {
  // This status names no attribute by itself, so its text is built from the drive's own trips; the
  // others come from the table shared with SAS drives.
  if (pDrive->eDriveStatus == DRIVE_STATUS_EXCEED_SMART_THRESHOLD) return SmartTripText(pDrive);
  return DriveStatusText(pDrive->eDriveStatus, kSataSasStatusTexts);
}

const char* LinkSpeedText(SATA_LINK_SPEED eSpeed) {
  // Serves both the current and the maximum speed; a value outside the three generations reads
  // "Unknown".
  switch (eSpeed) {
    case SATA_GEN1: return "Gen1 (1.5 Gbps)";
    case SATA_GEN2: return "Gen2 (3.0 Gbps)";
    case SATA_GEN3: return "Gen3 (6.0 Gbps)";
    default: return "Unknown";
  }
}

const char* TcgStatusText(TCG_STATUS eStatus) {
  // Relies on the order of the enumerators: everything up to TCG_STATUS_NOT_SUPPORTED reads as
  // unsupported, and whatever lies above it and is not disabled reads "Activated".
  if (eStatus <= TCG_STATUS_NOT_SUPPORTED) return "Not Supported";
  return eStatus == TCG_STATUS_DISABLED ? "Deactivated" : "Activated";
}

const char* TcgSscText(TCG_SSC_TYPE eSsc) {
  // Unlike the SAS summary, an unlisted type is shown without its number, so the function needs no
  // buffer from the caller.
  switch (eSsc) {
    case TCG_SSC_NONE: return "None";
    case TCG_SSC_OPAL: return "OPAL";
    case TCG_SSC_ENTERPRISE: return "Enterprise";
    case TCG_SSC_PYRITE: return "Pyrite";
    case TCG_SSC_PYRITE_1_0: return "Pyrite 1.0";
    default: return "Unknown";
  }
}

}  // namespace

QPX_STATUS DumpDriveInfoClientDrive(const char* strFileName, PDRIVE_INFO pDrive) {
  // Built before the file is opened, so no file is open while SMART trips are fetched. The named
  // string also keeps the text alive for the fprintf below.
  const std::string strStatus = SataStatusText(pDrive);
  const std::string path = FileIn(strFileName, "drive-info.txt");
  // A plain FILE pointer that nothing closes automatically: a return added between here and fclose
  // would leak it.
  FILE* fp = OpenOutputFile(path.c_str(), false);
  if (!fp) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Unable to create file %s", path.c_str());
    return QPX_STATUS_INSUFFICIENT_RESOURCES;
  }
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  fprintf(fp, "********************\nDrive Info\n********************\n");
  fprintf(fp, "%-20s : %s\n%-20s : %s\n%-20s : %-20s\n%-20s : %-20s\n", "Device Name", pDrive->strDriveId, "Model No",
          pDrive->strModelNumber, "Serial No", pDrive->strSerialNumber, "FW-Rev", pDrive->strFirmwareRev);
  // Capacity and logical sector size go in together, as the size in GB is worked out from both.
  fprintf(fp, "%-20s : %.2lfGB\n%-20s : %s\n", "Total Size",
          GetCapacityFromIDEMA(pDrive->ullTotalCapacity, GetLogicalSectorSize(pDrive)), "Drive Status",
          strStatus.c_str());
  fprintf(fp, "%-20s : %s\n", "SMARTEnabled", sata.bSMARTEnabled ? "Yes" : "No");
  fprintf(fp, "%-20s : %s\n%-20s : %s\n%-20s : %s\n%-20s : %s\n", "Sata Link Speed",
          LinkSpeedText(sata.sSataCurrentLinkSpeed), "Sata Link Max Speed", LinkSpeedText(sata.sSataMaxLinkSpeed),
          "TCG Status", TcgStatusText(pDrive->eTCGStatus), "TCG SSC type", TcgSscText(pDrive->eTCGSSC));
  fclose(fp);
  return QPX_STATUS_SUCCESS;
}

QPX_STATUS GetFWVersionDataClientDrive(PDRIVE_INFO pDrive, const char* strOutputDir) {
  // The same count goes to the drive command and to ReadAndDumpVU, so it is chosen once here and
  // the two cannot differ.
  const int nBytes = pDrive->eModel == JV621 ? kFirmwareVersionBytesJV621 : kFirmwareVersionBytes;
  return ReadAndDumpVU(
      pDrive, [&](unsigned char* p) { return VUGetFirmwareVersion(pDrive, p, nBytes); }, nBytes, nBytes, strOutputDir,
      "firmware_version.bin", __func__, "VUGetFirmwareVersion", "Dump VUGetFirmwareVersion");
}

QPX_STATUS GetDebugDataClientDrive(PDRIVE_INFO pDrive, const char* strMainDirName, const char* strCtrlDirName) {
  // Checks the folders alone; pDrive must be valid, since the steps below read it directly.
  if (!strMainDirName || !strCtrlDirName) {
    LogMessage(__func__, LOGLEVEL_ERROR, "Invalid parameters %s", __func__);
    return QPX_STATUS_INVALID_PARAMETER;
  }
  // A failure here is logged and the vendor dumps still run, because they write to another folder
  // and do not use this file.
  QPX_STATUS eStatus = DumpDriveInfoClientDrive(strMainDirName, pDrive);
  if (eStatus != QPX_STATUS_SUCCESS)
    LogMessage(__func__, LOGLEVEL_WARNING, "Dump drive info failed for drive : %s", pDrive->strDriveId);
  // JV620 has no further step, so the status of drive-info.txt is its result.
  if (pDrive->eModel == JV620) return eStatus;
  // Lone names stand for one model and inner braces for a span of the enumeration, so the place
  // where a new model is inserted decides whether it gets this dump.
  if (IsDriveModelIn(pDrive, {JV470, {S3R60, S6K20MAX}, {S6N30ECO, S6N30MAX}, {S6N31, JV880}, {S6T50MAX, JV621},
                              {S6V80MAX, S6V80BOOT}})) {
    // Overwrites the summary's status: if drive-info.txt failed with 8 and this dump succeeds, the
    // 8 survives in the log alone.
    eStatus = GetFWVersionDataClientDrive(pDrive, strCtrlDirName);
    if (eStatus != QPX_STATUS_SUCCESS)
      LogMessage(__func__, LOGLEVEL_WARNING, "GetFWVersionDataClientDrive info failed for drive : %s",
                 pDrive->strDriveId);
  }
  // A separate test, not an else: a model in both lists, such as JV880, gets both dumps, and the
  // fuse id status is then the one returned.
  if (IsDriveModelIn(pDrive, {{RK710, JV880}}))
    eStatus = ReadAndDumpVU(
        pDrive, [&](unsigned char* p) { return VUScanFuseId(pDrive, p, kFuseIdBytes); }, kFuseIdBytes, kFuseIdBytes,
        strCtrlDirName, "gplog_fa20.bin", __func__, "VUScanFuseId", "Dump VUScanFuseId");
  // For a model in neither list this is still the status of drive-info.txt.
  return eStatus;
}
