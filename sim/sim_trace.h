// The trace of the simulated host: every command a simulated drive receives
// and every host program run, one JSON object per line in <folder>/trace.jsonl
// (when host.json "trace" is true, the default). Each event's modelled cost
// is added to the counters of sim_clock.h whether or not it is traced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

namespace sim {

bool TraceEnabled();

// Records one event: adds "t" (simulated time, s) and "cost_us", appends the
// line when tracing, adds the cost to the counters. Takes ownership of pRecord.
void RecordEvent(cJSON* pRecord, uint64_t ullCostUs, bool bProgram);

// One trace line read back. Fields absent from the line are empty or 0.
struct TRACE_RECORD {
  std::string strKind;       // "ata", "scsi", "nvme", "mgmt", "program"
  std::string strDrive;      // drive id of host.json ("sata0")
  std::string strDevice;     // disk device name or NVMe adapter name
  int nOpcode;               // ATA command, SCSI opcode or NVMe opcode; -1 when none
  std::string strBytes;      // raw command bytes: CDB (ata, scsi) or submission entry (nvme)
  std::string strTaskFile;   // ata: features, count, LBA low, mid, high, device, command
  std::string strDirection;  // "none", "in" (device to host), "out"
  uint64_t ullLength;        // data length in bytes
  uint64_t ullTimeout;       // as received: ms for SG_IO, us for NVMe
  std::string strResult;     // short answer text ("50/00", "sense 5/20/00", "0/00")
  uint64_t ullCostUs;
  std::vector<std::string> argv;  // program
  int nExitStatus;                // program
  std::string strLine;            // the whole JSON line
};

std::vector<TRACE_RECORD> ReadTrace(const std::string& folder);

}  // namespace sim
