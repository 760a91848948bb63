#include "sim/firmware_image.h"

#include <cstdio>

#include "sim/sim_host.h"

namespace sim {

std::string ImageFilePath(const std::string& id) { return HostFolder() + "/microcode-" + id + ".bin"; }

void StoreImagePiece(const std::string& id, uint64_t ullOffset, const uint8_t* pData, size_t nBytes) {
  const std::string path = ImageFilePath(id);
  FILE* f = std::fopen(path.c_str(), ullOffset == 0 ? "wb" : "r+b");
  if (!f) return;
  if (std::fseek(f, static_cast<long>(ullOffset), SEEK_SET) == 0) std::fwrite(pData, 1, nBytes, f);
  std::fclose(f);
}

}  // namespace sim
