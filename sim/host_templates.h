// Templates of simulated hosts (sim/hosts/<name>/host.json), compiled into
// the binary so that a host folder can be made wherever the program runs.
#pragma once

#include <string>
#include <vector>

namespace sim {

// The text of a template, or null when there is no template of that name.
const char* TemplateText(const std::string& name);
std::vector<std::string> TemplateNames();

// Makes a host folder from host-state JSON text: creates the folder and its
// root/ tree and writes host.json (with "clock_origin" set to now when the
// text has none). False with a message in *pError on bad JSON or I/O failure.
bool CreateHostFolder(const std::string& folder, const std::string& jsonText, std::string* pError);

}  // namespace sim
