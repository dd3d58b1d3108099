/*
 * Reads the program's notice page and turns it into update information. CheckNotice fetches the
 * page through the supplied HttpGet and converts the UTF-8 body to internal text. It then extracts
 * the version and download address with ParseNotice and derives the status-bar text with
 * VersionStatusText. IsWebAddress separately checks addresses before they reach the browser.
 */
#include "app/notice.h"

#include <string>

#include "platform/code_page.h"
#include "web/text_search.h"

namespace corvane {

NoticeInfo ParseNotice(std::string_view page) {
    return {TextBetween(page, "[软件版本]", "[/软件版本]"),
            TextBetween(page, "[软件下载地址1]", "[/软件下载地址1]")};
}

std::optional<std::string> VersionStatusText(std::string_view latestVersion) {
    if (latestVersion.empty()) {
        return std::nullopt;
    }
    // The comparison is byte for byte, so "1.7 " or "1.70" counts as a different version.
    if (latestVersion == kProgramVersion) {
        return std::string("版本：1.7 最新：1.7");
    }
    return std::string("版本：1.7 最新：点击更新");
}

NoticeResult CheckNotice(const HttpGet& get, const std::string& url) {
    const std::optional<std::string> body = get(url);
    // A failed fetch yields an empty notice and no status text, so the status bar keeps its
    // current text.
    if (!body) {
        return {};
    }
    NoticeResult result;
    result.notice = ParseNotice(Utf8ToGbk(*body));
    result.statusText = VersionStatusText(result.notice.latestVersion);
    return result;
}

bool IsWebAddress(std::string_view address) {
    const auto startsWith = [&](std::string_view scheme) {
        if (address.size() < scheme.size()) {
            return false;
        }
        for (size_t i = 0; i < scheme.size(); ++i) {
            const char c = address[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != scheme[i]) {
                return false;
            }
        }
        return address.size() > scheme.size();
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace corvane
