// Firmware images the simulated drives receive, reassembled into one file
// per drive in the host folder: <folder>/microcode-<id>.bin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

std::string ImageFilePath(const std::string& id);
// Writes a piece at its byte offset; offset 0 starts the file anew.
void StoreImagePiece(const std::string& id, uint64_t ullOffset, const uint8_t* pData, size_t nBytes);

}  // namespace sim
