#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The bytes of a base64 text (standard alphabet, "=" padding). Spaces and CR LF pairs inside the
// text are ignored; a character outside the alphabet ends its group of four.
[[nodiscard]] std::string DecodeBase64(std::string_view text);

}  // namespace corvane
