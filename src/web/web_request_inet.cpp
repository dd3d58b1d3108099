/*
 * Sends one request through SendHttpRequest to an address rebuilt from its parsed scheme, host,
 * port and path, and writes the reply's headers and cookies back into the InetRequest.
 * InetTargetOf parses the address with HostOfUrl, FindText and LeadingNumber, and InetUserAgent
 * picks the agent from the caller's headers. WebRequestInet refuses a target with no host or a
 * port above 65535, then either hands cookie handling to the CookieStore or, when the caller gives
 * cookie text, sends it in the completed headers and merges the reply's cookies into it.
 */
#include "web/web_request_inet.h"

#include <cctype>

#include "platform/cookie_store.h"
#include "platform/http_transport.h"
#include "web/cookie_text.h"
#include "web/request_headers.h"
#include "web/text_search.h"
#include "web/url_text.h"

namespace corvane {
namespace {

constexpr long kHighestPort = 65535;

bool StartsWithHttps(std::string_view url) {
    return FindText(url.substr(0, 5), "https", 1, true) == 1;
}

// The number at the start of text, as atoi reads it; -1 when it is too large for a port.
long LeadingNumber(std::string_view text) {
    long number = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        // The check after each digit returns before the sum grows past a port, so long digit runs
        // cannot overflow; "8080/x" gives 8080, "70000" gives -1 and a text starting with a
        // non-digit gives 0.
        number = number * 10 + (c - '0');
        if (number > kHighestPort) {
            return -1;
        }
    }
    return number;
}

}  // namespace

InetTarget InetTargetOf(std::string_view url) {
    InetTarget target;
    target.secure = StartsWithHttps(url);
    target.host = HostOfUrl(url);
    const std::string hostAndPort = HostOfUrl(url, false, true);
    // The last colon is taken, and "host:" with no digits after it yields port 0.
    const size_t colon = hostAndPort.rfind(':');
    if (colon == std::string::npos) {
        target.port = target.secure ? 443 : 80;
    } else {
        target.port = LeadingNumber(std::string_view(hostAndPort).substr(colon + 1));
    }
    const long long hostAt = FindText(url, target.host, 1, true);
    const long long slash = FindText(url, "/", hostAt);
    target.path = slash == -1 ? "/" : std::string(url.substr(static_cast<size_t>(slash - 1)));
    return target;
}

std::string InetUserAgent(std::string_view headers) {
    if (FindText(headers, "User-Agent:", 1, true) == -1) {
        return std::string(kDefaultUserAgent);
    }
    // The value runs from the name to its line's CR LF, trimmed of spaces.
    std::string agent = TrimSpaces(TextBetween(headers, "User-Agent:", "\r\n"));
    if (agent.empty()) {
        // The User-Agent line is the last line, so nothing ends it.
        agent = HeaderValue(headers);
    }
    return agent;
}

std::string WebRequestInet(InetRequest& request, CookieStore& cookieStore,
                           std::string_view extraCaFile) {
    InetTarget target = InetTargetOf(request.url);
    if (target.port == 0) {
        target.port = target.secure ? 443 : 80;  // the scheme's own port, as for no port at all
    }
    // Nothing is sent and none of the out fields is written for such an address.
    if (target.host.empty() || target.port < 0) {
        return {};
    }
    HttpRequest http;
    http.method = VerbOf(request.method);
    http.url = std::string(target.secure ? "https://" : "http://") + target.host + ":" +
               std::to_string(target.port) + target.path;
    http.userAgent = InetUserAgent(request.headers);
    http.proxy = request.proxy;
    http.extraCaFile = extraCaFile;
    http.followRedirects = !request.noRedirect;
    // The store is handed over only when the caller gives no cookie text, so the two cookie
    // sources are never used together.
    if (!request.cookies) {
        http.cookieStore = &cookieStore;
    }

    const std::string cookieText = request.cookies.value_or(std::string());
    request.headers =
        CompleteDefaultHeaders(request.headers, request.url, cookieText, HeaderDefaults::kInet);
    http.headerLines = HeaderLinesToSend(request.headers);
    // A GET carries no body even when postText or postBytes is set.
    if (http.method != "GET") {
        http.body = request.postBytes.empty() ? request.postText : request.postBytes;
    }

    HttpResponse response = SendHttpRequest(http);
    // Unlike WebRequestCom, the status line stays in responseHeaders.
    request.responseHeaders = NormaliseSetCookie(response.headerBlock);
    request.returnedCookies = CollectReturnedCookies(request.responseHeaders);
    if (request.cookies) {
        MergeCookies(*request.cookies, request.returnedCookies);
    }
    if (!response.completed) {
        return {};  // a cut, oversized or refused reply is no reply: its part would parse
    }
    return std::move(response.body);
}

}  // namespace corvane
