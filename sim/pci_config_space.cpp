/*
 * Answers configuration reads and writes for the simulated host's PCI functions and acts out the
 * mailbox and memory window of those with Drevik identifiers. PciLoad must succeed before PciScan,
 * which builds one slot per function and hands out the slot's address as the handle for later
 * reads and writes. Mailbox writes gather a command's words, the submit write runs it, and reads
 * then fetch status and reply; the window works likewise, with an address set by writes and data
 * fetched by reads. Handles are valid only until PciCleanup, which also permits the next scan. The
 * entry points share the slots under the host mutex.
 */
#include "sim/pci_config_space.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "config/qpx_config.h"
#include "sim/byte_util.h"
#include "sim/drive_entry.h"
#include "sim/drive_faults.h"
#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/pci_functions.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_trace.h"

namespace sim {

namespace {

// One scanned function with the state of its mailbox.
struct PCI_SLOT {
  PCI_FUNCTION function;
  // Stays empty when no drive sits at the function's address; traces then carry no "drive".
  std::string strDriveId;
  bool bMailbox = false;
  uint32_t uiBase = 0;
  std::string image;
  bool bHasImage = false;
  std::string strTimeout;
  // Words written to the mailbox data register since the last begin, in order of arrival.
  std::vector<uint32_t> words;
  uint32_t uiStatus = 0, uiReply = 0;
  // Low address half, held here until a window read command combines it with the high bits into
  // ullWindow.
  uint32_t uiWindowLow = 0;
  uint64_t ullWindow = 0;
  uint64_t ullWindowReads = 0;
};

// Survives PciCleanup, so a host can scan again without another load; only PciUnload clears it.
bool gbLoaded = false;
bool gbScanned = false;
// Handles are raw pointers to these slots, so each slot has its own allocation and stays put when
// the vector grows.
std::vector<std::unique_ptr<PCI_SLOT>> gSlots;

bool IsDrevikIdentity(uint16_t usVendor, uint16_t usDevice) {
  using namespace qpxconfig;
  return usVendor == kPciVendorIdMaker &&
         (usDevice == kPciDeviceIdP4J30ECO || usDevice == kPciDeviceIdP4J30ECOAlt ||
          usDevice == kPciDeviceIdP4J30MAX || usDevice == kPciDeviceIdP4J30PRO);
}

// "dddd:bb:dd.f" into its bus, device and function.
bool ParseAddress(const std::string& strAddress, int* pnBus, int* pnDevice, int* pnFunction) {
  // The domain is parsed but not passed on: "0000:3b:00.0" gives bus 59, device 0, function 0. For
  // "3b:00.0" the first pattern stops after two fields, and the second overwrites what it left
  // behind.
  unsigned int d = 0, b = 0, s = 0, f = 0;
  if (std::sscanf(strAddress.c_str(), "%x:%x:%x.%x", &d, &b, &s, &f) == 4 ||
      (std::sscanf(strAddress.c_str(), "%x:%x.%x", &b, &s, &f) == 3)) {
    *pnBus = static_cast<int>(b);
    *pnDevice = static_cast<int>(s);
    *pnFunction = static_cast<int>(f);
    return true;
  }
  return false;
}

// Adds the members common to PCI events. Callers put their own into t first and don't touch it
// afterwards.
void TraceSlot(const PCI_SLOT& slot, const char* strOp, cJSON* t, uint64_t ullCostUs) {
  cJSON_AddStringToObject(t, "kind", "pci");
  if (!slot.strDriveId.empty()) cJSON_AddStringToObject(t, "drive", slot.strDriveId.c_str());
  cJSON_AddStringToObject(t, "device", slot.function.strAddress.c_str());
  cJSON_AddStringToObject(t, "op", strOp);
  RecordEvent(t, ullCostUs, false);
}

// Links the slot to the first present NVMe drive with the same address. Without one, the slot
// keeps its defaults: base 0, no image and no scripted timeout.
void AttachDrive(PCI_SLOT* pSlot) {
  int nPosition = 0;
  // The position also advances past skipped drives, so DriveId gets the drive's place in the whole
  // list.
  for (const cJSON* d = DriveList() ? DriveList()->child : nullptr; d; d = d->next, ++nPosition) {
    if (DriveType(d) != SIM_DRIVE_NVME || DriveVanished(d)) continue;
    if (JsonText(JsonItem(d, "pci"), "address") != pSlot->function.strAddress) continue;
    pSlot->strDriveId = DriveId(d, nPosition);
    const cJSON* m = JsonItem(d, "mailbox");
    pSlot->uiBase = static_cast<uint32_t>(JsonU64(m, "base", 0x20000000));
    pSlot->bHasImage = ReadBlob(m, "image", &pSlot->image);
    pSlot->strTimeout = JsonText(m, "timeout");
    return;
  }
}

// The drive side of a submitted command: [node, opcode, reply size, params...].
void RunMailboxCommand(PCI_SLOT* pSlot) {
  using namespace qpxconfig;
  const std::vector<uint32_t>& w = pSlot->words;
  const char* strResult = "done";
  // Cleared first so that a command that fails doesn't leave the previous reply readable.
  pSlot->uiReply = 0;
  pSlot->uiStatus = kDrevikMailboxDone;
  // Tested before the word count, so a silent drive doesn't answer malformed commands either.
  if (pSlot->strTimeout == "silent") {
    pSlot->uiStatus = 0;
    strResult = "no answer";
  } else if (pSlot->strTimeout == "count" || w.size() < 3) {
    // The count sits in the upper 16 bits of the status: 1000 reads back as 03E80000h.
    pSlot->uiStatus = kDrevikMailboxTimeoutCount << 16;
    strResult = "timeout";
  } else if (w[0] == kDrevikTaskController && w[1] == kDrevikOpcodePrepare) {
    // nothing to answer
  } else if (w[0] == kDrevikTaskPcie && w[1] == kDrevikOpcodeDumpEventLog) {
    // The host learns here where the log lies and then fetches it through the memory window.
    pSlot->uiReply = pSlot->uiBase;
  } else {
    pSlot->uiStatus = kDrevikMailboxTimeoutCount << 16;
    strResult = "timeout";
  }
  cJSON* t = cJSON_CreateObject();
  // Commands with fewer than three words also get here, hence the size checks before indexing.
  cJSON_AddNumberToObject(t, "node", w.size() > 0 ? w[0] : 0);
  cJSON_AddNumberToObject(t, "opcode", w.size() > 1 ? w[1] : 0);
  cJSON_AddNumberToObject(t, "words", static_cast<double>(w.size()));
  cJSON_AddStringToObject(t, "result", strResult);
  TraceSlot(*pSlot, "mailbox", t, DriveCommandCostUs(0));
}

// Reads at the current window address without advancing it; the host issues a new window command
// for the next word.
uint32_t WindowWord(PCI_SLOT* pSlot) {
  ++pSlot->ullWindowReads;
  if (!pSlot->bHasImage) return static_cast<uint32_t>(pSlot->ullWindow);
  if (pSlot->ullWindow < pSlot->uiBase) return 0;
  const uint64_t ullOffset = pSlot->ullWindow - pSlot->uiBase;
  uint32_t uiWord = 0;
  // Assembles the word little-endian, with bytes past the image's end left 0. In a 6-byte image,
  // offset 4 yields bytes 4 and 5 in the low half. The inner cast to uint8_t stops a char of 80h
  // or more from sign-extending over the upper bits.
  for (uint64_t i = 0; i < 4; ++i)
    if (ullOffset + i < pSlot->image.size())
      uiWord |= static_cast<uint32_t>(static_cast<uint8_t>(pSlot->image[ullOffset + i])) << (8 * i);
  return uiWord;
}

// Writes to these registers are left out of the trace, as one dump needs a great many; PciCleanup
// reports the reads as a total instead.
bool IsWindowRegister(int nOffset) {
  using namespace qpxconfig;
  return nOffset == kDrevikRegWindowCommand || nOffset == kDrevikRegWindowAddress ||
         nOffset == kDrevikRegWindowAddressHigh;
}

}  // namespace

int PciLoad(int* pnError) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  if (JsonFlag(JsonItem(State(), "faults"), "libpci_missing", false)) {
    if (pnError) *pnError = ENOENT;
    return -1;
  }
  gbLoaded = true;
  return 0;
}

