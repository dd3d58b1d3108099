/*
 * Scans the bytes as unsigned, so bytes at 0x80 and above, as in GB18030 text, never count; empty
 * text gives false.
 */
#include "platform/control_characters.h"

namespace corvane {

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane
