#include "web/base64.h"

#include <algorithm>

#include "web/text_search.h"

namespace corvane {
namespace {

int SixBitValue(char c) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string DecodeBase64(std::string_view text) {
    const std::string clean = ReplaceAll(ReplaceAll(text, " ", ""), "\r\n", "");
    std::string bytes;
    bytes.reserve(clean.size() / 4 * 3 + 3);
    size_t lastGroupUsable = 4;  // characters of the last group before its lookup ended
    for (size_t group = 0; group < clean.size(); group += 4) {
        const std::string_view chars = std::string_view(clean).substr(group, 4);
        int values[4] = {0, 0, 0, 0};
        size_t usable = 0;
        while (usable < chars.size()) {
            const int value = SixBitValue(chars[usable]);
            if (value < 0) {
                break;
            }
            values[usable++] = value;
        }
        bytes += static_cast<char>((values[0] << 2) | (values[1] >> 4));
        bytes += static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
        bytes += static_cast<char>(((values[2] & 0x03) << 6) | values[3]);
        lastGroupUsable = usable;
    }
    // A last group of n usable characters carries n - 1 bytes ("QQ==" one, "QUI=" two). A last
    // group cut short without padding counts the same way, and a group without one usable
    // character drops only its own three bytes, never bytes of the group before it.
    if (!clean.empty() && lastGroupUsable < 4) {
        bytes.resize(bytes.size() - std::min<size_t>(4 - lastGroupUsable, 3));
    }
    return bytes;
}

}  // namespace corvane
