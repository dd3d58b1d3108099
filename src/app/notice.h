#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// This program's own version, compared with the one the notice page names.
inline constexpr std::string_view kProgramVersion = "1.7";

// What the maker's notice page says; both empty until the page has been read.
struct NoticeInfo {
    std::string latestVersion;
    std::string updateUrl;
};

// A plain GET: the reply body, or nothing on any failure.
using HttpGet = std::function<std::optional<std::string>(const std::string& url)>;

// The tagged fields of a notice page already in internal text. Each value is the text between
// the first opening tag and the first closing tag after it, unchanged; empty when a tag is
// missing.
[[nodiscard]] NoticeInfo ParseNotice(std::string_view page);

// The text of status-bar part 1 for the version the page names: the same version byte for byte
// or a different one (any difference counts as an update). Nothing for an empty version, so
// that the part keeps its first text.
[[nodiscard]] std::optional<std::string> VersionStatusText(std::string_view latestVersion);

struct NoticeResult {
    NoticeInfo notice;
    std::optional<std::string> statusText;  // for status-bar part 1, when it changes
};

// Reads the notice page at url (a UTF-8 body) and works out what to show.
[[nodiscard]] NoticeResult CheckNotice(const HttpGet& get, const std::string& url);

// Whether an address from the notice page may be handed to the browser: http and https only,
// so that a page cannot make the program open a local file or start another program.
[[nodiscard]] bool IsWebAddress(std::string_view address);

}  // namespace corvane
