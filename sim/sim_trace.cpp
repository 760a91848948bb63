/*
 * Writes simulated host events as JSON lines and reads them back. RecordEvent charges the cost,
 * then stamps and appends the record if tracing is on; ReadTrace turns each parsable line into a
 * TRACE_RECORD, in file order.
 */
#include "sim/sim_trace.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "sim/host_state.h"
#include "sim/json_util.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"

namespace sim {

bool TraceEnabled() { return JsonFlag(State(), "trace", true); }

void RecordEvent(cJSON* pRecord, uint64_t ullCostUs, bool bProgram) {
  // Comes before the trace test, so that the totals do not depend on tracing.
  AddModelledCost(ullCostUs, bProgram);
  if (TraceEnabled()) {
    cJSON_AddNumberToObject(pRecord, "t", static_cast<double>(TimeNow()));
    cJSON_AddNumberToObject(pRecord, "cost_us", static_cast<double>(ullCostUs));
    char* text = cJSON_PrintUnformatted(pRecord);
    if (text) {
      std::string line = std::string(text) + "\n";
      int fd = open((HostFolder() + "/trace.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
      if (fd >= 0) {
        // Text and newline go out in one write on an O_APPEND descriptor, so that lines from
        // several processes do not mix.
        ssize_t n = write(fd, line.data(), line.size());
        (void)n;
        close(fd);
      }
      cJSON_free(text);
    }
  }
  // Reached with tracing on or off, since the record is owned here; callers must not use it
  // afterwards.
  cJSON_Delete(pRecord);
}

std::vector<TRACE_RECORD> ReadTrace(const std::string& folder) {
  std::vector<TRACE_RECORD> records;
  std::ifstream in(folder + "/trace.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    cJSON* j = cJSON_Parse(line.c_str());
    // Lines that are not JSON, such as a blank or cut one, are skipped and leave no record.
    if (!j) continue;
    TRACE_RECORD r;
    r.strKind = JsonText(j, "kind");
    r.strDrive = JsonText(j, "drive");
    r.strDevice = JsonText(j, "device");
    // 0 is a valid opcode, so an absent one needs -1.
    r.nOpcode = JsonItem(j, "op") ? static_cast<int>(JsonU64(j, "op")) : -1;
    r.strBytes = JsonText(j, JsonItem(j, "sqe") ? "sqe" : "cdb");
    r.strTaskFile = JsonText(j, "taskfile");
    r.strDirection = JsonText(j, "direction");
    r.ullLength = JsonU64(j, "length");
    // The unit is not kept in the record: whichever key is present supplies the number, and the
    // reader tells us from ms by the kind of command.
    r.ullTimeout = JsonU64(j, JsonItem(j, "timeout_us") ? "timeout_us" : "timeout_ms");
    r.strResult = JsonText(j, "result");
    r.ullCostUs = JsonU64(j, "cost_us");
    const cJSON* argv = JsonItem(j, "argv");
    for (const cJSON* a = argv ? argv->child : nullptr; a; a = a->next)
      if (cJSON_IsString(a)) r.argv.push_back(a->valuestring);
    r.nExitStatus = static_cast<int>(JsonNumber(j, "exit", 0));
    r.strLine = line;
    records.push_back(r);
    cJSON_Delete(j);
  }
  return records;
}

}  // namespace sim
