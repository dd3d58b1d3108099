/*
 * Address and reply text helpers with no shared state: HostOfUrl normalises an address and cuts
 * its host out with TextBetween and SplitText, UrlEncodeUtf8 percent-encodes the GbkToUtf8 form of
 * a text byte by byte, and UnwrapJsonp strips a callback wrapper by length alone.
 */
#include "web/url_text.h"

#include "platform/code_page.h"
#include "web/text_search.h"

namespace corvane {

std::string HostOfUrl(std::string_view url, bool mainDomain, bool keepPort) {
    std::string u(url);
    for (char& c : u) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (!u.ends_with('/')) {
        u += '/';
    }
    std::string marker = "https://";
    if (!u.starts_with(marker)) {
        marker = "http://";
        if (u.find(marker) == std::string::npos) {
            u = marker + u;
        }
    }
    std::string host = TextBetween(u, marker, "/");
    if (mainDomain) {
        const auto labels = SplitText(host, ".");
        // Labels are split on dots before the port is cut, so "a.b.com:81" first becomes
        // "b.com:81".
        if (labels.size() >= 2) {
            host = labels[labels.size() - 2] + "." + labels.back();
        }
    }
    if (!keepPort) {
        const auto colon = host.find(':');
        if (colon != std::string::npos) {
            host.resize(colon);
        }
    }
    return host;
}

std::string UrlEncodeUtf8(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    if (text.empty()) {
        return encoded;
    }
    const std::string utf8 = GbkToUtf8(text);
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

std::string UnwrapJsonp(std::string_view text, std::string_view callbackName) {
    // The extra byte is the opening parenthesis; for "cb" and "cb({})" cut is 3 and the result is
    // "{}".
    const size_t cut = callbackName.size() + 1;
    if (text.size() <= cut + 1) {
        return {};
    }
    return std::string(text.substr(cut, text.size() - cut - 1));
}

}  // namespace corvane
