/*
 * Gathers the firmware pieces sent to a simulated drive into one file per drive and judges the
 * result. StoreImagePiece writes the pieces, StoredImage reads the whole file back, and
 * CheckedImageRevision and AnnouncedImageSize parse its header anew on each call, so the file is
 * the only state between them. WriteTestImage builds images in the layout these two accept.
 */
#include "sim/firmware_image.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/json_util.h"
#include "sim/sim_host.h"

namespace sim {

std::string ImageFilePath(const std::string& id) { return HostFolder() + "/microcode-" + id + ".bin"; }

void StoreImagePiece(const std::string& id, uint64_t ullOffset, const uint8_t* pData, size_t nBytes) {
  const std::string path = ImageFilePath(id);
  // "wb" drops the bytes of an earlier image, while "r+b" keeps them and needs an existing file. A
  // transfer that starts at another offset with no file there therefore stores nothing.
  FILE* f = std::fopen(path.c_str(), ullOffset == 0 ? "wb" : "r+b");
  if (!f) return;
  if (std::fseek(f, static_cast<long>(ullOffset), SEEK_SET) == 0) std::fwrite(pData, 1, nBytes, f);
  std::fclose(f);
}

namespace {

const char kMagic[8] = {'Q', 'P', 'X', 'F', 'W', 'I', 'M', 'G'};
const size_t kHeaderSize = 32;

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A field of 8 characters has no NUL after it, hence the bound on the length.
std::string Field(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 8)); }

}  // namespace

bool WriteTestImage(const std::string& path, const std::string& revision, const std::string& family, size_t nBytes,
                    bool bCorrupt) {
  std::vector<uint8_t> image(kHeaderSize + nBytes, 0);
  memcpy(image.data(), kMagic, 8);
  // Longer names are cut to 8 bytes; shorter ones are padded by the zeros the vector starts with.
  memcpy(image.data() + 8, family.data(), family.size() < 8 ? family.size() : 8);
  memcpy(image.data() + 16, revision.data(), revision.size() < 8 ? revision.size() : 8);
  for (size_t i = 0; i < nBytes; ++i) image[kHeaderSize + i] = static_cast<uint8_t>(i);
  PutLe32(image.data() + 24, static_cast<uint32_t>(nBytes));
  PutLe32(image.data() + 28, Crc32(image.data() + kHeaderSize, nBytes) ^ (bCorrupt ? 1u : 0u));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // The file is closed even after a short write, and fclose can itself report a failed flush.
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> StoredImage(const std::string& id) {
  std::vector<uint8_t> image;
  FILE* f = std::fopen(ImageFilePath(id).c_str(), "rb");
  if (!f) return image;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) image.insert(image.end(), buffer, buffer + n);
  std::fclose(f);
  return image;
}

std::string CheckedImageRevision(const std::string& id, const std::string& strFamily) {
  const std::vector<uint8_t> image = StoredImage(id);
  if (image.size() < kHeaderSize || memcmp(image.data(), kMagic, 8) != 0) return "";
  const uint32_t length = GetLe32(image.data() + 24);
  // The size must match exactly: a length of 4096 needs a file of 4128 bytes. This also keeps the
  // CRC below from reading past the end of a partial image.
  if (image.size() != kHeaderSize + length || Field(image.data() + 8) != strFamily) return "";
  if (Crc32(image.data() + kHeaderSize, length) != GetLe32(image.data() + 28)) return "";
  return Field(image.data() + 16);
}

uint64_t AnnouncedImageSize(const std::string& id) {
  const std::vector<uint8_t> image = StoredImage(id);
  if (image.size() < kHeaderSize || memcmp(image.data(), kMagic, 8) != 0) return 0;
  // Works as soon as the first 32 bytes have arrived, before the payload is complete.
  return kHeaderSize + GetLe32(image.data() + 24);
}

const char* ImageCounterMember(const cJSON* pDrive) { return JsonItem(pDrive, "microcode") ? "microcode" : "image"; }

std::string ImageFamily(const cJSON* pDrive) {
  return JsonItem(pDrive, "firmware_family") ? JsonText(pDrive, "firmware_family") : DriveFirmware(pDrive).substr(0, 2);
}

}  // namespace sim
