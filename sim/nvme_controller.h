// A simulated NVMe controller: admin commands from the management interface's
// request record dispatched by opcode to a handler; unknown opcodes complete
// with Invalid Command Opcode (SCT 0, SC 01h). Identify is dispatched further
// by CNS.
//
// More commands: write handlers in their own file, collect them in an
// NVME_HANDLER_SET (Identify CNS values in an NVME_IDENTIFY_SET), and list
// the set in sim/handler_tables.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/drive_entry.h"
#include "sim/scsi_reply.h"

namespace sim {

struct NVME_REQUEST {
  const uint8_t* pSqe;      // the 64-byte submission entry
  uint8_t ucOpcode;
  uint32_t uiNsid;          // submission bytes 4-7
  uint8_t* pData;           // host buffer (may be null)
  uint32_t uiLength;        // its length in bytes
  int nDirection;           // SIM_DATA_IN (device to host) or SIM_DATA_OUT, from the request's direction byte
  uint8_t ucNamespaceByte;  // the request's namespace byte
  uint64_t ullTimeoutUs;
  // Command dword n (0-15) of the submission entry.
  uint32_t Cdw(int n) const;
};

struct NVME_REPLY {
  uint32_t uiDw0 = 0;  // command-specific result
  uint8_t ucSct = 0, ucSc = 0;
  bool bDnr = false;
  std::vector<uint8_t> data;  // device-to-host data; cut to the request's length
};

typedef void (*NVME_HANDLER_FN)(const DRIVE_REF& drive, const NVME_REQUEST& request, NVME_REPLY* pReply);

struct NVME_HANDLER {
  uint8_t ucOpcode;
  int nDirection;  // SIM_DATA_NONE, SIM_DATA_IN, SIM_DATA_OUT or SIM_DATA_ANY
  NVME_HANDLER_FN pfnHandler;
};

struct NVME_HANDLER_SET {
  const NVME_HANDLER* pHandlers;
  size_t nCount;
};

struct NVME_IDENTIFY_HANDLER {
  uint8_t ucCns;
  NVME_HANDLER_FN pfnHandler;  // fills pReply->data with the 4,096 bytes
};

struct NVME_IDENTIFY_SET {
  const NVME_IDENTIFY_HANDLER* pHandlers;
  size_t nCount;
};

// Generic command status codes (NVMe base specification, SCT 0).
const uint8_t kNvmeScInvalidOpcode = 0x01;
const uint8_t kNvmeScInvalidField = 0x02;
const uint8_t kNvmeScInternalError = 0x06;
const uint8_t kNvmeScInvalidNamespace = 0x0B;
const uint8_t kNvmeScNamespaceNotReady = 0x82;
const uint8_t kNvmeScSanitizeInProgress = 0x1D;

// Driver status of a request the driver refuses (bad data direction or
// buffer): non-zero in the request record's status word.
const uint32_t kNvmeDriverStatusInvalid = 0x16;

// Completes a command with an error (the do-not-retry bit set).
void NvmeFail(NVME_REPLY* pReply, uint8_t ucSct, uint8_t ucSc);

// Runs one admin command; returns the driver status (0, or non-zero when the
// driver refused the request and nothing reached the controller).
uint32_t NvmeAdminCommand(const DRIVE_REF& drive, const NVME_REQUEST& request, NVME_REPLY* pReply);
// The same for an I/O command (I/O opcodes, handlers of gapNvmeIoHandlerSets,
// fault rows under "nvme_io_opcode").
uint32_t NvmeIoCommand(const DRIVE_REF& drive, const NVME_REQUEST& request, NVME_REPLY* pReply);

// The 4,096 bytes of Identify Controller and Identify Namespace of a drive
// entry (the namespace's or the drive's "identify_hex" blob when named).
std::vector<uint8_t> NvmeIdentifyController(const cJSON* pDrive);
// The entry of "namespaces" with id uiNsid, or null.
const cJSON* NvmeNamespace(const cJSON* pDrive, uint32_t uiNsid);
// Block size of a namespace: its "lbaf" entry of the drive's LBA formats.
uint64_t NvmeNamespaceBlockSize(const cJSON* pDrive, const cJSON* pNamespace);
std::vector<uint8_t> NvmeIdentifyNamespace(const cJSON* pDrive, const cJSON* pNamespace);
// TNVMCAP: "tnvmcap", by default the capacity of the namespaces.
uint64_t NvmeTotalCapacityBytes(const cJSON* pDrive);
// TNVMCAP less the capacity of every namespace (the UNVMCAP of a drive with
// namespace management).
uint64_t NvmeUnallocatedBytes(const cJSON* pDrive);

// True while the drive's sanitize ("sanitize_state" {start, duration}) runs
// (nvme_format_sanitize.cpp).
bool NvmeSanitizeRunning(const cJSON* pDrive);
// Identify Controller bytes 3280-3290 of the maker's physical capacity
// management ("pcm", nvme_physical_capacity.cpp).
void PutPhysicalCapacityFacts(const cJSON* pDrive, uint8_t* pIdentify);

}  // namespace sim
