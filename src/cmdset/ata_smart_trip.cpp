/*
 * Evaluates SMART data already held in the drive record, without sending a command. The trip check
 * walks the thresholds and looks up attributes of the same id, so the order of either table does
 * not affect which trips are found.
 */
#include "cmdset/ata_smart_trip.h"

#include <utility>

namespace {

constexpr uint8_t kTemperatureAttribute = 0xC2;

}  // namespace

bool CheckForSmartTrip(PDRIVE_INFO pDrive, PSMART_TRIP pSmartTrips, int* nNumTrips) {
  if (!pDrive || !nNumTrips) return false;
  const DRIVE_MODEL eModel = pDrive->eModel;
  if (eModel == UNSUPPORTED_MODEL || eModel == K260 || eModel == RK130 || eModel == RK280) {
    return false;
  }
  // These models report a threshold of 1 for attributes that never trip.
  const bool bIgnoresThresholdOne = eModel == H820DC || eModel == H840DC;
  const SATA_DRIVE_INFO& sata = pDrive->SataDriveInfo;
  *nNumTrips = 0;
  for (const SATA_SMART_ATTRIBUTE_THRESHOLD& threshold : sata.aSmartThresholds) {
    // A threshold of 0 cannot trip, which also passes over unused entries.
    if (threshold.ucThreshold == 0 || (threshold.ucThreshold == 1 && bIgnoresThresholdOne)) {
      continue;
    }
    for (const SATA_SMART_ATTRIBUTE& attribute : sata.aSmartAttributes) {
      if (attribute.ucAttributeId != threshold.ucAttributeId) continue;
      uint8_t ucRecorded;
      // Temperature is compared by its raw value first: with threshold 70, a raw 72 trips and 72
      // is recorded. A raw 45 falls through to the ordinary test of ucValue.
      if (attribute.ucAttributeId == kTemperatureAttribute &&
          attribute.nDataValue[0] >= threshold.ucThreshold) {
        ucRecorded = static_cast<uint8_t>(attribute.nDataValue[0]);
      } else if (attribute.ucValue <= threshold.ucThreshold) {
        ucRecorded = attribute.ucValue;
      } else {
        continue;
      }
      if (pSmartTrips) {
        SMART_TRIP& trip = pSmartTrips[*nNumTrips];
        trip.ucAttributeID = attribute.ucAttributeId;
        trip.ucThreshold = threshold.ucThreshold;
        trip.ucValue = ucRecorded;
        trip.ucReserved = 0;
      }
      // The count also serves as the next index into pSmartTrips, so it grows only after the entry
      // is filled.
      ++*nNumTrips;
    }
  }
  return *nNumTrips > 0;
}

const SATA_SMART_ATTRIBUTE_THRESHOLD* FindSmartThreshold(const SATA_DRIVE_INFO& sata, uint8_t ucId) {
  // Id 0 marks an empty entry, so searching for it would return an unused slot.
  if (ucId == 0) return nullptr;
  for (const SATA_SMART_ATTRIBUTE_THRESHOLD& threshold : sata.aSmartThresholds) {
    if (threshold.ucAttributeId == ucId) return &threshold;
  }
  return nullptr;
}

void SortClientDriveSATA_SMART_ATTRIBUTEs(PSATA_SMART_ATTRIBUTE pAttributes) {
  if (!pAttributes) return;
  for (int i = 0; i < SATA_SMART_ENTRY_COUNT - 1; ++i) {
    for (int j = i + 1; j < SATA_SMART_ENTRY_COUNT; ++j) {
      // Entries with id 0 are never swapped from either side: ids 9, 0, 5 become 5, 0, 9.
      if (pAttributes[j].ucAttributeId != 0 &&
          pAttributes[j].ucAttributeId < pAttributes[i].ucAttributeId) {
        std::swap(pAttributes[i], pAttributes[j]);
      }
    }
  }
}
