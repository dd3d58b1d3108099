/*
 * Builds and reads HTTP header texts whose lines are separated by CR LF. Defaults are appended to
 * a caller's headers unless a case-sensitive search already finds the name, header lines are
 * rewritten as Name: value, and the Set-Cookie lines of a reply are reduced to their name=value
 * items. Searches use the 1-based FindText and other helpers of the text-search code.
 */
#include "web/request_headers.h"

#include "web/text_search.h"

namespace corvane {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

bool Contains(std::string_view text, std::string_view needle) {
    return text.find(needle) != std::string_view::npos;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    // FindText positions are 1-based, so each piece before a match is copied from start - 1 and
    // the search resumes right after the match; with Set-Cookie at position 1 of Set-Cookie: a=1
    // the next search starts at 11.
    long long start = 1;
    while (true) {
        const long long found = FindText(text, from, start, true);
        if (found == -1) {
            result.append(text.substr(static_cast<size_t>(start - 1)));
            return result;
        }
        result.append(
            text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(found - start)));
        result.append(to);
        start = found + static_cast<long long>(from.size());
    }
}

}  // namespace

std::string HeaderName(std::string_view line) {
    const size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : TrimSpaces(line.substr(0, colon));
}

std::string HeaderValue(std::string_view line) {
    const size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string() : TrimSpaces(line.substr(colon + 1));
}

std::string CompleteDefaultHeaders(std::string_view headers, std::string_view url,
                                   std::string_view cookies, HeaderDefaults routine) {
    std::string completed(headers);
    auto appendLine = [&](std::string_view line) {
        completed += kLineBreak;
        completed += line;
    };
    // An empty text takes Accept as its first line so it does not begin with a line break; every
    // later default is appended after CR LF.
    if (completed.empty()) {
        completed = "Accept: */*";
    } else if (!Contains(completed, "Accept:")) {
        appendLine("Accept: */*");
    }
    // Each test sees the lines added before it, and an empty url still gives a Referer line with
    // no value.
    if (!Contains(completed, "Referer:")) {
        appendLine("Referer: " + std::string(url));
    }
    if (!Contains(completed, "Accept-Language:")) {
        appendLine("Accept-Language: zh-cn");
    }
    if (routine == HeaderDefaults::kCom && !Contains(completed, "User-Agent:")) {
        appendLine("User-Agent: " + std::string(kDefaultUserAgent));
    }
    if (!Contains(completed, "Content-Type:")) {
        appendLine("Content-Type: application/x-www-form-urlencoded");
    }
    if (routine == HeaderDefaults::kInet && !cookies.empty()) {
        appendLine("Cookie: " + std::string(cookies));
    }
    return completed;
}

std::vector<std::string> HeaderLinesToSend(std::string_view headers) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitText(headers, kLineBreak)) {
        // Rewriting as name, colon, space, value removes any spacing around the colon; empty
        // pieces between consecutive line breaks have no colon and are dropped like other nameless
        // lines.
        const std::string name = HeaderName(line);
        // A line without a name cannot be sent; the request object refuses it too.
        if (!name.empty()) {
            lines.push_back(name + ": " + HeaderValue(line));
        }
    }
    return lines;
}

std::string NormaliseSetCookie(std::string_view responseHeaders) {
    return ReplaceAllNoCase(responseHeaders, "Set-Cookie", "Set-Cookie");
}

std::string CollectReturnedCookies(std::string_view responseHeaders) {
    std::string returned;
    for (const std::string& line : SplitText(responseHeaders, kLineBreak)) {
        if (!Contains(line, "Set-Cookie")) {
            continue;
        }
        // With attributes, the item runs from after Set-Cookie: to the first semicolon, so
        // Set-Cookie: a=1; path=/ gives a=1; without them the prefix is removed and the rest kept.
        if (Contains(line, ";")) {
            returned += TrimSpaces(TextBetween(line, "Set-Cookie:", ";"));
        } else {
            returned += TrimSpaces(ReplaceAllNoCase(line, "Set-Cookie:", ""));
        }
        returned += "; ";
    }
    // Drops the separator after the last item.
    if (!returned.empty()) {
        returned.resize(returned.size() - 2);
    }
    return returned;
}

const char* VerbOf(int method) {
    switch (method) {
        case 1:
            return "POST";
        case 2:
            return "HEAD";
        default:
            return "GET";
    }
}

}  // namespace corvane
