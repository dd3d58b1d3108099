#pragma once

#include <string>
#include <string_view>

// Texts inside the program are GB18030 byte strings: every GBK character keeps its bytes, and
// characters outside GBK (Korean, rarer kana, emoji) survive instead of turning into "?".
namespace corvane {

// Bytes of the internal-text character that starts at text[at]: 1 for ASCII, 2 for a GBK pair,
// 4 for a GB18030 four-byte character, and 1 for a lead byte cut off at the end. Byte-wise
// rules step with it so that a trail byte that happens to be "\", "?" or "|" is never taken
// for that character.
[[nodiscard]] size_t GbCharacterLength(std::string_view text, size_t at);

// UTF-8 bytes of an internal text. The result ends at the first zero byte; a byte sequence
// that is not valid GB18030 becomes "?".
[[nodiscard]] std::string GbkToUtf8(std::string_view text);

// Internal text of UTF-8 bytes. The result ends at the first zero byte; an invalid UTF-8
// sequence becomes "?".
[[nodiscard]] std::string Utf8ToGbk(std::string_view text);

}  // namespace corvane
