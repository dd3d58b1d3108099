#pragma once

#include <string_view>

namespace corvane {

// Whether the text holds a control character: a byte below 0x20, or DEL. Such text is refused
// where it would be written into a line-based file (a line break would start a line of its
// own) or sent in a header line (it would smuggle in header lines of its own).
[[nodiscard]] bool HasControlCharacter(std::string_view text);

}  // namespace corvane