bool PciScan(std::vector<PLATFORM_PCI_FUNCTION>* pFunctions) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  pFunctions->clear();
  // The list is already cleared, so a refused scan leaves it empty.
  if (!gbLoaded || gbScanned) return false;
  gbScanned = true;
  for (PCI_FUNCTION& f : PciFunctions()) {
    std::unique_ptr<PCI_SLOT> pSlot(new PCI_SLOT);
    pSlot->function = std::move(f);
    pSlot->bMailbox = IsDrevikIdentity(pSlot->function.usVendor, pSlot->function.usDevice);
    // Matches by address, so the function must have been moved into the slot first.
    AttachDrive(pSlot.get());
    PLATFORM_PCI_FUNCTION entry = {pSlot.get(), 0, 0, 0};
    // A function whose address doesn't parse still gets a slot but isn't listed, so the host never
    // receives a handle to it.
    if (ParseAddress(pSlot->function.strAddress, &entry.nBus, &entry.nDevice, &entry.nFunction))
      pFunctions->push_back(entry);
    gSlots.push_back(std::move(pSlot));
  }
  return true;
}

uint32_t PciReadLong(void* hFunction, int nOffset) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  PCI_SLOT* pSlot = static_cast<PCI_SLOT*>(hFunction);
  // All ones is what a PCI read returns when no device answers.
  if (!gbScanned || !pSlot || nOffset < 0 || nOffset % 4 != 0) return 0xFFFFFFFFu;
  // These registers lie inside the 256-byte configuration space, so they are answered before the
  // stored bytes. Other offsets fall through to the latter.
  if (pSlot->bMailbox) {
    using namespace qpxconfig;
    if (nOffset == kDrevikRegMailboxStatus) return pSlot->uiStatus;
    if (nOffset == kDrevikRegMailboxData) return pSlot->uiReply;
    if (nOffset == kDrevikRegWindowData) return WindowWord(pSlot);
  }
  const std::vector<uint8_t>& c = pSlot->function.config;
  // Offset 252 is the last full dword of a 256-byte space; from 256 on the answer is 0.
  return static_cast<size_t>(nOffset) + 4 <= c.size() ? GetLe32(&c[static_cast<size_t>(nOffset)]) : 0;
}

