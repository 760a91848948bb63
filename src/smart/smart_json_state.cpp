#include "smart/smart_json_state.h"

bool IsJsonFileSet = false;
bool IsJsonConsoleSet = false;
FILE* Jsonfp = nullptr;

bool IsSmartJsonOutput() { return IsJsonFileSet || IsJsonConsoleSet; }
