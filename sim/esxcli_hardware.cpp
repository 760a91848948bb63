// "esxcli hardware memory get" and "esxcli hardware cpu list" of the
// simulated host, from host.json "hardware" {memory_bytes, numa_nodes, cpus,
// cpu_brand}, in the host's key-value layout.
#include <string>
#include <vector>

#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/json_util.h"

namespace sim {

namespace {

const cJSON* Hardware() { return JsonItem(State(), "hardware"); }

int MemoryGet(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  *pOutput = "   Physical Memory: " + std::to_string(JsonU64(Hardware(), "memory_bytes", 68645134336ull)) +
             " Bytes\n   Reliable Memory: 0 Bytes\n   NUMA Node Count: " +
             std::to_string(JsonU64(Hardware(), "numa_nodes", 2)) + "\n";
  return 0;
}

int CpuList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  const uint64_t ullCpus = JsonU64(Hardware(), "cpus", 4);
  const std::string brand = JsonText(Hardware(), "cpu_brand", "Intel(R) Xeon(R) Silver 4114 CPU @ 2.20GHz");
  std::string out;
  for (uint64_t i = 0; i < ullCpus; ++i)
    out += "CPU:" + std::to_string(i) + "\n   Id: " + std::to_string(i) + "\n   Package Id: 0\n   Core Id: " +
           std::to_string(i / 2) + "\n   Brand: " + brand + "\n\n";
  *pOutput = out;
  return 0;
}

const ESXCLI_COMMAND gaHardware[] = {
    {"hardware memory get", 1000000, MemoryGet},
    {"hardware cpu list", 1000000, CpuList},
};

}  // namespace

extern const ESXCLI_COMMAND_SET gEsxcliHardware = {gaHardware, 2};

}  // namespace sim
