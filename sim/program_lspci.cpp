// lspci of the simulated host: the PCI functions of host.json
// "pci_devices" and the NVMe drives' "pci" members, sorted by address.
//   lspci      "<address> <class>: <name> [<adapter>]"
//   lspci -n   "<address> Class <cccc>: <vvvv>:<dddd> [<adapter>]"
//   lspci -n -s <bus:dev.func>  the functions at that address, in any
//              domain: "<address> <cccc>: <vvvv>:<dddd>"
//   lspci -d   each function's line followed by its 256-byte configuration
//              space, 16 lines of "<offset>: <16 bytes>"
//   lspci -v (-vv, -vvv)  each function's line followed by its class and
//              identifiers, "         Class <cccc>: <vvvv>:<dddd>"
// An option it does not know ends it with exit status 1 and the message on
// standard error, as the host's lspci does.
// The configuration space is synthesised at the PCI offsets: identifiers,
// command and status, revision, class code, BAR0, subsystem identifiers,
// and for NVMe drives the capability list 40h (power management) -> 50h
// (MSI-X) -> 70h (PCI Express, with the link capabilities and link status
// of pci.link_speed, link_width, current_link_speed, current_link_width and
// port; left out of the list with pci.pcie_capability false).
#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <string>
#include <vector>

#include "sim/byte_util.h"
#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/pci_functions.h"

namespace sim {

namespace {

const size_t kConfigSize = 256;

uint32_t ClassCode(const cJSON* e) {
  uint64_t v = JsonU64(e, "class");
  return static_cast<uint32_t>(v <= 0xFFFF ? v << 8 : v);
}

std::string ClassName(uint32_t uiClass) {
  switch (uiClass >> 8) {
    case 0x0104: return "RAID bus controller";
    case 0x0106: return "SATA controller";
    case 0x0107: return "Serial Attached SCSI controller";
    case 0x0108: return "Non-Volatile memory controller";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "Class %04x", uiClass >> 8);
      return buf;
    }
  }
}

std::vector<uint8_t> ConfigSpace(const cJSON* pci, bool nvme) {
  std::vector<uint8_t> c(kConfigSize, 0);
  uint32_t cls = ClassCode(pci);
  PutLe16(&c[0x00], static_cast<uint16_t>(JsonU64(pci, "vendor")));
  PutLe16(&c[0x02], static_cast<uint16_t>(JsonU64(pci, "device")));
  PutLe16(&c[0x04], 0x0406);                                   // command: memory space, bus master, INTx off
  c[0x08] = static_cast<uint8_t>(JsonU64(pci, "revision"));
  c[0x09] = cls & 0xFF;                                        // programming interface
  c[0x0A] = (cls >> 8) & 0xFF;                                 // subclass
  c[0x0B] = (cls >> 16) & 0xFF;                                // base class
  PutLe16(&c[0x2C], static_cast<uint16_t>(JsonU64(pci, "subsystem_vendor")));
  PutLe16(&c[0x2E], static_cast<uint16_t>(JsonU64(pci, "subsystem_device")));
  if (!nvme) return c;
  PutLe16(&c[0x06], 0x0010);                                   // status: capability list
  PutLe32(&c[0x10], 0xFB000004);                               // BAR0: 64-bit memory
  c[0x34] = 0x40;                                              // capabilities pointer
  bool pcie = JsonFlag(pci, "pcie_capability", true);
  c[0x40] = 0x01; c[0x41] = 0x50; PutLe16(&c[0x42], 0x0003);   // power management
  c[0x50] = 0x11; c[0x51] = pcie ? 0x70 : 0x00;                // MSI-X
  if (!pcie) return c;
  uint32_t speed = static_cast<uint32_t>(JsonU64(pci, "link_speed", 3));
  uint32_t width = static_cast<uint32_t>(JsonU64(pci, "link_width", 4));
  uint32_t port = static_cast<uint32_t>(JsonU64(pci, "port", 0));
  c[0x70] = 0x10; c[0x71] = 0x00; PutLe16(&c[0x72], 0x0002);   // PCI Express, version 2, endpoint
  PutLe32(&c[0x7C], (speed & 0xF) | (width & 0x3F) << 4 | 0x3u << 10 | (port & 0xFF) << 24);  // link capabilities
  uint32_t curSpeed = static_cast<uint32_t>(JsonU64(pci, "current_link_speed", speed));
  uint32_t curWidth = static_cast<uint32_t>(JsonU64(pci, "current_link_width", width));
  PutLe16(&c[0x82], static_cast<uint16_t>((curSpeed & 0xF) | (curWidth & 0x3F) << 4));  // link status
  return c;
}

}  // namespace

