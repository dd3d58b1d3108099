#include "json_writer.h"

#include <cstdint>
#include <cstdio>

namespace vesk_sim {
namespace {

// Always writes four lowercase hex digits. Callers pass units of at most 0xFFFF, so the eight-byte
// buffer holds the six characters and the terminator.
void AppendUnit(std::string& out, uint32_t unit) {
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", unit);
    out += text;
}

// The code point of the UTF-8 sequence at text[i] and its length; length 0 when malformed.
uint32_t DecodeUtf8(std::string_view text, size_t i, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
        length = 0;
        return 0;
    }
    // The lead-byte mask shrinks with the length: 0x1F, 0x0F, 0x07. For example, E4 B8 AD gives
    // 0x4, then 0x138, then 0x4E2D.
    uint32_t point = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text, bool unicodeEscapes) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\' || c == '/') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            AppendUnit(out, c);
        } else if (c >= 0x80 && unicodeEscapes) {
            size_t length = 0;
            const uint32_t point = DecodeUtf8(text, i, length);
            if (length != 0) {
                // Beyond U+FFFF a surrogate pair is written. U+1F600 less 0x10000 is 0xF600, which
                // gives D83D then DE00.
                if (point >= 0x10000) {
                    AppendUnit(out, 0xD800 + ((point - 0x10000) >> 10));
                    AppendUnit(out, 0xDC00 + ((point - 0x10000) & 0x3FF));
                } else {
                    AppendUnit(out, point);
                }
                i += length;
                continue;
            }
            // A malformed or cut-off sequence copies only its lead byte and advances by one, so
            // each following byte is handled on its own.
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

}  // namespace vesk_sim
