#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class CookieStore;

inline constexpr uint64_t kMostReplyBytes = uint64_t{16} << 20;

// How long a request may wait. Resolving and connecting share one limit; after that the reply
// may stall for at most the idle limit at any point. Both in milliseconds.
struct HttpTimeouts {
    long connectMs = 60000;
    long idleMs = 30000;
};

// One HTTP request. Header lines go out in their order, after the transport's own Host line.
// A redirect to another scheme, host or port leaves the caller's Cookie and Authorization lines
// and the server credentials behind; one from https to http is not followed at all while the
// request carries them.
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headerLines;  // "Name: value"
    std::string body;                      // sent when not empty, whatever the method
    std::string userAgent;                 // sent unless a header line names one; empty: none
    bool followRedirects = true;
    HttpTimeouts timeouts;
    std::string proxy;  // host[:port] or a URL; empty: no proxy
    std::string proxyUser;
    std::string proxyPassword;
    std::string serverUser;  // basic credentials for the server itself
    std::string serverPassword;
    std::string extraCaFile;  // PEM certificates trusted besides the system's
    // When set, the store's cookies for each address go out as a Cookie line and the Set-Cookie
    // lines of every reply, redirects included, are stored.
    CookieStore* cookieStore = nullptr;
    // A longer reply is a failure. No reply of the service comes near this; the limit bounds
    // what a broken or hostile server can make the program hold and parse.
    uint64_t maxBodyBytes = kMostReplyBytes;
};

struct HttpResponse {
    // A whole reply arrived (any status): not cut short, as long as it announced, within the
    // size limit.
    bool completed = false;
    int status = 0;
    // The status line and header lines of the final reply as received, each ending in CR LF,
    // followed by the empty line.
    std::string headerBlock;
    std::string body;
    std::string finalUrl;
    std::string error;  // why the request did not complete
};

// Sends the request on the calling thread and waits for the whole reply. Certificates are always
// verified. Any thread may call it at any time.
[[nodiscard]] HttpResponse SendHttpRequest(const HttpRequest& request);

// The body of a plain GET of url, following redirects; nothing on any failure, an error status
// included.
[[nodiscard]] std::optional<std::string> HttpGetBytes(std::string_view url,
                                                      std::string_view extraCaFile = {});

}  // namespace corvane
