// Identify Controller and Identify Namespace data of a simulated NVMe drive,
// synthesised from its entry at the NVMe base specification's byte offsets.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

// One LBA format as the Identify Namespace table holds it in four bytes: metadata bytes per block,
// block size as a power of two, and relative performance.
struct LBA_FORMAT {
  uint16_t usMs;
  uint8_t ucLbads;
  uint8_t ucRp;
};

// Reads the drive's formats in list order, because a format's position is the index that a
// namespace's "lbaf" and Format NVM refer to. The result is never empty and holds at most 16
// entries, so the zero-based count and the 4-bit index both stay in range.
std::vector<LBA_FORMAT> LbaFormats(const cJSON* pDrive) {
  std::vector<LBA_FORMAT> formats;
  const cJSON* list = JsonItem(pDrive, "lba_formats");
  for (const cJSON* f = cJSON_IsArray(list) ? list->child : nullptr; f && formats.size() < 16; f = f->next)
    formats.push_back({static_cast<uint16_t>(JsonU64(f, "ms")), static_cast<uint8_t>(JsonU64(f, "lbads", 9)),
                       static_cast<uint8_t>(JsonU64(f, "rp"))});
  // A missing, non-array or empty list gives two formats without metadata; 2 to the power 9 is 512
  // and to the power 12 is 4,096.
  if (formats.empty()) formats = {{0, 9, 2}, {0, 12, 0}};  // 512 and 4,096-byte blocks
  return formats;
}

// Sums the namespaces in bytes rather than blocks, since each may use a different format: 1,000
// blocks at 512 plus 1,000 at 4,096 make 4,608,000 bytes.
uint64_t AllocatedBytes(const cJSON* pDrive) {
  uint64_t total = 0;
  const cJSON* list = JsonItem(pDrive, "namespaces");
  for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next)
    total += JsonU64(ns, "blocks") * NvmeNamespaceBlockSize(pDrive, ns);
  return total;
}

// Fills a 16-byte capacity field from a 64-bit value; the upper eight bytes are zero.
void PutLe128(uint8_t* p, uint64_t v) {
  PutLe64(p, v);
  PutLe64(p + 8, 0);
}

// Parses up to 16 hex digits and stores the first pair at the lowest address, so
// "0123456789abcdef" begins with byte 01h. Text without a leading hex number leaves zero.
void PutHex64Be(uint8_t* p, const std::string& hex) {
  uint64_t v = 0;
  std::sscanf(hex.c_str(), "%16llx", reinterpret_cast<unsigned long long*>(&v));
  PutBe64(p, v);
}

}  // namespace

// Turns the namespace's format index into bytes per block. An index beyond the drive's list falls
// back to 512 bytes.
uint64_t NvmeNamespaceBlockSize(const cJSON* pDrive, const cJSON* pNamespace) {
  std::vector<LBA_FORMAT> formats = LbaFormats(pDrive);
  size_t idx = static_cast<size_t>(JsonU64(pNamespace, "lbaf"));
  return 1ull << (idx < formats.size() ? formats[idx].ucLbads : 9);
}

