#include "service/login_values.h"

#include <cstdint>

#include "web/text_search.h"

namespace corvane {
namespace {

// The UTF-16 unit of one byte read alone in the GBK code page: ASCII stays, 0x80 is the euro
// sign, and a lone lead byte has no character of its own and reads as "?".
uint32_t SingleByteCode(unsigned char byte) {
    if (byte < 0x80) {
        return byte;
    }
    return byte == 0x80 ? 0x20AC : '?';
}

}  // namespace

LoginValues ParseLoginCookie(std::string_view cookieText) {
    LoginValues values;
    values.uin = TextBetween(cookieText, " uin=o", ";");
    for (int i = 0; i < 3 && values.uin.starts_with('0'); ++i) {
        values.uin.erase(0, 1);
    }
    std::string key = TextBetween(cookieText, " skey=@", ";");
    if (key.empty()) {
        // The skey item is the last one and has no ";" after it.
        key = std::string(cookieText.substr(cookieText.size() > 9 ? cookieText.size() - 9 : 0));
    }
    values.g_tk = ComputeGtk("@" + key);
    return values;
}

std::string ComputeGtk(std::string_view text) {
    uint32_t hash = 5381;
    for (const char c : text) {
        hash = hash * 33u + SingleByteCode(static_cast<unsigned char>(c));
    }
    return std::to_string(hash & 0x7FFFFFFFu);
}

}  // namespace corvane
