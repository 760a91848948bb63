/*
 * Turns the state held in a drive record into the words shown for it. GetDriveStatusText looks at
 * the panic flag first and then chooses by eDriveStatus: plain states take a fixed sentence from
 * kStatusTexts, while a met SMART threshold or several critical warnings get a text built from the
 * record's own data. The JSON form differs mainly in that line breaks and their indentation shrink
 * to one blank. The panic flag is only read here, so MarkPanicDumpDrives has to run before the
 * texts are asked for.
 */
#include "cli/drive_status_text.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/buffer_utils.h"
#include "cmdset/ata_smart_trip.h"
#include "drive/customer_detection.h"
#include "catalogue/sata_attribute_catalogue.h"

namespace {

// A line break and the blanks that line a continuation up behind the label.
const char kContinuation[] = "\n                       ";
// sizeof counts the line break and the ending zero along with the blanks, so taking off 2 leaves
// the 23 blanks. Changing the string or the constant alone stops the build.
static_assert(sizeof(kContinuation) - 2 == DRIVE_STATUS_INDENT, "continuation indent");

// The statuses with fixed texts, in the text forms; the JSON form joins a
// text's lines with one blank.
typedef struct _DRIVE_STATUS_TEXT {
  DRIVE_STATUS eStatus;
  const char* strText;
} DRIVE_STATUS_TEXT;

const DRIVE_STATUS_TEXT kStatusTexts[] = {
    {DRIVE_STATUS_IN_GOOD_HEALTH, "Drive is in good health"},
    {DRIVE_STATUS_NEAR_TBW,
     "Attention! The Drive is Approaching the end of the Specified Lifetime. Prolonged usage will "
     "invalidate the warranty"},
    {DRIVE_STATUS_HAS_MET_TBW,
     "Attention! The Drive is at the end of the specified lifetime. Prolonged usage will invalidate "
     "the warranty and data retention specification."},
    {DRIVE_STATUS_NEARING_WRITE_PROTECT,
     "Attention! The Drive is Approaching the Write Protect(Read Only) Mode. Please ensure that any "
     "pending data is saved prior to repurposing the drive as Read Only or Retiring the Drive."},
    {DRIVE_STATUS_IN_WRITE_PROTECT,
     "Attention! The Drive is now in Write Protect(Read Only) Mode. Any pending data should be saved "
     "to another storage device"},
    {DRIVE_STATUS_IN_SECURITY_LOCK,
     "Attention! Drive is in security locked state. Please run\nSecure Erase (qpxcli -X -p "
     "<password> -n <device-name>) to recover from this state."},
    {DRIVE_STATUS_IN_THERMAL_SHUTDOWN,
     "Attention! Drive is in thermal shutdown. Please power off system and allow drive to cool "
     "before restarting."},
    {DRIVE_STATUS_READ_ONLY_LOW_CAPACITANCE,
     "Attention! Drive's on board capacitor has failed, drive is now in Write Protect(Read Only) "
     "Mode."},
    {DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED,
     "Attention! NVM subsystem reliability has been degraded\n                       due to "
     "significant media related errors or any internal error!"},
    {DRIVE_STATUS_READ_ONLY_LOW_FREE_SPACE, "Attention! Low available free space!"},
    {DRIVE_STATUS_TEMPERATURE_TRIP,
     "Attention! Drive temperature is either above or below\n                       the "
     "temperature threshold."},
    {DRIVE_STATUS_BACKUPCAP_FAILED, "Attention! Drive volatile memory backup device failed."},
};

const DRIVE_STATUS_TEXT* FindStatusText(DRIVE_STATUS eStatus) {
  for (const DRIVE_STATUS_TEXT& row : kStatusTexts) {
    if (row.eStatus == eStatus) return &row;
  }
  return nullptr;
}

// A status without a row, such as DRIVE_STATUS_IS_BUSY, gives an empty string and no error. A new
// status therefore shows up blank until it has a row here or a case in GetDriveStatusText.
std::string FixedText(DRIVE_STATUS eStatus, bool bJson) {
  const DRIVE_STATUS_TEXT* pRow = FindStatusText(eStatus);
  if (pRow == nullptr) return "";
  if (!bJson) return pRow->strText;
  // A line break and the blanks that line its continuation up become one blank.
  std::string strLine;
  // The inner loop leaves p on the last blank of a run, and the outer step then lands on the next
  // word. "degraded", a break, 23 blanks and "due" become "degraded due"; a break with no blanks
  // after it, as in the security lock text, also becomes one blank. Reading p[1] stays within the
  // string because its ending zero stops the loop.
  for (const char* p = pRow->strText; *p; ++p) {
    if (*p != '\n') {
      strLine += *p;
      continue;
    }
    strLine += ' ';
    while (p[1] == ' ') ++p;
  }
  return strLine;
}

// In JSON the parts of a text that lists several findings are joined on one
// line; the text forms put each on a line of its own below the first.
const char* Separator(bool bJson) { return bJson ? " " : kContinuation; }

// The text of a tripped SMART threshold, from the tripped attributes.
std::string SmartThresholdText(PDRIVE_INFO pDrive, bool bJson) {
  std::vector<NAMED_SMART_TRIP> trips;
  if (!GetNamedSmartTrips(pDrive, &trips)) return "Attention! Drive has met or exceeded a SMART threshold!\n";
  char strLine[2048];
  if (trips.size() == 1) {
    const SMART_TRIP& trip = trips[0].sTrip;
    snprintf(strLine, sizeof(strLine),
             "Attention! Drive SMART Attribute %u (%s)%swith value of %u has met or exceeded its "
             "specified threshold of %u.",
             trip.ucAttributeID, trips[0].strName.c_str(), bJson ? " " : kContinuation, trip.ucValue,
             trip.ucThreshold);
    return strLine;
  }
  std::string strText = "Attention! Drive has met or exceeded multiple SMART Thresholds!";
  for (const NAMED_SMART_TRIP& named : trips) {
    const SMART_TRIP& trip = named.sTrip;
    // The buffer is reused for each trip and appended before the next pass. Names come out of a
    // 1024-byte buffer in GetNamedSmartTrips, so a whole sentence fits into these 2048 bytes.
    snprintf(strLine, sizeof(strLine),
             "%sDrive SMART Attribute %u (%s) with value of %u has met or exceeded its specified "
             "threshold of %u.",
             Separator(bJson), trip.ucAttributeID, named.strName.c_str(), trip.ucValue, trip.ucThreshold);
    strText += strLine;
  }
  return strText;
}

// The text of several critical warnings, from the NVMe critical warning bits.
std::string CriticalWarningsText(const DRIVE_INFO* pDrive, bool bJson) {
  const uint8_t ucWarnings = pDrive->NVMEDriveInfo.sSmart.ucCriticalWarningRaw;
  std::string strText = "Attention! Drive has met multiple Critical Warnings!";
  // Bits 0-2 name a status of their own; in JSON its text replaces the whole.
  const struct {
    uint8_t ucBit;
    DRIVE_STATUS eStatus;
  } kReplacing[] = {
      {NVME_CRITICAL_WARNING_SPARE, DRIVE_STATUS_READ_ONLY_LOW_FREE_SPACE},
      {NVME_CRITICAL_WARNING_TEMPERATURE, DRIVE_STATUS_TEMPERATURE_TRIP},
      {NVME_CRITICAL_WARNING_RELIABILITY, DRIVE_STATUS_READ_ONLY_RELIABILITY_DEGRADED},
  };
  for (const auto& bit : kReplacing) {
    if (!(ucWarnings & bit.ucBit)) continue;
    // With the spare and temperature bits both set, the text forms give the heading and two lines,
    // while JSON keeps just the temperature text, since each later match overwrites the one
    // before. The order of kReplacing thus decides which text JSON shows.
    if (bJson) {
      strText = FixedText(bit.eStatus, true);
    } else {
      strText += kContinuation;
      strText += FixedText(bit.eStatus, false);
    }
  }
  // This bit and the backup bit are handled after the loop because they append in both forms;
  // inside it, a JSON replacement could wipe them out.
  if (ucWarnings & NVME_CRITICAL_WARNING_READ_ONLY) {
    strText += Separator(bJson);
    strText += "Attention! Drive is in read-only state!";
  }
  if (ucWarnings & NVME_CRITICAL_WARNING_BACKUP) {
    strText += Separator(bJson);
    strText += FixedText(DRIVE_STATUS_BACKUPCAP_FAILED, bJson);
  }
  return strText;
}

}  // namespace

