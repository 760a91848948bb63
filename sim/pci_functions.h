// The PCI functions of the simulated host: host.json "pci_devices" and the
// NVMe drives' "pci" members, each with its synthesised 256-byte
// configuration space (program_lspci.cpp), sorted by address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct PCI_FUNCTION {
  std::string strAddress, strName, strAdapter;
  uint16_t usVendor, usDevice;
  uint32_t uiClass;  // 24-bit class code
  std::vector<uint8_t> config;
};

std::vector<PCI_FUNCTION> PciFunctions();

}  // namespace sim
