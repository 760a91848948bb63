// The logs of a simulated SATA drive (ACS): the log directory, the host
// vendor logs 80h-9Fh and the selective self-test log (09h, SMART only),
// which keep what the host writes, and the logs a drive entry describes in
// "logs" (read-only; from a blob or a pattern that names each page). READ LOG
// EXT (2Fh) and WRITE LOG EXT (3Fh) reach them here; SMART READ LOG and WRITE
// LOG in ata_smart.cpp.
#include "sim/ata_logs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/byte_util.h"
#include "sim/handler_tables.h"
#include "sim/json_util.h"
#include "sim/sata_drive.h"

namespace sim {

namespace {

const uint8_t kLogDirectory = 0x00;
const uint8_t kLogSelectiveSelfTest = 0x09;
const uint8_t kLogHostVendorFirst = 0x80;
const uint8_t kLogHostVendorLast = 0x9F;
const unsigned kHostVendorPages = 16;

std::string LogKey(uint8_t ucAddress) {
  char key[8];
  std::snprintf(key, sizeof key, "0x%02X", ucAddress);
  return key;
}

// A member of an object keyed by log address ("0xE1" or "225").
const cJSON* AddressMember(const cJSON* pObject, uint8_t ucAddress) {
  for (const cJSON* m = cJSON_IsObject(pObject) ? pObject->child : nullptr; m; m = m->next)
    if (m->string && std::strtoul(m->string, nullptr, 0) == ucAddress) return m;
  return nullptr;
}

// ---- Logs described by the drive entry ("logs") ----------------------------

unsigned EntryLogPages(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl) {
  const cJSON* log = AddressMember(JsonItem(drive.pEntry, "logs"), ucAddress);
  if (!log || !JsonFlag(log, bGpl ? "gpl" : "smart", true)) return 0;
  // The log directory counts pages in 16 bits.
  return static_cast<unsigned>(std::min<uint64_t>(JsonU64(log, "pages", 1), 0xFFFF));
}

// Byte i of page p of log a, when no bytes are given: the page number
// (little-endian) in bytes 0-1, then (a + 3p + i) mod 256.
std::vector<uint8_t> EntryLogRead(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl) {
  const cJSON* log = AddressMember(JsonItem(drive.pEntry, "logs"), ucAddress);
  std::vector<uint8_t> data(static_cast<size_t>(EntryLogPages(drive, ucAddress, bGpl)) * kAtaLogPageSize, 0);
  // "hex" names a blob file of the host folder, or holds the bytes itself.
  std::string blob;
  const std::string inline_hex = JsonText(log, "hex");
  if (ReadBlob(log, "hex", &blob) || (!inline_hex.empty() && ParseHexText(inline_hex, &blob))) {
    std::copy(blob.begin(), blob.begin() + std::min(blob.size(), data.size()), data.begin());
    return data;
  }
  for (size_t p = 0; p < data.size() / kAtaLogPageSize; ++p) {
    uint8_t* page = &data[p * kAtaLogPageSize];
    for (unsigned i = 2; i < kAtaLogPageSize; ++i) page[i] = static_cast<uint8_t>(ucAddress + 3 * p + i);
    PutLe16(page, static_cast<uint16_t>(p));
  }
  return data;
}

// ---- Logs the host writes ("host_logs": hex text of the whole log) ---------

unsigned StandardLogPages(const DRIVE_REF&, uint8_t ucAddress, bool bGpl) {
  if (ucAddress == kLogDirectory) return 1;
  if (ucAddress == kLogSelectiveSelfTest) return bGpl ? 0 : 1;
  if (ucAddress >= kLogHostVendorFirst && ucAddress <= kLogHostVendorLast) return kHostVendorPages;
  return 0;
}

// The selective self-test log before the host writes it: revision 1, no
// spans, and the checksum in byte 511.
std::vector<uint8_t> DefaultSelectiveLog() {
  std::vector<uint8_t> log(kAtaLogPageSize, 0);
  PutLe16(&log[0], 1);
  unsigned sum = 0;
  for (unsigned i = 0; i < kAtaLogPageSize - 1; ++i) sum += log[i];
  log[kAtaLogPageSize - 1] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
  return log;
}

std::vector<uint8_t> Directory(const DRIVE_REF& drive, bool bGpl) {
  std::vector<uint8_t> dir(kAtaLogPageSize, 0);
  PutLe16(&dir[0], 1);  // version
  for (unsigned a = 1; a <= 0xFF; ++a) {
    unsigned pages = 0;
    if (FindAtaLog(drive, static_cast<uint8_t>(a), bGpl, &pages))
      PutLe16(&dir[a * 2], static_cast<uint16_t>(pages > 0xFFFF ? 0xFFFF : pages));
  }
  return dir;
}

std::vector<uint8_t> StandardLogRead(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl) {
  if (ucAddress == kLogDirectory) return Directory(drive, bGpl);
  std::vector<uint8_t> log = ucAddress == kLogSelectiveSelfTest
                                 ? DefaultSelectiveLog()
                                 : std::vector<uint8_t>(kHostVendorPages * kAtaLogPageSize, 0);
  std::string bytes;
  const cJSON* stored = JsonItem(JsonItem(drive.pEntry, "host_logs"), LogKey(ucAddress).c_str());
  if (cJSON_IsString(stored) && ParseHexText(stored->valuestring, &bytes))
    std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), log.size()), log.begin());
  return log;
}

