#include "transport/read_memo.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

int gnScopeDepth = 0;

// device, read, sub-key, length, command bytes (none for a DRIVE_READ)
typedef std::tuple<std::string, int, unsigned int, size_t, std::string> READ_KEY;
std::map<READ_KEY, std::vector<unsigned char>> gKeptReads;
constexpr int kReadByCommandBytes = -1;

bool IsServedFromMemory(const DRIVE_INFO* pDrive) {
  return gnScopeDepth > 0 && pDrive != nullptr && pDrive->strDriveId[0] != '\0';
}

std::string DeviceName(const char* strDevice) {
  return std::string(strDevice, strnlen(strDevice, sizeof(DRIVE_INFO::strDriveId)));
}

// Operation codes of the commands that only read.
constexpr unsigned char kScsiReads[] = {
    0x00,  // TEST UNIT READY
    0x03,  // REQUEST SENSE
    0x12,  // INQUIRY
    0x1A,  // MODE SENSE(6)
    0x25,  // READ CAPACITY(10)
    0x28,  // READ(10)
    0x3C,  // READ BUFFER
    0x4D,  // LOG SENSE
    0x5A,  // MODE SENSE(10)
    0x88,  // READ(16)
    0x9E,  // SERVICE ACTION IN(16): READ CAPACITY(16)
    0xA0,  // REPORT LUNS
    0xA2,  // SECURITY PROTOCOL IN
};
constexpr unsigned char kAtaReads[] = {
    0xEC,  // IDENTIFY DEVICE
    0x2F,  // READ LOG EXT
    0x47,  // READ LOG DMA EXT
    0x5C,  // TRUSTED RECEIVE
    0x5D,  // TRUSTED RECEIVE DMA
    0xE5,  // CHECK POWER MODE
};
constexpr unsigned char kAtaSmartReads[] = {
    0xD0,  // SMART READ DATA
    0xD1,  // SMART READ THRESHOLDS
    0xD5,  // SMART READ LOG
    0xDA,  // SMART RETURN STATUS
};
constexpr unsigned char kAtaPassThrough16 = 0x85;
constexpr unsigned char kAtaSmart = 0xB0;
constexpr unsigned char kAtaSanitize = 0xB4;  // feature 0000h: SANITIZE STATUS EXT
constexpr unsigned int kAtaPassThroughFeaturesHigh = 3;  // features 15:8
constexpr unsigned int kAtaPassThroughFeatures = 4;      // features 7:0
constexpr unsigned int kAtaPassThroughCommand = 14;

template <size_t N>
bool Holds(const unsigned char (&codes)[N], unsigned char ucCode) {
  return memchr(codes, ucCode, N) != nullptr;
}

// The maker's vendor-unique unlock and lock (F7h with sub-command 03h; FDh,
// or FAh on some models, with 55h and AAh) and its vendor reads (FAh with a
// transfer from the drive) change none of the data kept here.
constexpr unsigned char kVendorUnlock = 0xF7;
constexpr unsigned char kVendorLockControl = 0xFD;
constexpr unsigned char kVendorRead = 0xFA;
constexpr unsigned int kAtaPassThroughTransfer = 2;  // byte 2: T_DIR bit 3, T_LENGTH bits 1:0

bool IsVendorUniqueRead(const unsigned char* pCdb) {
  const unsigned char ucSub = pCdb[kAtaPassThroughFeatures];
  const bool bLockControl = ucSub == 0x55 || ucSub == 0xAA;
  const unsigned char ucTransfer = pCdb[kAtaPassThroughTransfer];
  switch (pCdb[kAtaPassThroughCommand]) {
    case kVendorUnlock:
      return ucSub == 0x03;
    case kVendorLockControl:
      return bLockControl;
    case kVendorRead:
      return bLockControl || ((ucTransfer & 0x08) && (ucTransfer & 0x03));
    default:
      return false;
  }
}

}  // namespace

READ_MEMO_SCOPE::READ_MEMO_SCOPE() { ++gnScopeDepth; }

