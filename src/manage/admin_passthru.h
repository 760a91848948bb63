// The NVMe admin pass-through command ("admin-passthru" or "nvmeoveruart" as
// the first word of the command line).
#pragma once

// Parses the NAME=value options, sends the admin command and prints or
// saves the result. Answers the process exit status.
int RequestNVMEAdminPassthru(int argc, char** argv);
