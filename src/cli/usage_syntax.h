// The one-line syntax of each main option. The detailed usage texts begin
// with it and the usage-error report repeats it.
#pragma once

#include <cstddef>

typedef struct _USAGE_SYNTAX {
  const char* const* pPieces;  // printed one after the other, without separators
  size_t nPieces;              // 0 for a main option without a syntax line
  const char* strOption;       // the option word, "-L"
} USAGE_SYNTAX;

// The syntax of a main option (a MAINOPTIONSFLAG value); nPieces is 0 for
// the values without one (no option, the event flag, -U, the long commands).
USAGE_SYNTAX GetMainOptionSyntax(int nMainFlag);
