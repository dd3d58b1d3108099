#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_transport.h"

namespace corvane {

struct PlainGetOptions {
    HttpTimeouts timeouts;  // resolving and connecting share the first; the second per stall
    uint64_t maxBodyBytes = kMostReplyBytes;
    size_t maxHeadBytes = size_t{64} << 10;  // the status line and header, interim replies included
};

struct PlainGetResult {
    // The body of a whole 2xx reply; nothing on any failure.
    std::optional<std::string> body;
    // When a redirect within the limit leads to another scheme (https, most likely), the
    // address it leads to, for a client that speaks that scheme; body is then empty.
    std::string otherSchemeUrl;
};

// A GET of a plain http:// address over a socket of its own: no TLS, no proxy, no cookies,
// nothing sent but the request line, Host, "Connection: close" and "Accept-Encoding: identity".
// Follows up to 5 redirects (301, 302, 303, 307, 308) to http addresses on any host. Runs on
// the calling thread; any thread may call it.
[[nodiscard]] PlainGetResult PlainHttpGet(std::string_view url,
                                          const PlainGetOptions& options = {});

}  // namespace corvane