void PciWriteLong(void* hFunction, int nOffset, uint32_t uiValue) {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  PCI_SLOT* pSlot = static_cast<PCI_SLOT*>(hFunction);
  if (!gbScanned || !pSlot) return;
  using namespace qpxconfig;
  // On a function without a mailbox every write is traced, even at the window offsets, but changes
  // nothing.
  if (!pSlot->bMailbox || !IsWindowRegister(nOffset)) {
    cJSON* t = cJSON_CreateObject();
    cJSON_AddNumberToObject(t, "offset", nOffset);
    cJSON_AddNumberToObject(t, "value", uiValue);
    TraceSlot(*pSlot, "write", t, 1);
  }
  if (!pSlot->bMailbox) return;
  if (nOffset == kDrevikRegMailboxControl && uiValue == kDrevikMailboxBegin) {
    // Begin drops leftover words, which would otherwise shift the node and opcode of the next
    // command. Submit doesn't clear them.
    pSlot->words.clear();
    pSlot->uiStatus = 0;
  } else if (nOffset == kDrevikRegMailboxData) {
    pSlot->words.push_back(uiValue);
  } else if (nOffset == kDrevikRegMailboxControl && uiValue == kDrevikMailboxSubmit) {
    RunMailboxCommand(pSlot);
  } else if (nOffset == kDrevikRegWindowAddress) {
    pSlot->uiWindowLow = uiValue;
  } else if (nOffset == kDrevikRegWindowCommand && (uiValue & 0xFF) == kDrevikWindowRead) {
    // Bits 8-15 of the command supply address bits 32-39, so the low half must be written first.
    // High bits 01h with a low half of 20000000h select 120000000h.
    pSlot->ullWindow = static_cast<uint64_t>((uiValue >> 8) & 0xFF) << 32 | pSlot->uiWindowLow;
  }
}

void PciCleanup() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  // Window reads are charged here in one event per function, at 4 each: 1000 reads cost 4000. This
  // must precede the clear, which destroys the counters.
  for (const std::unique_ptr<PCI_SLOT>& pSlot : gSlots) {
    if (pSlot->ullWindowReads == 0) continue;
    cJSON* t = cJSON_CreateObject();
    cJSON_AddNumberToObject(t, "count", static_cast<double>(pSlot->ullWindowReads));
    TraceSlot(*pSlot, "window", t, pSlot->ullWindowReads * 4);
  }
  gSlots.clear();
  gbScanned = false;
}

void PciUnload() {
  std::lock_guard<std::recursive_mutex> guard(HostMutex());
  // Locks the host mutex a second time on this thread, which works because it is recursive.
  PciCleanup();
  gbLoaded = false;
}

}  // namespace sim
