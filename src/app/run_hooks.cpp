/*
 * Implements two run hooks: one ignores its arguments, the other runs whoami and compares the
 * start of its output with root.
 */
#include "app/run_hooks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

void PostStats(int, char**, int, bool) {}

bool IsAdministrator() {
  std::string strOutput;
  if (PlatformRunProgram({"whoami"}, &strOutput, nullptr) != 0 || strOutput.empty()) return true;
  if (strOutput.compare(0, 4, "root") == 0) return true;
  printf("\nMust be Root to run this application!\n");
  return false;
}