// Works in two passes over CheckForSmartTrip: without an array it yields the count, then an array
// of that size is filled. The count of the second pass is held between 0 and the first, so the
// copy loop stays within the array.
bool GetNamedSmartTrips(PDRIVE_INFO pDrive, std::vector<NAMED_SMART_TRIP>* pTrips) {
  pTrips->clear();
  int nTrips = 0;
  CheckForSmartTrip(pDrive, nullptr, &nTrips);
  if (nTrips < 0) nTrips = 0;
  // At least one element is requested because calloc may answer null for a size of zero, which
  // would look like a lack of memory for a drive without trips.
  std::unique_ptr<SMART_TRIP, FreeDeleter> pFound(
      static_cast<SMART_TRIP*>(calloc(nTrips > 0 ? nTrips : 1, sizeof(SMART_TRIP))));
  if (!pFound) return false;
  int nFilled = nTrips;
  if (nTrips > 0) CheckForSmartTrip(pDrive, pFound.get(), &nFilled);
  if (nFilled > nTrips) nFilled = nTrips;  // the array holds no more than the first count
  if (nFilled < 0) nFilled = 0;
  // The result of the lookup is not checked, so the variable needs a starting value: UNKNOWN
  // stands if the call sets nothing.
  DRIVE_CUSTOMER eCustomer = UNKNOWN;
  GetDriveCustomer(pDrive, &eCustomer);
  char strName[1024];
  for (int i = 0; i < nFilled; ++i) {
    const SMART_TRIP& trip = pFound.get()[i];
    GetClientDriveSATA_SMART_ATTRIBUTEString(trip.ucAttributeID, sizeof(strName), strName, pDrive->eModel,
                                             eCustomer);
    // The name is copied into the entry's own string, which lets strName serve the next trip.
    pTrips->push_back({trip, strName});
  }
  return true;
}

