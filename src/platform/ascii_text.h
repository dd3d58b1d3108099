#pragma once

#include <string>
#include <string_view>

// Byte-wise helpers for protocol text (header names, schemes, cookie attributes, INI keys):
// only ASCII letters change case, whatever the locale, so that GB18030 bytes pass untouched.
namespace corvane {

[[nodiscard]] constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] std::string AsciiLower(std::string_view text);

[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether text starts with prefix, ignoring ASCII case.
[[nodiscard]] bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// text without the spaces and tabs at either end.
[[nodiscard]] std::string_view TrimSpacesAndTabs(std::string_view text);

}  // namespace corvane
