/*
 * Implements the ASCII-only case and blank helpers byte by byte, so bytes outside A–Z are kept as
 * they are.
 */
#include "platform/ascii_text.h"

#include <algorithm>

namespace corvane {

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    // Each byte goes through the char overload, so only A–Z change.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return AsciiLower(c); });
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The size check comes first so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    // A prefix longer than text is never a match.
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Only spaces and tabs are removed; CR, LF and other blanks stay.
std::string_view TrimSpacesAndTabs(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace corvane
