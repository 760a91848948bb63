// "esxcli software vib list" of the simulated host: the installed packages
// of host.json "driver_packages", in the host's table format.
#include <string>
#include <vector>

#include "sim/esxcli_table.h"
#include "sim/host_programs.h"
#include "sim/host_state.h"
#include "sim/json_util.h"

namespace sim {

namespace {

int VibList(const std::vector<std::string>&, std::string* pOutput, std::string*, uint64_t*) {
  std::vector<std::vector<std::string>> rows;
  const cJSON* list = JsonItem(State(), "driver_packages");
  for (const cJSON* p = cJSON_IsArray(list) ? list->child : nullptr; p; p = p->next)
    rows.push_back({JsonText(p, "name"), JsonText(p, "version"), JsonText(p, "vendor", "VMW"),
                    JsonText(p, "acceptance", "VMwareCertified"), JsonText(p, "install_date", "2019-08-20")});
  *pOutput = EsxcliTable({{"Name", false}, {"Version", false}, {"Vendor", false}, {"Acceptance Level", false},
                          {"Install Date", false}},
                         rows);
  return 0;
}

const ESXCLI_COMMAND gaSoftware[] = {
    {"software vib list", 6000000, VibList},
};

}  // namespace

extern const ESXCLI_COMMAND_SET gEsxcliSoftware = {gaSoftware, 1};

}  // namespace sim