std::vector<uint8_t> NvmeIdentifyController(const cJSON* d) {
  std::string blob;
  // A raw dump in the entry replaces the whole synthesised structure, so none of the keys read
  // below affect the reply.
  if (ReadBlob(d, "identify_hex", &blob)) {
    std::vector<uint8_t> raw(blob.begin(), blob.end());
    // Pads a short dump with zeroes and cuts a long one, so callers can index the full 4,096
    // bytes.
    raw.resize(4096, 0);
    return raw;
  }
  std::vector<uint8_t> c(4096, 0);
  const cJSON* pci = JsonItem(d, "pci");
  PutLe16(&c[0], static_cast<uint16_t>(JsonU64(pci, "vendor")));             // VID
  PutLe16(&c[2], static_cast<uint16_t>(JsonU64(pci, "subsystem_vendor")));   // SSVID
  PutText(&c[4], 20, DriveSerial(d));                                        // SN
  PutText(&c[24], 40, DriveModel(d));                                        // MN
  PutText(&c[64], 8, DriveFirmware(d));                                      // FR
  c[72] = 6;                                                                 // RAB
  uint32_t oui = static_cast<uint32_t>(JsonU64(d, "ieee_oui"));
  c[73] = oui & 0xFF;                                                        // IEEE, least significant byte first
  c[74] = (oui >> 8) & 0xFF;
  c[75] = (oui >> 16) & 0xFF;
  // Get Log Page reads the same key with the same default to limit transfers; keep the two
  // defaults equal. The value 5 allows 4,096 << 5 = 131,072 bytes.
  c[77] = static_cast<uint8_t>(JsonU64(d, "mdts", 5));                       // MDTS
  PutLe16(&c[78], static_cast<uint16_t>(JsonU64(d, "cntlid", 1)));           // CNTLID
  PutLe32(&c[80], static_cast<uint32_t>(JsonU64(d, "version", 0x00010300))); // VER 1.3.0
  uint16_t oacs = static_cast<uint16_t>(JsonU64(d, "oacs", 0x0006));
  PutLe16(&c[256], oacs);                                                    // OACS
  c[258] = 3;                                                                // ACL
  c[259] = 3;                                                                // AERL
  const cJSON* slots = JsonItem(d, "firmware_slots");
  int nslots = cJSON_IsArray(slots) ? cJSON_GetArraySize(slots) : 1;
  // The slot count has three bits in FRMW, so a count outside 1 to 7 is reported as one slot.
  if (nslots < 1 || nslots > 7) nslots = 1;
  // Slot count in bits 3-1, slot 1 read-only in bit 0, activation without reset in bit 4. Four
  // slots with the default flags give 08h | 10h = 18h.
  c[260] = static_cast<uint8_t>((nslots << 1) | (JsonFlag(d, "slot1_read_only", false) ? 1 : 0) |
                                (JsonFlag(d, "fw_activate_without_reset", true) ? 0x10 : 0));  // FRMW
  // Bit 0 is clear, which matches the health log refusing a single namespace's NSID.
  c[261] = 0x0E;                                                             // LPA
  // Zero-based, so 63 announces the 64 entries that the error log page returns.
  c[262] = 63;                                                               // ELPE
  c[263] = static_cast<uint8_t>(JsonU64(d, "npss", 4));                      // NPSS
  c[264] = 1;                                                                // AVSCC
  PutLe16(&c[266], static_cast<uint16_t>(JsonU64(d, "wctemp", 343)));        // WCTEMP (K)
  PutLe16(&c[268], static_cast<uint16_t>(JsonU64(d, "cctemp", 353)));        // CCTEMP (K)
  PutLe32(&c[272], static_cast<uint32_t>(JsonU64(d, "hmpre")));              // HMPRE
  PutLe32(&c[276], static_cast<uint32_t>(JsonU64(d, "hmmin")));              // HMMIN
  uint64_t allocated = AllocatedBytes(d);
  uint64_t tnvm = JsonU64(d, "tnvmcap", allocated);
  PutLe128(&c[280], tnvm);                                                   // TNVMCAP
  // Unallocated capacity is reported only when OACS bit 3, namespace management, is set; the
  // default 0006h leaves it zero.
  PutLe128(&c[296], (oacs & 0x08) ? NvmeUnallocatedBytes(d) : 0);          // UNVMCAP
  c[319] = static_cast<uint8_t>(JsonU64(d, "fwug"));                         // FWUG (4 KiB units; 0, FFh: none)
  // Sanitize checks the same key, so without it erase, overwrite and crypto erase are all refused.
  PutLe32(&c[328], static_cast<uint32_t>(JsonU64(d, "sanicap")));            // SANICAP
  PutLe32(&c[332], static_cast<uint32_t>(JsonU64(d, "hmminds")));            // HMMINDS
  PutLe16(&c[336], static_cast<uint16_t>(JsonU64(d, "hmmaxd")));             // HMMAXD
  c[512] = 0x66;                                                             // SQES
  c[513] = 0x44;                                                             // CQES
  PutLe32(&c[516], static_cast<uint32_t>(JsonU64(d, "nn", 1)));              // NN
  PutLe16(&c[520], static_cast<uint16_t>(JsonU64(d, "oncs", 0x001E)));       // ONCS
  c[525] = static_cast<uint8_t>(JsonU64(d, "vwc", 1));                       // VWC
  char nqn[256];
  // Output is cut to 255 characters, which keeps the name inside the 256-byte field at 768.
  std::snprintf(nqn, sizeof nqn, "nqn.2014-08.org.nvmexpress:%04x%04x%s", static_cast<unsigned>(JsonU64(pci, "vendor")),
                static_cast<unsigned>(JsonU64(pci, "subsystem_vendor")), DriveSerial(d).c_str());
  std::string subnqn = nqn;
  std::copy(subnqn.begin(), subnqn.end(), c.begin() + 768);                 // SUBNQN
  // Power state descriptors from 2048, 32 bytes each: three operational
  // states and non-operational ones (MP in centiwatts, latencies in us).
  static const uint16_t kMaxPower[5] = {900, 650, 400, 5, 3};
  // NPSS is zero-based, so the default 4 yields five descriptors. The limit of 32 ends the table
  // at byte 3072, ahead of the vendor area.
  for (int ps = 0; ps <= c[263] && ps < 32; ++ps) {
    uint8_t* p = &c[2048 + ps * 32];
    bool nonOperational = ps >= 3;
    // States past 4 reuse the last power value.
    PutLe16(p, kMaxPower[ps < 4 ? ps : 4]);                                  // MP
    // Bit 0 selects the finer power unit of 0.0001 W and bit 1 marks the state non-operational, so
    // here the table's 5 means 0.5 mW, not centiwatts.
    if (nonOperational) p[3] = 0x03;                                         // MXPS, NOPS
    PutLe32(p + 4, nonOperational ? 2000u * ps : 0);                         // ENLAT
    PutLe32(p + 8, nonOperational ? 2000u * ps : 0);                         // EXLAT
    p[12] = p[13] = p[14] = p[15] = static_cast<uint8_t>(ps);                // RRT, RRL, RWT, RWL
  }
  PutPhysicalCapacityFacts(d, c.data());                                     // vendor area 3280-3290
  return c;
}

