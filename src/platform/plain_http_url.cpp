#include "platform/plain_http_url.h"

#include <arpa/inet.h>

#include <algorithm>

#include "platform/ascii_text.h"

namespace corvane {
namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A host name as getaddrinfo takes it: letters, digits, '-', '.', '_'. Anything else (spaces,
// line breaks, '%', non-ASCII) would either fail to resolve or change the Host line's meaning.
bool IsPlainHostName(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    for (const char c : host) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_') {
            return false;
        }
    }
    return true;
}

// Digits only, 1 to 65535; an empty port means the default.
std::optional<uint16_t> ParsePort(std::string_view text) {
    // The length check comes before the sum, so at most five digits are added and the value cannot
    // overflow. "00080" gives 80 and "0" is refused.
    if (text.empty()) {
        return uint16_t{80};
    }
    if (text.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

// Percent-encodes the bytes that may not stand on a request line as they are, so that neither a
// space nor a line break from an address or a Location value can split the request.
std::string RequestTarget(std::string_view pathAndQuery) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string target;
    // A target that is empty or starts with '?' gets a leading "/": "?a=b" becomes "/?a=b".
    if (pathAndQuery.empty() || pathAndQuery.front() != '/') {
        target = "/";
    }
    for (const char c : pathAndQuery) {
        const auto byte = static_cast<unsigned char>(c);
        // Space, control bytes, DEL and every byte above 0x7F are escaped, so 0xE4 becomes "%E4".
        // '%' passes as it is, so existing escapes are kept.
        if (byte <= 0x20 || byte >= 0x7F) {
            target += '%';
            target += kHex[byte >> 4];
            target += kHex[byte & 0xF];
        } else {
            target += c;
        }
    }
    return target;
}

std::string_view WithoutFragment(std::string_view text) {
    return text.substr(0, text.find('#'));
}

// RFC 3986's remove_dot_segments on a path (no query).
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // "/.." turns into "/" and "/../x" into "/x". Either way the last segment already in
            // the output is removed.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const size_t slash = output.rfind('/');
            output.resize(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const size_t next = input.find('/', 1);
            const size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// Whether text starts with a scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool StartsWithScheme(std::string_view text) {
    // A '/' or another byte before the first ':' means no scheme, so "a/b:c" counts as relative.
    if (text.empty() || !IsAlpha(text.front())) {
        return false;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            return true;
        }
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

}  // namespace

std::string PlainHttpUrl::HostHeader() const {
    // The brackets removed when parsing are restored, and port 80 is left out: host "::1" with
    // port 8080 gives "[::1]:8080".
    std::string value = ipv6Literal ? "[" + host + "]" : host;
    if (port != 80) {
        value += ":" + std::to_string(port);
    }
    return value;
}

std::string PlainHttpUrl::Text() const {
    return "http://" + HostHeader() + target;
}

bool HasScheme(std::string_view url, std::string_view scheme) {
    return url.size() > scheme.size() && url[scheme.size()] == ':' &&
           StartsIgnoringAsciiCase(url, scheme);
}

std::optional<PlainHttpUrl> ParsePlainHttpUrl(std::string_view url) {
    if (!HasScheme(url, "http") || url.substr(5, 2) != "//") {
        return std::nullopt;
    }
    std::string_view rest = WithoutFragment(url.substr(7));
    const size_t authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view pathAndQuery =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    PlainHttpUrl parsed;
    std::string_view portText;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // "[]" leaves an empty host, which inet_pton rejects.
        parsed.host = std::string(authority.substr(1, close - 1));
        parsed.ipv6Literal = true;
        // Checked byte by byte first: inet_pton would stop at a NUL and pass what comes after.
        const bool literalBytes = std::all_of(parsed.host.begin(), parsed.host.end(), [](char c) {
            return IsDigit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') || c == ':' ||
                   c == '.';
        });
        in6_addr address{};
        if (!literalBytes || ::inet_pton(AF_INET6, parsed.host.c_str(), &address) != 1) {
            return std::nullopt;
        }
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            portText = after.substr(1);
        }
    } else {
        // The port is all text after the first ':', so "h:80:1" fails in ParsePort.
        const size_t colon = authority.find(':');
        parsed.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
        }
        // User information ('@') and every other odd byte fail here.
        if (!IsPlainHostName(parsed.host)) {
            return std::nullopt;
        }
    }
    const std::optional<uint16_t> port = ParsePort(portText);
    if (!port) {
        return std::nullopt;
    }
    parsed.port = *port;
    parsed.target = RequestTarget(pathAndQuery);
    return parsed;
}

std::string ResolveLocation(const PlainHttpUrl& base, std::string_view location) {
    location = WithoutFragment(location);
    if (StartsWithScheme(location)) {
        return std::string(location);
    }
    if (location.starts_with("//")) {
        return "http:" + std::string(location);
    }
    const std::string origin = "http://" + base.HostHeader();
    const std::string_view baseTarget = base.target;
    const std::string_view basePath = baseTarget.substr(0, baseTarget.find('?'));
    // An empty Location means the base address itself, query included.
    if (location.empty()) {
        return origin + base.target;
    }
    // A query-only value keeps the base path and replaces the query.
    if (location.front() == '?') {
        return origin + std::string(basePath) + std::string(location);
    }
    const size_t queryStart = location.find('?');
    const std::string_view path = location.substr(0, queryStart);
    const std::string_view query =
        queryStart == std::string_view::npos ? std::string_view() : location.substr(queryStart);
    std::string merged;
    if (path.starts_with('/')) {
        merged = path;
    } else {
        // A relative path is joined to the base path's folder. Base "/a/b?x" with "c/../d" gives
        // "/a/c/../d", which becomes "/a/d".
        merged = std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(path);
    }
    return origin + RemoveDotSegments(merged) + std::string(query);
}

}  // namespace corvane
