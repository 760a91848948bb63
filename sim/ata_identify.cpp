// IDENTIFY DEVICE data of a simulated SATA drive, synthesised from its entry
// in the ATA/ACS layout: 256 little-endian words, strings byte-swapped, the
// integrity word (255) with signature A5h and checksum.
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/drive_faults.h"
#include "sim/json_util.h"
#include "sim/sata_drive.h"
#include "sim/tcg_tper.h"

namespace sim {

namespace {

void PutWord(std::vector<uint8_t>& id, size_t nWord, uint16_t v) { PutLe16(&id[nWord * 2], v); }

unsigned Log2(uint32_t v) {
  unsigned n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

void PutCapacity(const cJSON* d, std::vector<uint8_t>& id) {
  uint64_t sectors = DriveSectors(d);
  uint64_t lba28 = sectors > 0x0FFFFFFF ? 0x0FFFFFFF : sectors;
  PutWord(id, 60, static_cast<uint16_t>(lba28 & 0xFFFF));  // words 60-61: 28-bit sector count
  PutWord(id, 61, static_cast<uint16_t>(lba28 >> 16));
  for (int i = 0; i < 4; ++i) PutWord(id, 100 + i, static_cast<uint16_t>(sectors >> (16 * i)));  // 100-103: 48-bit
  uint32_t logical = DriveSectorSize(d);
  uint32_t physical = static_cast<uint32_t>(JsonU64(d, "physical_sector_size", 4096));
  uint16_t w106 = 0x4000;                                      // bit 14: word valid
  if (physical > logical && logical) w106 |= 0x2000 | (Log2(physical / logical) & 0x0F);  // bit 13 + 2^N logical per physical
  if (logical > 512) {
    w106 |= 0x1000;                                            // bit 12: words 117-118 give the logical size
    PutWord(id, 117, static_cast<uint16_t>((logical / 2) & 0xFFFF));
    PutWord(id, 118, static_cast<uint16_t>((logical / 2) >> 16));
  }
  PutWord(id, 106, w106);
}

void PutFeatureWords(const cJSON* d, std::vector<uint8_t>& id) {
  bool smart = DriveFeature(d, "smart", true);
  bool smartOn = smart && DriveFeature(d, "smart_enabled", true);
  bool security = DriveFeature(d, "security", true);
  bool secEnabled = DriveFeature(d, "security_enabled", false);
  bool secLocked = DriveFeature(d, "security_locked", false);
  bool secFrozen = DriveFeature(d, "security_frozen", true);
  bool wcache = DriveFeature(d, "write_cache", true);
  bool lookAhead = DriveFeature(d, "read_look_ahead", true);
  bool trim = DriveFeature(d, "trim", true);

  PutWord(id, 48, 0x4000 | (DriveFeature(d, "tcg", false) ? 0x0001 : 0));  // bit 0: trusted computing
  uint16_t w59 = 0x0110;                                                   // multiple sector setting 16, valid
  if (DriveFeature(d, "sanitize", false)) w59 |= 0x1000 | 0x2000 | 0x8000; // sanitize, crypto scramble, block erase
  PutWord(id, 59, w59);
  PutWord(id, 69, trim ? 0x4020 : 0x0000);                                 // deterministic read (zeroes) after trim
  PutWord(id, 75, 31);                                                     // queue depth - 1

  int gen = static_cast<int>(JsonU64(d, "sata_gen", 3));
  int cur = static_cast<int>(JsonU64(d, "sata_current_gen", static_cast<uint64_t>(gen)));
  uint16_t w76 = 0x0500;                                                   // NCQ (8), host-initiated PM (10)
  for (int g = 1; g <= gen && g <= 3; ++g) w76 |= static_cast<uint16_t>(1u << g);
  PutWord(id, 76, w76);
  PutWord(id, 77, static_cast<uint16_t>((cur & 0x07) << 1));               // bits 1-3: current speed
  PutWord(id, 78, 0x0048);
  PutWord(id, 79, 0x0040);
  PutWord(id, 80, 0x07F0);                                                 // major version: ATA/ATAPI-4 .. ACS-3
  PutWord(id, 81, 0x011B);

  bool hpa = DriveFeature(d, "hpa", false);
  uint16_t w82 = 0x4000 | 0x2000 | 0x1000 | 0x0008;                        // NOP, read/write buffer, power management
  if (smart) w82 |= 0x0001;
  if (hpa) w82 |= 0x0400;                                                  // bit 10: Host Protected Area
  if (security && !TperLockingEnabled(d)) w82 |= 0x0002;                 // hidden while TCG locking is enabled
  w82 |= 0x0020 | 0x0040;                                                  // write cache, look-ahead supported
  PutWord(id, 82, w82);
  PutWord(id, 83, 0x7401);                                                 // flush (ext), 48-bit, download microcode
  PutWord(id, 84, smart ? 0x4123 : 0x4120);                                // WWN, GPL, SMART self-test and error log
  uint16_t w85 = 0x4000 | 0x2000 | 0x1000 | 0x0008;
  if (smartOn) w85 |= 0x0001;
  if (secEnabled) w85 |= 0x0002;
  if (wcache) w85 |= 0x0020;
  if (lookAhead) w85 |= 0x0040;
  if (hpa) w85 |= 0x0400;
  PutWord(id, 85, w85);
  PutWord(id, 86, 0xB401);                                                 // as 83, bit 15: words 119-120 valid
  PutWord(id, 87, smart ? 0x4123 : 0x4120);
  PutWord(id, 88, 0x407F);                                                 // UDMA 0-6 supported, 6 selected
  if (security) {
    PutWord(id, 89, 2);                                                    // security erase time, 2-minute units
    PutWord(id, 90, 2);
    PutWord(id, 92, SecurityMasterIdentifier(d));                          // master password identifier
    uint16_t w128 = 0x0001 | 0x0020 | SecurityStateBits(d);                // supported, enhanced erase supported
    if (secEnabled) w128 |= 0x0002;
    if (secLocked) w128 |= 0x0004;
    if (secFrozen) w128 |= 0x0008;
    PutWord(id, 128, w128);
  }
  PutWord(id, 119, static_cast<uint16_t>(0x4014 | (DriveFeature(d, "amax", false) ? 0x0100 : 0)));  // bit 8: AMAX
  PutWord(id, 120, 0x4014);
  PutWord(id, 234, static_cast<uint16_t>(MicrocodeMinBlocks(d)));          // DOWNLOAD MICROCODE blocks per command
  PutWord(id, 235, static_cast<uint16_t>(MicrocodeMaxBlocks(d)));
  PutWord(id, 169, trim ? 0x0001 : 0x0000);                                // DATA SET MANAGEMENT / TRIM
  PutWord(id, 206, 0x003D);                                                // SCT command transport
  PutWord(id, 217, static_cast<uint16_t>(JsonU64(d, "rotation_rate", 1))); // 1: non-rotating medium
  PutWord(id, 222, 0x107F);                                                // transport: serial, SATA revisions
}

void PutWwn(const cJSON* d, std::vector<uint8_t>& id) {
  std::string wwn = DriveWwn(d);
  if (wwn.size() != 16) return;
  for (int i = 0; i < 4; ++i)
    PutWord(id, 108 + i, static_cast<uint16_t>(std::strtoul(wwn.substr(i * 4, 4).c_str(), nullptr, 16)));
}

// identify_words: {"<word>": value} written over the synthesised data.
void PutWordOverrides(const cJSON* d, std::vector<uint8_t>& id) {
  const cJSON* words = JsonItem(d, "identify_words");
  for (const cJSON* w = cJSON_IsObject(words) ? words->child : nullptr; w; w = w->next) {
    unsigned long n = std::strtoul(w->string, nullptr, 10);
    if (n < 255) PutWord(id, n, static_cast<uint16_t>(JsonItemU64(w)));
  }
}

}  // namespace

std::vector<uint8_t> AtaIdentifyData(const cJSON* pDrive) {
  std::string blob;
  if (ReadBlob(pDrive, "identify_hex", &blob)) {
    std::vector<uint8_t> raw(blob.begin(), blob.end());
    raw.resize(512, 0);
    return raw;
  }
  std::vector<uint8_t> id(512, 0);
  PutWord(id, 0, 0x0040);                       // general configuration: fixed device
  PutWord(id, 1, 16383);                        // legacy geometry: cylinders, heads, sectors
  PutWord(id, 3, 16);
  PutWord(id, 6, 63);
  PutAtaString(id.data(), 10, 10, DriveSerial(pDrive));    // words 10-19: serial number
  PutAtaString(id.data(), 23, 4, DriveFirmware(pDrive));   // words 23-26: firmware revision
  PutAtaString(id.data(), 27, 20, DriveModel(pDrive));     // words 27-46: model number
  PutWord(id, 47, 0x8010);                      // READ/WRITE MULTIPLE: 16 sectors
  PutWord(id, 49, 0x2F00);                      // LBA, DMA, IORDY
  PutWord(id, 50, 0x4000);
  PutWord(id, 53, 0x0007);
  PutWord(id, 54, 16383);
  PutWord(id, 55, 16);
  PutWord(id, 56, 63);
  PutWord(id, 57, 0xFC10);                      // current capacity in sectors (CHS), 16,514,064
  PutWord(id, 58, 0x00FB);
  PutWord(id, 63, 0x0007);
  PutWord(id, 64, 0x0003);
  for (int w = 65; w <= 68; ++w) PutWord(id, w, 120);
  PutCapacity(pDrive, id);
  PutFeatureWords(pDrive, id);
  PutWwn(pDrive, id);
  std::string partNumber = JsonText(pDrive, "part_number");
  if (!partNumber.empty()) PutAtaString(id.data(), 147, 7, partNumber);  // words 147-153: maker's part number
  PutWordOverrides(pDrive, id);

  // Word 255: signature A5h in bits 7:0, checksum in bits 15:8 so that the
  // 512 bytes sum to 0 modulo 256.
  id[510] = 0xA5;
  unsigned sum = 0;
  for (int i = 0; i < 511; ++i) sum += id[i];
  id[511] = static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF);
  if (BadIdentifyChecksum(pDrive)) id[511] ^= 0xFF;
  if (NoIdentifyIntegrityWord(pDrive)) id[510] = id[511] = 0;
  return id;
}

}  // namespace sim
