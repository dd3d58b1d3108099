#include "web/json/json_escape.h"

#include "platform/code_page.h"
#include "web/json/json_text_rules.h"

#include <cstdint>
#include <optional>

namespace corvane {
namespace {

using json_detail::IsLeadByte;
using json_detail::IsTrailByte;

// Value of one hexadecimal digit in either case, or -1 for any other byte.
int HexValue(char byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

// The UTF-16 unit spelt by four hexadecimal digits at the start of the text.
std::optional<uint32_t> HexUnit(std::string_view text) {
    if (text.size() < 4) {
        return std::nullopt;
    }
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        // Digits are read high first: "00A9" gives 0xA9.
        unit = unit * 16 + static_cast<uint32_t>(digit);
    }
    return unit;
}

// Standard UTF-8 in one to four bytes chosen by range; e.g. 0xE9 gives 0xC3 0xA9. Callers pass at
// most 0x10FFFF, the largest value a surrogate pair forms.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The internal bytes of one code point; "?" for a lone surrogate. Below 0x80 the byte itself,
// U+0000 included, without a trip through the converter.
void AppendCodePoint(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
        return;
    }
    // Surrogate values have no UTF-8 form, so they never reach the converter.
    if (code >= 0xD800 && code <= 0xDFFF) {
        out.push_back('?');
        return;
    }
    std::string utf8;
    AppendUtf8(utf8, code);
    out += Utf8ToGbk(utf8);
}

// Length of the character starting at text[i]: 2 for a lead byte with a valid second byte, else 1.
size_t CharacterLength(std::string_view text, size_t i) {
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
        IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        return 2;
    }
    return 1;
}

// Length of a whole GB18030 character: four bytes when the second byte is a digit.
size_t WholeCharacterLength(std::string_view text, size_t i) {
    // Only extends a pair already found by CharacterLength whose second byte is a digit, and only
    // when the third byte is a lead byte and the fourth a digit; a text ending before the fourth
    // byte keeps length 2.
    const size_t length = CharacterLength(text, i);
    if (length == 2 && text[i + 1] >= '0' && text[i + 1] <= '9' && i + 3 < text.size() &&
        IsLeadByte(static_cast<unsigned char>(text[i + 2])) && text[i + 3] >= '0' &&
        text[i + 3] <= '9') {
        return 4;
    }
    return length;
}

// Code points of a UTF-8 text (the converter's output, so well formed).
template <typename Visit>
void ForEachCodePoint(std::string_view utf8, Visit visit) {
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone fixes the length and its payload bits, and each following byte adds
        // six bits, e.g. 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9. The inner bound stops at the
        // text's end.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        visit(code);
        i += length;
    }
}

void AppendUnitEscape(std::string& out, uint32_t unit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(unit >> shift) & 0xF]);
    }
}

}  // namespace

std::string JSON_解码转义(std::string_view 文本) {
    // Without a backslash there is nothing to decode, and the text is copied whole.
    if (文本.find('\\') == std::string_view::npos) {
        return std::string(文本);
    }
    std::string out;
    out.reserve(文本.size());
    size_t i = 0;
    while (i < 文本.size()) {
        if (文本[i] != '\\') {
            const size_t length = CharacterLength(文本, i);
            out.append(文本.substr(i, length));
            i += length;
            continue;
        }
        if (i + 1 >= 文本.size()) {
            break;  // a lone backslash at the end
        }
        const char escaped = 文本[i + 1];
        switch (escaped) {
            case '"':
            case '/':
            case '\\':
                out.push_back(escaped);
                i += 2;
                continue;
            case 'b':
                out.push_back('\b');
                i += 2;
                continue;
            case 'f':
                out.push_back('\f');
                i += 2;
                continue;
            case 'n':
                out.push_back('\n');
                i += 2;
                continue;
            case 'r':
                out.push_back('\r');
                i += 2;
                continue;
            case 't':
                out.push_back('\t');
                i += 2;
                continue;
            case 'u':
                break;
            default: {
                // An unknown escape keeps its backslash; the escaped byte may start a character.
                out.push_back('\\');
                const size_t length = CharacterLength(文本, i + 1);
                out.append(文本.substr(i + 1, length));
                i += 1 + length;
                continue;
            }
        }
        const std::string_view digits = 文本.substr(i + 2);
        if (digits.size() < 4) {
            break;  // a \u cut short at the end
        }
        const std::optional<uint32_t> unit = HexUnit(digits);
        if (!unit) {
            out += "\\u";
            i += 2;
            continue;
        }
        // i now points past the six bytes of the escape, where a low surrogate may follow.
        i += 6;
        // A high surrogate directly followed by an escaped low surrogate is one character.
        if (*unit >= 0xD800 && *unit <= 0xDBFF && 文本.substr(i, 2) == "\\u") {
            const std::optional<uint32_t> low = HexUnit(文本.substr(i + 2));
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                AppendCodePoint(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                i += 6;
                continue;
            }
        }
        // A high surrogate without a valid low one, or a lone low one, ends up here and becomes
        // "?".
        AppendCodePoint(out, *unit);
    }
    return out;
}

std::string JSON_编码转义(std::string_view 文本, bool 转义Unicode, bool 转义斜杠) {
    std::string out;
    out.reserve(文本.size() + 8);
    size_t i = 0;
    while (i < 文本.size()) {
        const char byte = 文本[i];
        if (static_cast<unsigned char>(byte) >= 0x80) {
            const size_t length =
                转义Unicode ? WholeCharacterLength(文本, i) : CharacterLength(文本, i);
            const std::string_view character = 文本.substr(i, length);
            i += length;
            if (!转义Unicode) {
                out.append(character);  // a trail byte 0x5C stays one byte
                continue;
            }
            ForEachCodePoint(GbkToUtf8(character), [&out](uint32_t code) {
                if (code >= 0x10000) {
                    AppendUnitEscape(out, 0xD800 + ((code - 0x10000) >> 10));
                    AppendUnitEscape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
                } else {
                    AppendUnitEscape(out, code);
                }
            });
            continue;
        }
        ++i;
        switch (byte) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                if (转义斜杠) {
                    out += "\\/";
                } else {
                    out.push_back('/');
                }
                break;
            // Control bytes other than the five named ones are copied unescaped.
            default:
                out.push_back(byte);
        }
    }
    return out;
}

}  // namespace corvane