READ_MEMO_SCOPE::~READ_MEMO_SCOPE() {
  if (--gnScopeDepth == 0) gKeptReads.clear();
}

namespace {

bool Recall(const DRIVE_INFO* pDrive, const READ_KEY& key, unsigned char* pBuffer, size_t nLength) {
  if (!IsServedFromMemory(pDrive) || pBuffer == nullptr) return false;
  const auto kept = gKeptReads.find(key);
  if (kept == gKeptReads.end()) return false;
  memcpy(pBuffer, kept->second.data(), nLength);
  return true;
}

void Keep(const DRIVE_INFO* pDrive, const READ_KEY& key, const unsigned char* pBuffer, size_t nLength) {
  if (!IsServedFromMemory(pDrive) || pBuffer == nullptr) return;
  gKeptReads[key].assign(pBuffer, pBuffer + nLength);
}

READ_KEY CommandKey(const DRIVE_INFO* pDrive, const void* pCommand, size_t nCommandLength, size_t nAnswerLength) {
  return READ_KEY(DeviceName(pDrive->strDriveId), kReadByCommandBytes, 0, nAnswerLength,
                  std::string(static_cast<const char*>(pCommand), nCommandLength));
}

}  // namespace

bool RecallDriveRead(const DRIVE_INFO* pDrive, DRIVE_READ eRead, unsigned int uiSubKey, unsigned char* pBuffer,
                     size_t nLength) {
  return pDrive != nullptr &&
         Recall(pDrive, READ_KEY(DeviceName(pDrive->strDriveId), eRead, uiSubKey, nLength, ""), pBuffer, nLength);
}

void KeepDriveRead(const DRIVE_INFO* pDrive, DRIVE_READ eRead, unsigned int uiSubKey,
                   const unsigned char* pBuffer, size_t nLength) {
  if (pDrive == nullptr) return;
  Keep(pDrive, READ_KEY(DeviceName(pDrive->strDriveId), eRead, uiSubKey, nLength, ""), pBuffer, nLength);
}

bool RecallCommandAnswer(const DRIVE_INFO* pDrive, const void* pCommand, size_t nCommandLength,
                         unsigned char* pAnswer, size_t nAnswerLength) {
  return pDrive != nullptr && pCommand != nullptr &&
         Recall(pDrive, CommandKey(pDrive, pCommand, nCommandLength, nAnswerLength), pAnswer, nAnswerLength);
}

void KeepCommandAnswer(const DRIVE_INFO* pDrive, const void* pCommand, size_t nCommandLength,
                       const unsigned char* pAnswer, size_t nAnswerLength) {
  if (pDrive != nullptr && pCommand != nullptr) {
    Keep(pDrive, CommandKey(pDrive, pCommand, nCommandLength, nAnswerLength), pAnswer, nAnswerLength);
  }
}

void ForgetDriveReads(const char* strDevice) {
  if (gKeptReads.empty() || strDevice == nullptr) return;
  const std::string strName = DeviceName(strDevice);
  for (auto it = gKeptReads.begin(); it != gKeptReads.end();) {
    it = std::get<0>(it->first) == strName ? gKeptReads.erase(it) : std::next(it);
  }
}

bool IsReadOnlyCommandBlock(const unsigned char* pCdb, unsigned int nCdbLength) {
  if (pCdb == nullptr || nCdbLength == 0) return false;
  if (pCdb[0] != kAtaPassThrough16) return Holds(kScsiReads, pCdb[0]);
  if (nCdbLength <= kAtaPassThroughCommand) return false;
  const unsigned char ucCommand = pCdb[kAtaPassThroughCommand];
  if (ucCommand == kAtaSmart) return Holds(kAtaSmartReads, pCdb[kAtaPassThroughFeatures]);
  if (ucCommand == kAtaSanitize) return pCdb[kAtaPassThroughFeatures] == 0 && pCdb[kAtaPassThroughFeaturesHigh] == 0;
  return Holds(kAtaReads, ucCommand) || IsVendorUniqueRead(pCdb);
}
