// The maximum address of a simulated SATA drive (ACS): READ NATIVE MAX
// ADDRESS EXT (27h) and SET MAX ADDRESS EXT (37h) of the Host Protected Area
// feature (features.hpa), and ACCESSIBLE MAX ADDRESS CONFIGURATION (78h;
// features 0000h GET NATIVE MAX ADDRESS EXT, 0001h SET ACCESSIBLE MAX
// ADDRESS EXT, 0002h FREEZE ACCESSIBLE MAX ADDRESS EXT) of features.amax.
// The native capacity is "native_sectors" (default "sectors"); a new maximum
// LBA sets "sectors" to it + 1 (identify words 100-103) and keeps the native
// capacity in "native_sectors"; one above the native maximum is refused
// (ID NOT FOUND), as is a change after the freeze ("amax_frozen").
#include "sim/json_util.h"
#include "sim/sata_drive.h"

namespace sim {

namespace {

const uint8_t kReadNativeMaxExt = 0x27, kSetMaxAddressExt = 0x37, kAccessibleMaxAddress = 0x78;
const uint16_t kGetNative = 0x0000, kSetAccessible = 0x0001, kFreeze = 0x0002;
const uint8_t kAtaErrorIdNotFound = 0x10;

uint64_t NativeSectors(const cJSON* d) { return JsonU64(d, "native_sectors", DriveSectors(d)); }

void ReturnLba(uint64_t lba, ATA_REPLY* pReply) {
  pReply->ucLbaLow = static_cast<uint8_t>(lba);
  pReply->ucLbaMid = static_cast<uint8_t>(lba >> 8);
  pReply->ucLbaHigh = static_cast<uint8_t>(lba >> 16);
  pReply->ucLbaLowExt = static_cast<uint8_t>(lba >> 24);
  pReply->ucLbaMidExt = static_cast<uint8_t>(lba >> 32);
  pReply->ucLbaHighExt = static_cast<uint8_t>(lba >> 40);
}

void SetMaximum(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const uint64_t native = NativeSectors(drive.pEntry);
  const uint64_t lba = req.Lba48();
  if (JsonFlag(drive.pEntry, "amax_frozen", false)) return AtaAbort(pReply);
  if (lba + 1 > native || native == 0) {
    pReply->ucError = kAtaErrorIdNotFound;
    pReply->ucStatus = 0x51;
    return;
  }
  UpdateDrive(drive.strId, [&](cJSON* d) {
    JsonSet(d, "native_sectors", cJSON_CreateNumber(static_cast<double>(native)));
    JsonSet(d, "sectors", cJSON_CreateNumber(static_cast<double>(lba + 1)));
  });
  ReturnLba(lba, pReply);
}

void AtaMaxAddress(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  const bool amax = req.ucCommand == kAccessibleMaxAddress;
  if (!req.bExtend || !DriveFeature(drive.pEntry, amax ? "amax" : "hpa", false)) return AtaAbort(pReply);
  const uint16_t feature = amax ? static_cast<uint16_t>(req.ucFeatures | req.ucFeaturesExt << 8) : kGetNative;
  if (req.ucCommand == kSetMaxAddressExt || (amax && feature == kSetAccessible)) return SetMaximum(drive, req, pReply);
  if (amax && feature == kFreeze) {
    UpdateDrive(drive.strId, [](cJSON* d) { JsonSet(d, "amax_frozen", cJSON_CreateBool(true)); });
    return;
  }
  if (feature != kGetNative) return AtaAbort(pReply);
  const uint64_t native = NativeSectors(drive.pEntry);
  ReturnLba(native ? native - 1 : 0, pReply);
}

const ATA_HANDLER gaAtaMaxAddress[] = {
    {kReadNativeMaxExt, SIM_DATA_NONE, AtaMaxAddress},
    {kSetMaxAddressExt, SIM_DATA_NONE, AtaMaxAddress},
    {kAccessibleMaxAddress, SIM_DATA_NONE, AtaMaxAddress},
};

}  // namespace

extern const ATA_HANDLER_SET gAtaMaxAddressHandlers = {gaAtaMaxAddress, 3};

}  // namespace sim