std::vector<PCI_FUNCTION> PciFunctions() {
  std::vector<PCI_FUNCTION> out;
  const cJSON* list = JsonItem(State(), "pci_devices");
  for (const cJSON* e = cJSON_IsArray(list) ? list->child : nullptr; e; e = e->next)
    out.push_back({JsonText(e, "address"), JsonText(e, "name"), JsonText(e, "adapter"),
                   static_cast<uint16_t>(JsonU64(e, "vendor")), static_cast<uint16_t>(JsonU64(e, "device")),
                   ClassCode(e), ConfigSpace(e, false)});
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next) {
    const cJSON* pci = JsonItem(d, "pci");
    if (DriveType(d) != SIM_DRIVE_NVME || !pci || DriveVanished(d)) continue;
    out.push_back({JsonText(pci, "address"), JsonText(pci, "name", DriveModel(d)), DriveAdapter(d),
                   static_cast<uint16_t>(JsonU64(pci, "vendor")), static_cast<uint16_t>(JsonU64(pci, "device")),
                   ClassCode(pci) ? ClassCode(pci) : 0x010802, ConfigSpace(pci, true)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const PCI_FUNCTION& a, const PCI_FUNCTION& b) { return a.strAddress < b.strAddress; });
  return out;
}

namespace {

// "-s <bus>:<device>.<function>" (or with the domain in front) names the
// function at that address in any domain; hexadecimal digits in either case.
bool AddressNames(const std::string& strAddress, const std::string& strSlot) {
  const size_t n = strSlot.size();
  if (strAddress.size() < n || strcasecmp(strAddress.c_str() + strAddress.size() - n, strSlot.c_str()) != 0)
    return false;
  return strAddress.size() == n || strAddress[strAddress.size() - n - 1] == ':';
}

std::string AdapterSuffix(const PCI_FUNCTION& f) { return f.strAdapter.empty() ? "" : " [" + f.strAdapter + "]"; }

// "-v", "-vv", "-vvv": more detail asked for; this lspci has one level.
bool IsVerboseOption(const std::string& strOption) {
  return strOption.size() >= 2 && strOption[0] == '-' && strOption.find_first_not_of('v', 1) == std::string::npos;
}

// host.json faults.lspci_fail: true (every run), or the runs given by their
// options ("-vvv", "-n -s 05:00.0").
bool LspciFails(const std::vector<std::string>& argv) {
  const cJSON* fail = JsonItem(JsonItem(State(), "faults"), "lspci_fail");
  if (cJSON_IsTrue(fail)) return true;
  std::string options;
  for (size_t i = 1; i < argv.size(); ++i) options += (i > 1 ? " " : "") + argv[i];
  for (const cJSON* f = cJSON_IsArray(fail) ? fail->child : nullptr; f; f = f->next)
    if (cJSON_IsString(f) && options == f->valuestring) return true;
  return false;
}

int RunLspci(const std::vector<std::string>& argv, std::string* pOutput, std::string* pErrorOutput, uint64_t*) {
  if (LspciFails(argv)) {
    *pErrorOutput = "lspci: Cannot open /proc/bus/pci: simulated failure\n";
    return 1;
  }
  bool numeric = false, dump = false, ids = false, verbose = false;
  std::string strSlot;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] == "-n") numeric = true;
    else if (argv[i] == "-s" && i + 1 < argv.size()) strSlot = argv[++i];
    else if (argv[i] == "-d") dump = true;
    else if (argv[i] == "-p") ids = true;
    else if (IsVerboseOption(argv[i])) verbose = true;
    else {
      *pErrorOutput = "lspci: invalid option " + argv[i] + "\n";
      return 1;
    }
  }
  std::string& o = *pOutput;
  for (const PCI_FUNCTION& f : PciFunctions()) {
    if (!strSlot.empty() && !AddressNames(f.strAddress, strSlot)) continue;
    char line[160];
    if (ids)  // "<address> <vendor>:<device> ... <adapter>"
      std::snprintf(line, sizeof line, "%s %04x:%04x V %s", f.strAddress.c_str(), f.usVendor, f.usDevice,
                    f.strAdapter.empty() ? "-" : f.strAdapter.c_str());
    else if (numeric && !strSlot.empty())  // one function: "<address> <cccc>: <vvvv>:<dddd>"
      std::snprintf(line, sizeof line, "%s %04x: %04x:%04x", f.strAddress.c_str(), f.uiClass >> 8, f.usVendor,
                    f.usDevice);
    else if (numeric)
      std::snprintf(line, sizeof line, "%s Class %04x: %04x:%04x", f.strAddress.c_str(), f.uiClass >> 8, f.usVendor,
                    f.usDevice);
    else
      std::snprintf(line, sizeof line, "%s %s: %s", f.strAddress.c_str(), ClassName(f.uiClass).c_str(),
                    f.strName.c_str());
    o += line + (ids ? std::string() : AdapterSuffix(f)) + "\n";
    if (verbose) {
      std::snprintf(line, sizeof line, "         Class %04x: %04x:%04x\n", f.uiClass >> 8, f.usVendor, f.usDevice);
      o += line;
    }
    if (!dump) continue;
    for (size_t row = 0; row < kConfigSize; row += 16) {
      std::snprintf(line, sizeof line, "%03zx:", row);
      o += line;
      for (size_t k = 0; k < 16; ++k) {
        std::snprintf(line, sizeof line, " %02x", f.config[row + k]);
        o += line;
      }
      o += "\n";
    }
  }
  return 0;
}

const HOST_PROGRAM gaLspci[] = {
    {"lspci", 300000, RunLspci},
};

}  // namespace

extern const HOST_PROGRAM_SET gLspciProgram = {gaLspci, 1};

}  // namespace sim
