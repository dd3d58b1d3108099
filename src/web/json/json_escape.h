#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Decodes the escape sequences of a stored string: \" \/ \\ \b \f \n \r \t and \uXXXX (a UTF-16
// unit, or a surrogate pair of two escapes, written as its GB18030 bytes; a unit without a
// character gives "?"). A \u not followed by four hexadecimal digits is kept as "\u" and the
// scan goes on after the "u"; any other escaped byte keeps its backslash. A trailing backslash or
// a \u cut short at the end is dropped. The bytes of a multi-byte character are copied whole, so
// a trail byte 0x5C is never read as a backslash.
[[nodiscard]] std::string JSON_解码转义(std::string_view 文本);

// Escapes a text for a JSON string: \b \t \n \f \r, \" and \\ always; "/" as \/ with escapeSlash;
// with escapeUnicode every multi-byte character as \uXXXX (upper-case digits, two escapes for a
// character outside the basic plane), so the result is plain ASCII.
[[nodiscard]] std::string JSON_编码转义(std::string_view 文本, bool 转义Unicode = false,
                                        bool 转义斜杠 = false);

}  // namespace corvane
