// esxcli storage core commands of the simulated host.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/host_programs.h"
#include "sim/json_util.h"
#include "sim/nvme_controller.h"

namespace sim {

namespace {

// Gives exactly len characters, as in SCSI inquiry fields: "ATA" at width 8 gets five blanks.
// HexOf later encodes these blanks too, so they are part of the UID.
std::string Field(const std::string& text, size_t len) {
  std::string out = text.substr(0, len);
  out.resize(len, ' ');
  return out;
}

std::string HexOf(const std::string& text) {
  return HexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The texts are stored in their final padded form and printed as they stand. The numbers and the
// flag have no defaults, so whoever builds a block must set each of them.
struct DEVICE_BLOCK {
  std::string strName, strVendor, strModel, strRevision, strOtherUid;
  uint64_t ullSizeMb;
  int nScsiLevel;
  bool bSas;
};

// One device of "esxcli storage core device list", as the host prints it.
void PrintDevice(const DEVICE_BLOCK& b, std::string* pOut) {
  // Only the display name uses the trimmed vendor, as in "Local ATA Disk (...)"; the Vendor line
  // keeps its padding.
  std::string vendorWord = b.strVendor;
  while (!vendorWord.empty() && vendorWord.back() == ' ') vendorWord.pop_back();
  char size[32];
  std::snprintf(size, sizeof size, "%llu", static_cast<unsigned long long>(b.ullSizeMb));
  std::string& o = *pOut;
  o += b.strName + "\n";
  o += "   Display Name: Local " + vendorWord + " Disk (" + b.strName + ")\n";
  o += "   Has Settable Display Name: true\n";
  o += std::string("   Size: ") + size + "\n";
  o += "   Device Type: Direct-Access \n";
  o += "   Multipath Plugin: NMP\n";
  o += "   Devfs Path: /vmfs/devices/disks/" + b.strName + "\n";
  o += "   Vendor: " + b.strVendor + "\n";
  o += "   Model: " + b.strModel + "\n";
  o += "   Revision: " + b.strRevision + "\n";
  o += "   SCSI Level: " + std::to_string(b.nScsiLevel) + "\n";
  // From here on only Other UIDs and Is SAS depend on the device; the other values are fixed
  // texts.
  o += "   Is Pseudo: false\n";
  o += "   Status: on\n";
  o += "   Is RDM Capable: false\n";
  o += "   Is Local: true\n";
  o += "   Is Removable: false\n";
  o += "   Is SSD: true\n";
  o += "   Is VVOL PE: false\n";
  o += "   Is Offline: false\n";
  o += "   Is Perennially Reserved: false\n";
  o += "   Queue Full Sample Size: 0\n";
  o += "   Queue Full Threshold: 0\n";
  o += "   Thin Provisioning Status: yes\n";
  o += "   Attached Filters: \n";
  o += "   VAAI Status: unknown\n";
  o += "   Other UIDs: " + b.strOtherUid + "\n";
  o += "   Is Shared Clusterwide: false\n";
  o += std::string("   Is SAS: ") + (b.bSas ? "true" : "false") + "\n";
  o += "   Is USB: false\n";
  o += "   Is Boot Device: false\n";
  o += "   Device Max Queue Depth: 31\n";
  o += "   No of outstanding IOs with competing worlds: 32\n";
  o += "   Drive Type: unknown\n";
  o += "   RAID Level: unknown\n";
  o += "   Number of Physical Drives: unknown\n";
  o += "   Protection Enabled: false\n";
  o += "   PI Activated: false\n";
  o += "   PI Type: 0\n";
  o += "   PI Protection Mask: NO PROTECTION\n";
  o += "   Supported Guard Types: NO GUARD SUPPORT\n";
  o += "   DIX Enabled: false\n";
  o += "   DIX Guard Type: NO GUARD SUPPORT\n";
  o += "   Emulated DIX/DIF Enabled: false\n";
  // The blank line separates this block from the next, since DeviceList appends all blocks to one
  // output.
  o += "\n";
}

// The disk device of a SATA or SAS drive.
DEVICE_BLOCK DiskBlock(const cJSON* d) {
  bool sata = DriveType(d) == SIM_DRIVE_SATA;
  std::string fw = DriveFirmware(d);
  // A SATA revision is the second half of the eight-character firmware text: "SCV10142" gives
  // "0142". If that half is missing or blank, the first four characters serve instead, as they do
  // for SAS.
  std::string rev = sata && fw.size() > 4 && fw.find_first_not_of(' ', 4) != std::string::npos ? fw.substr(4, 4)
                                                                                              : fw.substr(0, 4);
  DEVICE_BLOCK b;
  b.strName = DriveDeviceName(d);
  b.strVendor = Field(DriveVendor(d), 8);
  b.strModel = Field(DriveModel(d), 16);
  b.strRevision = Field(rev, 4);
  // Built from 20 serial characters and the first 6 of the model, each padded before encoding so
  // that the UID has the same length for short texts.
  b.strOtherUid = "vml.0100000000" + HexOf(Field(DriveSerial(d), 20)) + HexOf(Field(DriveModel(d), 6));
  // Multiplies in 64 bits before dividing and rounds down: 937703088 sectors of 512 bytes give
  // 457862 MB.
  b.ullSizeMb = DriveSectors(d) * DriveSectorSize(d) / (1024 * 1024);
  b.nScsiLevel = sata ? 5 : 6;
  b.bSas = !sata;
  return b;
}

// The devices of an NVMe drive's namespaces (NamespaceDeviceName).
void NamespaceBlocks(const cJSON* d, std::vector<DEVICE_BLOCK>* pBlocks) {
  const cJSON* list = JsonItem(d, "namespaces");
  for (const cJSON* ns = cJSON_IsArray(list) ? list->child : nullptr; ns; ns = ns->next) {
    // A namespace counts as attached unless its entry says otherwise; a detached one has no disk
    // device and is left out.
    if (!JsonFlag(ns, "attached", true)) continue;
    std::string eui = JsonText(ns, "eui64", "0000000000000000");
    // Upper-cased as in NamespaceDeviceName. The UID encodes the characters and not their hex
    // value, so "a" and "A" would give different UIDs.
    for (char& c : eui) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    DEVICE_BLOCK b;
    b.strName = NamespaceDeviceName(d, ns);
    b.strVendor = Field("NVMe", 8);
    b.strModel = Field(DriveModel(d), 16);
    b.strRevision = Field(DriveFirmware(d), 4);
    b.strOtherUid = "vml.05" + HexOf(eui);
    // Uses the namespace's own block size: 262144 blocks of 4096 bytes are 1024 MB.
    b.ullSizeMb = JsonU64(ns, "blocks") * NvmeNamespaceBlockSize(d, ns) / (1024 * 1024);
    b.nScsiLevel = 0;
    b.bSas = false;
    pBlocks->push_back(b);
  }
}

// esxcli storage core device list [-d <device>]. A vanished SATA or SAS
// drive is still listed (the host's list is stale until a rescan) while its
// device file is gone; a vanished NVMe drive takes its namespaces with it.
int DeviceList(const std::vector<std::string>& argv, std::string* pOutput, std::string*, uint64_t*) {
  std::string only = OptionValue(argv, "-d", "--device");
  std::vector<DEVICE_BLOCK> blocks;
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next) {
    // An entry of unknown type passes neither test below and is not listed.
    SIM_DRIVE_TYPE t = DriveType(d);
    if (t == SIM_DRIVE_SATA || t == SIM_DRIVE_SAS) blocks.push_back(DiskBlock(d));
    if (t == SIM_DRIVE_NVME && !DriveVanished(d)) NamespaceBlocks(d, &blocks);
  }
  // Without a device option the command succeeds even if the list is empty; with one, a match must
  // be found.
  bool found = only.empty();
  for (const DEVICE_BLOCK& b : blocks) {
    // Compares the whole device name, so a path with the disks folder in front does not match.
    if (!only.empty() && b.strName != only) continue;
    found = true;
    PrintDevice(b, pOutput);
  }
  if (!found) {
    *pOutput = "Error: Unable to find device " + only + "\n";
    // The message goes to the normal output, and the exit code 1 marks the failure. No block has
    // been printed at this point, so the assignment loses nothing.
    return 1;
  }
  return 0;
}

const ESXCLI_COMMAND gaStorageCore[] = {
    {"storage core device list", 2500000, DeviceList},
};

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes it
// visible to others. The count follows from the table, so a new row needs no change here.
extern const ESXCLI_COMMAND_SET gEsxcliStorageCore = {gaStorageCore, sizeof gaStorageCore / sizeof gaStorageCore[0]};

}  // namespace sim
