#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An http:// address taken apart for one request over a socket of our own.
struct PlainHttpUrl {
    std::string host;  // a name or an IPv4 literal as written; an IPv6 literal without brackets
    bool ipv6Literal = false;
    uint16_t port = 80;
    // Path and query as they go on the request line: never empty, starts with "/", and every
    // byte that may not appear there (space, control, beyond ASCII) percent-encoded.
    std::string target;

    // The Host line's value: the host, bracketed when IPv6, with the port unless it is 80.
    [[nodiscard]] std::string HostHeader() const;
    // The whole address again, fragment left out.
    [[nodiscard]] std::string Text() const;
};

// The parts of url when it is a plain http address: nothing for another scheme, user
// information, a host that is not a plain name or IP literal, or a bad port. The fragment is
// never sent, so it is dropped.
[[nodiscard]] std::optional<PlainHttpUrl> ParsePlainHttpUrl(std::string_view url);

// The absolute address a redirect's Location value leads to from base: an absolute address as
// it is (whatever its scheme), "//host/x" with base's scheme, "/x", "?q" and relative paths
// resolved against base with "." and ".." segments removed. The fragment is dropped.
[[nodiscard]] std::string ResolveLocation(const PlainHttpUrl& base, std::string_view location);

// Whether url starts with scheme followed by ":" (the scheme compared case-insensitively).
[[nodiscard]] bool HasScheme(std::string_view url, std::string_view scheme);

}  // namespace corvane