// Without "tnvmcap" the drive counts as exactly as large as its namespaces, which leaves nothing
// unallocated.
uint64_t NvmeTotalCapacityBytes(const cJSON* d) { return JsonU64(d, "tnvmcap", AllocatedBytes(d)); }

uint64_t NvmeUnallocatedBytes(const cJSON* d) {
  const uint64_t allocated = AllocatedBytes(d);
  const uint64_t tnvm = NvmeTotalCapacityBytes(d);
  // The comparison keeps the unsigned subtraction from wrapping when the namespaces add up to more
  // than the stated total.
  return tnvm > allocated ? tnvm - allocated : 0;
}

// With a null namespace only the format count and table are filled in. Format NVM relies on this
// to check a requested format, so a namespace's own raw dump has no influence there.
std::vector<uint8_t> NvmeIdentifyNamespace(const cJSON* d, const cJSON* ns) {
  std::string blob;
  if (ns && ReadBlob(ns, "identify_hex", &blob)) {
    std::vector<uint8_t> raw(blob.begin(), blob.end());
    raw.resize(4096, 0);
    return raw;
  }
  std::vector<uint8_t> n(4096, 0);
  std::vector<LBA_FORMAT> formats = LbaFormats(d);
  if (ns) {
    uint64_t blocks = JsonU64(ns, "blocks");
    PutLe64(&n[0], blocks);                                                  // NSZE
    PutLe64(&n[8], blocks);                                                  // NCAP
    // Without "used_blocks" the namespace reports itself fully used, even after a format, which
    // resets that member only where it exists.
    PutLe64(&n[16], JsonU64(ns, "used_blocks", blocks));                     // NUSE
    n[26] = static_cast<uint8_t>(JsonU64(ns, "lbaf") & 0x0F);                // FLBAS
    PutLe128(&n[48], blocks * NvmeNamespaceBlockSize(d, ns));                    // NVMCAP
    std::string eui = JsonText(ns, "eui64");
    // An identifier of any other length is left as zeroes.
    if (eui.size() == 16) PutHex64Be(&n[120], eui);                          // EUI64, big-endian
  }
  // Cannot underflow, as the list has at least one entry; the two default formats give 1. Format
  // NVM compares its requested index with this byte.
  n[25] = static_cast<uint8_t>(formats.size() - 1);                         // NLBAF (zero-based)
  for (size_t i = 0; i < formats.size(); ++i) {                              // LBAF0.. from 128
    PutLe16(&n[128 + i * 4], formats[i].usMs);
    n[130 + i * 4] = formats[i].ucLbads;
    n[131 + i * 4] = formats[i].ucRp & 0x03;
  }
  return n;
}

}  // namespace sim
