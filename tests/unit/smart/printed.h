// Collects what the run's printer writes while a piece of code runs: the
// console is suppressed and the output file is a temporary one, read back.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "base/printer.h"

namespace smarttest {

inline std::string ReadAll(FILE* fp) {
  std::string text;
  rewind(fp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  return text;
}

inline std::string Printed(const std::function<void()>& run) {
  FILE* const previous = gfp;
  const bool suppressed = gbIsSuppressSet;
  gfp = tmpfile();
  gbIsSuppressSet = true;
  run();
  const std::string text = ReadAll(gfp);
  fclose(gfp);
  gfp = previous;
  gbIsSuppressSet = suppressed;
  return text;
}

}  // namespace smarttest