std::string GetDriveStatusText(PDRIVE_INFO pDrive, DRIVE_STATUS_FORM eForm) {
  if (pDrive == nullptr) return std::string();
  // Tested ahead of the switch, so a panic dump hides whatever eDriveStatus says, in all three
  // forms.
  if (pDrive->bIsPanicDumpExists) return "Attention! Drive is in Panic State!";
  const bool bJson = eForm == DRIVE_STATUS_FORM_JSON;
  switch (pDrive->eDriveStatus) {
    case DRIVE_STATUS_IN_SECURITY_LOCK:
      // SATA drives get a short sentence of their own; the table's text, which names the Secure
      // Erase command, goes to the other drive types.
      if (pDrive->eDriveType == SATA) return "Attention! Drive is in security locked state.";
      return FixedText(pDrive->eDriveStatus, bJson);
    case DRIVE_STATUS_EXCEED_SMART_THRESHOLD:
      return SmartThresholdText(pDrive, bJson);
    case DRIVE_STATUS_REACHED_MULTIPLE_WARNING_STATE:
      return CriticalWarningsText(pDrive, bJson);
    case DRIVE_STATUS_NOT_VALID:
      // The detailed listing gets an empty string here, so a caller using that form must cope with
      // no text.
      return eForm == DRIVE_STATUS_FORM_DETAILED_TEXT ? "" : "Not a valid / supported drive";
    default:
      return FixedText(pDrive->eDriveStatus, bJson);
  }
}

// Values other than the three listed, including ones added to the enum later, read as "Not
// Supported".
const char* GetTCGStatusText(TCG_STATUS eTCGStatus) {
  switch (eTCGStatus) {
    case TCG_STATUS_ACTIVATED: return "Activated";
    case TCG_STATUS_LOCKED: return "Locked";
    case TCG_STATUS_DISABLED: return "Deactivated";
    default: return "Not Supported";
  }
}

const char* GetWriteBufferText(WRITE_CACHE_STATUS eWriteCacheStatus) {
  switch (eWriteCacheStatus) {
    case WC_DISABLED: return "No";
    case WC_ENABLED: return "Yes";
    default: return "Not Supported";
  }
}
