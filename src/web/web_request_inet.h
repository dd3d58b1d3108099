#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class CookieStore;

// The arguments of one WebRequestInet call. Fields marked in/out are the caller's variables.
struct InetRequest {
    std::string url{};
    int method = 0;          // 0 GET, 1 POST, 2 HEAD; anything else counts as 0
    std::string postText{};  // the body of a POST or HEAD when postBytes is empty
    // in/out. Absent: the cookie store sends and stores cookies itself. Given (even empty): the
    // store is left alone, the text is sent when not empty and the reply's cookies merged in.
    std::optional<std::string> cookies{};
    std::string returnedCookies{};  // out
    std::string headers{};          // in/out; a User-Agent line also names the agent
    std::string responseHeaders{};  // out: status line and header lines, CR LF separated
    bool noRedirect = false;
    std::string postBytes{};
    std::string proxy{};  // empty: no proxy
};

// Where a request goes: the host in lower case, the port (443 for https, 80 otherwise, unless
// the address names one) and the path with its query ("/" when the address has none).
struct InetTarget {
    bool secure = false;
    std::string host{};
    long port = 0;
    std::string path{};
};
[[nodiscard]] InetTarget InetTargetOf(std::string_view url);

// The agent of a request: the caller's User-Agent line (name matched without case), else the
// default User-Agent.
[[nodiscard]] std::string InetUserAgent(std::string_view headers);

// Sends one blocking request and returns the reply body; empty when the address gives no host
// or port to connect to, or when the exchange failed. Reentrant.
[[nodiscard]] std::string WebRequestInet(InetRequest& request, CookieStore& cookieStore,
                                         std::string_view extraCaFile = {});

}  // namespace corvane