bool StandardLogWrite(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned uiPage, const uint8_t* pData,
                      unsigned uiPages) {
  if (ucAddress == kLogDirectory) return false;
  std::vector<uint8_t> log = StandardLogRead(drive, ucAddress, bGpl);
  std::copy(pData, pData + static_cast<size_t>(uiPages) * kAtaLogPageSize, log.begin() + uiPage * kAtaLogPageSize);
  std::string hex = HexText(log.data(), log.size());
  std::string key = LogKey(ucAddress);
  return UpdateDrive(drive.strId, [&](cJSON* d) {
    cJSON* logs = cJSON_GetObjectItemCaseSensitive(d, "host_logs");
    if (!cJSON_IsObject(logs)) {
      logs = cJSON_CreateObject();
      JsonSet(d, "host_logs", logs);
    }
    JsonSet(logs, key.c_str(), cJSON_CreateString(hex.c_str()));
  });
}

const ATA_LOG gaEntryLogs[] = {{0x01, 0xFF, EntryLogPages, EntryLogRead, nullptr}};
const ATA_LOG gaStandardLogs[] = {{0x00, 0xFF, StandardLogPages, StandardLogRead, StandardLogWrite}};

// READ LOG EXT (2Fh) and WRITE LOG EXT (3Fh): log address in LBA 7:0, first
// page in LBA 15:8 and 39:32, page count in the 16-bit count (0 = 65,536).
void LogRange(const ATA_REQUEST& req, uint8_t* pAddress, unsigned* pPage, unsigned* pCount) {
  *pAddress = req.ucLbaLow;
  *pPage = req.ucLbaMid | (static_cast<unsigned>(req.ucLbaMidExt) << 8);
  *pCount = req.Count16() ? req.Count16() : 0x10000;
}

void AtaReadLogExt(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  uint8_t address;
  unsigned page, count;
  LogRange(req, &address, &page, &count);
  if (req.nDataLength != static_cast<size_t>(count) * kAtaLogPageSize ||
      !ReadAtaLog(drive, address, true, page, count, &pReply->data))
    AtaAbort(pReply);
}

void AtaWriteLogExt(const DRIVE_REF& drive, const ATA_REQUEST& req, ATA_REPLY* pReply) {
  uint8_t address;
  unsigned page, count;
  LogRange(req, &address, &page, &count);
  if (req.nDataLength != static_cast<size_t>(count) * kAtaLogPageSize || !req.pDataOut ||
      !WriteAtaLog(drive, address, true, page, count, req.pDataOut))
    AtaAbort(pReply);
}

const ATA_HANDLER gaAtaLogCommands[] = {
    {0x2F, SIM_DATA_IN, AtaReadLogExt},
    {0x3F, SIM_DATA_OUT, AtaWriteLogExt},
};

}  // namespace

extern const ATA_LOG_SET gAtaEntryLogs = {gaEntryLogs, 1};
extern const ATA_LOG_SET gAtaStandardLogs = {gaStandardLogs, 1};
extern const ATA_HANDLER_SET gAtaLogHandlers = {gaAtaLogCommands, sizeof gaAtaLogCommands / sizeof gaAtaLogCommands[0]};

const ATA_LOG* FindAtaLog(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned* pPages) {
  for (size_t s = 0; s < gnAtaLogSets; ++s)
    for (size_t i = 0; i < gapAtaLogSets[s]->nCount; ++i) {
      const ATA_LOG& log = gapAtaLogSets[s]->pLogs[i];
      if (ucAddress < log.ucFirst || ucAddress > log.ucLast) continue;
      unsigned pages = log.pfnPages(drive, ucAddress, bGpl);
      if (pages == 0) continue;
      *pPages = pages;
      return &log;
    }
  return nullptr;
}

bool ReadAtaLog(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned uiPage, unsigned uiCount,
                std::vector<uint8_t>* pData) {
  unsigned pages = 0;
  const ATA_LOG* log = FindAtaLog(drive, ucAddress, bGpl, &pages);
  if (!log || uiCount == 0 || uiPage >= pages || uiCount > pages - uiPage) return false;
  std::vector<uint8_t> whole = log->pfnRead(drive, ucAddress, bGpl);
  whole.resize(static_cast<size_t>(pages) * kAtaLogPageSize, 0);
  pData->assign(whole.begin() + static_cast<size_t>(uiPage) * kAtaLogPageSize,
                whole.begin() + static_cast<size_t>(uiPage + uiCount) * kAtaLogPageSize);
  return true;
}

bool WriteAtaLog(const DRIVE_REF& drive, uint8_t ucAddress, bool bGpl, unsigned uiPage, unsigned uiCount,
                 const uint8_t* pData) {
  unsigned pages = 0;
  const ATA_LOG* log = FindAtaLog(drive, ucAddress, bGpl, &pages);
  if (!log || !log->pfnWrite || uiCount == 0 || uiPage >= pages || uiCount > pages - uiPage) return false;
  return log->pfnWrite(drive, ucAddress, bGpl, uiPage, pData, uiCount);
}

}  // namespace sim
