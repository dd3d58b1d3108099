#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Byte rules shared by the parser, the queries and the editing operations. Texts are GB18030;
// a byte in 0x81..0xFE starts a character of two or four bytes.
namespace corvane {

// True when the text is a number in the document's loose grammar: a leading "-" or digit, then
// digits, at most one "." that is not the last byte, and at most one exponent "e" or "E" that is
// followed by a sign and at least one more byte. A lone "-" counts; "1e5", "1." and ".5" do not.
[[nodiscard]] bool JSON_是否数值(std::string_view 文本);

// The number in a text such as "12" or "[12]": digits without leading zeros, bare or between one
// leading and one trailing character. -1 for anything else, or above the 32-bit range.
[[nodiscard]] int JSON_取下标(std::string_view 文本);

namespace json_detail {

// True for a byte that starts a multi-byte GB18030 character.
[[nodiscard]] constexpr bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// True for a byte that may follow a lead byte (second byte of a two- or four-byte character).
[[nodiscard]] constexpr bool IsTrailByte(unsigned char byte) {
    return (byte >= 0x30 && byte <= 0x39) || (byte >= 0x40 && byte <= 0xFE && byte != 0x7F);
}

// Space, tab, line feed and carriage return.
[[nodiscard]] constexpr bool IsWhitespace(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Counters of bytes, lines and elements wrap instead of overflowing on inputs beyond 2 GiB.
constexpr void WrappingIncrement(int32_t& counter) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

// ASCII letters in lower case; the bytes of multi-byte characters are left alone, so a trail
// byte that happens to be an upper-case letter keeps its character intact.
[[nodiscard]] std::string LowerAscii(std::string_view text);

// The text without ASCII spaces.
[[nodiscard]] std::string WithoutSpaces(std::string_view text);

// "[" + index + "]".
[[nodiscard]] std::string ElementName(long long index);

}  // namespace json_detail
}  // namespace corvane
