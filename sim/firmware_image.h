// Firmware images the simulated drives receive, reassembled into one file
// per drive in the host folder: <folder>/microcode-<id>.bin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <cjson/cJSON.h>

namespace sim {

std::string ImageFilePath(const std::string& id);
// Writes a piece at its byte offset; offset 0 starts the file anew.
void StoreImagePiece(const std::string& id, uint64_t ullOffset, const uint8_t* pData, size_t nBytes);

// Images for tests: a 32-byte header (magic "QPXFWIMG", family and revision
// in 8 NUL-padded bytes each, payload length and CRC-32 of the payload, both
// little-endian 32-bit) and a pattern payload (byte i is i mod 256). With
// bCorrupt the stored CRC is wrong. False when the file cannot be written.
bool WriteTestImage(const std::string& path, const std::string& revision, const std::string& family, size_t nBytes,
                    bool bCorrupt);
// The revision of the image reassembled for a drive, when its header is
// whole, its family equals strFamily and its CRC holds; else "".
std::string CheckedImageRevision(const std::string& id, const std::string& strFamily);
// The size the header of the image reassembled for a drive announces (32 +
// payload length), or 0 when the stored bytes hold no header.
uint64_t AnnouncedImageSize(const std::string& id);

// Where a drive entry counts the image bytes received: "microcode" when the
// entry describes the image it expects ({size, firmware}), else "image", and
// the drive judges the test image it receives by its header.
const char* ImageCounterMember(const cJSON* pDrive);
// The family of test images a drive accepts: its "firmware_family", else the
// first two characters of its revision.
std::string ImageFamily(const cJSON* pDrive);

}  // namespace sim
