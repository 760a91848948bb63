// Escaping of texts that go into the hand-built JSON of the listing.
#pragma once

#include <string>

// The text as the inside of a JSON string (quotes, reverse solidus and
// control characters escaped, no surrounding quotes). A null text gives "".
std::string JsonEscapedText(const char* strText);
