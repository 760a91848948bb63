#include <cstdlib>

#include "app/run.h"

int main(int argc, char** argv) {
  // The test mode is the one setting qpxcli takes from its environment.
  const bool bIsUnitTest = getenv("UNITEST") != nullptr;
  return RunCommandLine(argc, argv, bIsUnitTest);
}
