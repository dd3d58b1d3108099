#pragma once

#include <string>
#include <string_view>

namespace vesk_sim {

// Appends the UTF-8 text as a JSON string literal, quotes included. Quotes, backslashes and
// control characters are escaped and "/" is written "\/" as the service does; with
// unicodeEscapes every non-ASCII character becomes \uXXXX (a surrogate pair beyond U+FFFF).
void AppendJsonString(std::string& out, std::string_view text, bool unicodeEscapes = false);

}  // namespace vesk_sim
