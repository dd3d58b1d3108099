/*
 * Turns a reply's header lines into a ReplyHead and reads the values the engine acts on: byte
 * offsets, Content-Range and Retry-After. ReplyHeadParser is fed one line at a time, and each
 * status line wipes what came before, so only the last reply's headers remain after redirects. The
 * status helpers sort codes into worth-retrying and address-refused.
 */
#include "download/engine/reply_head.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>

namespace corvane {
namespace {

// Only a whole run of decimal digits passes. "12a" stops short of the end, and a sign, a space or
// an empty text also fails.
std::optional<int64_t> ParseOffset(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Trailing CR and LF go too, since each header line arrives with its line ending.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Header names match regardless of ASCII case.
bool NameIs(std::string_view name, std::string_view expected) {
    if (name.size() != expected.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(expected[i])) {
            return false;
        }
    }
    return true;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysSinceEpoch(int64_t year, int month, int day) {
    // Counts years from March so that a leap day falls at the end of a year. For 1970-01-01: year
    // 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    value = Trimmed(value);
    constexpr std::string_view unit = "bytes ";
    if (!value.starts_with(unit)) {
        return std::nullopt;
    }
    value.remove_prefix(unit.size());
    const size_t dash = value.find('-');
    const size_t slash = value.find('/');
    // A slash before the dash, as in "0/5-9", is not the "a-b/n" form.
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
        return std::nullopt;
    }
    const auto first = ParseOffset(value.substr(0, dash));
    const auto last = ParseOffset(value.substr(dash + 1, slash - dash - 1));
    const auto total = ParseOffset(value.substr(slash + 1));
    // "bytes 0-99/100" passes. "bytes 0-100/100" fails, since the last byte must lie inside the
    // total.
    if (!first || !last || !total || *last < *first || *last >= *total) {
        return std::nullopt;
    }
    return ContentRange{*first, *last, *total};
}

void ReplyHeadParser::AddLine(std::string_view line) {
    // Resetting the head here keeps a redirect's ETag or length from leaking into the final reply.
    // If the three characters after the first space are not a number, status stays 0.
    if (line.starts_with("HTTP/")) {
        head_ = ReplyHead{};
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            std::string_view code = line.substr(space + 1, 3);
            std::from_chars(code.data(), code.data() + code.size(), head_.status);
        }
        return;
    }
    const size_t colon = line.find(':');
    // Lines with no colon, such as the blank line ending a head, are skipped.
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = Trimmed(line.substr(0, colon));
    const std::string_view value = Trimmed(line.substr(colon + 1));
    if (NameIs(name, "Content-Length")) {
        // A missing or malformed length leaves -1, the same as an absent header.
        head_.contentLength = ParseOffset(value).value_or(-1);
    } else if (NameIs(name, "Content-Range")) {
        head_.contentRange = ParseContentRange(value);
    } else if (NameIs(name, "ETag")) {
        head_.etag = value;
    } else if (NameIs(name, "Content-Location")) {
        head_.contentLocation = value;
    } else if (NameIs(name, "Content-Encoding")) {
        head_.contentEncoding = value;
    } else if (NameIs(name, "Last-Modified")) {
        head_.lastModified = value;
    } else if (NameIs(name, "Retry-After")) {
        head_.retryAfter = value;
    }
}

bool IsTransientStatus(long status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

bool IsRefusedAddressStatus(long status) {
    return status == 403 || status == 404 || status == 410;
}

std::optional<int64_t> RetryAfterSeconds(std::string_view value) {
    value = Trimmed(value);
    if (const auto seconds = ParseOffset(value)) {
        return seconds;
    }
    // An HTTP date, "Sun, 06 Nov 1994 08:49:37 GMT", read without the locale's month names.
    const std::string text(value);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char month[4] = {};
    // The weekday is skipped and the month kept as text, so the result does not depend on the
    // locale.
    if (std::sscanf(text.c_str(), "%*3s, %d %3s %d %d:%d:%d GMT", &day, month, &year, &hour,
                    &minute, &second) != 6) {
        return std::nullopt;
    }
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t found = kMonths.find(month);
    // Requiring a multiple of 3 rejects strings that straddle two months, such as "nFe".
    if (found == std::string_view::npos || found % 3 != 0 || day < 1 || day > 31) {
        return std::nullopt;
    }
    const int64_t at = DaysSinceEpoch(year, static_cast<int>(found / 3) + 1, day) * 86400 +
                       hour * 3600 + minute * 60 + second;
    // A date already past gives 0 rather than a negative wait.
    return std::max<int64_t>(0, at - static_cast<int64_t>(std::time(nullptr)));
}

}  // namespace corvane
