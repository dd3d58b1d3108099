/*
 * Sends one request through SendHttpRequest from a ComRequest and writes the reply's details back
 * into it. WebRequestCom maps method, timeout, proxy and credentials onto an HttpRequest,
 * completes the caller's headers with the kCom defaults and writes them back, and puts the
 * caller's cookie text first among the header lines. After the exchange it stores the headers
 * without their status line, the status and the returned cookies, merging these into the caller's
 * cookie text before deciding whether the body counts.
 */
#include "web/web_request_com.h"

#include "platform/http_transport.h"
#include "web/cookie_text.h"
#include "web/request_headers.h"

namespace corvane {
namespace {

// The request object reports the header lines without the status line.
std::string WithoutStatusLine(const std::string& headerBlock) {
    if (!headerBlock.starts_with("HTTP/")) {
        return headerBlock;
    }
    // A status line with no CR LF after it leaves no header lines, so the result is empty.
    const size_t end = headerBlock.find("\r\n");
    return end == std::string::npos ? std::string() : headerBlock.substr(end + 2);
}

}  // namespace

std::optional<long> ComTimeoutMilliseconds(int timeoutSeconds) {
    // -1 is tested first because it would otherwise fall into the below-1 case; 0 or -5 give 15000
    // and 30 gives 30000.
    if (timeoutSeconds == -1) {
        return std::nullopt;
    }
    return timeoutSeconds < 1 ? 15000L : static_cast<long>(timeoutSeconds) * 1000L;
}

std::string WebRequestCom(ComRequest& request, std::string_view extraCaFile) {
    HttpRequest http;
    http.method = VerbOf(request.method);
    http.url = request.url;
    http.extraCaFile = extraCaFile;
    if (const std::optional<long> timeout = ComTimeoutMilliseconds(request.timeoutSeconds)) {
        http.timeouts = HttpTimeouts{*timeout, *timeout};
    }
    if (!request.proxy.empty()) {
        http.proxy = request.proxy;
        if (!request.proxyUser.empty()) {
            // Credentials are used only with a proxy and a user name; a flag other than 0 or 1
            // drops them.
            if (request.proxyCredentialFlag == 1) {
                http.proxyUser = request.proxyUser;
                http.proxyPassword = request.proxyPassword;
            } else if (request.proxyCredentialFlag == 0) {
                http.serverUser = request.proxyUser;
                http.serverPassword = request.proxyPassword;
            }
        }
    }
    http.followRedirects = !request.noRedirect;

    // The completed headers are written back to the caller before being turned into the lines to
    // send.
    request.headers =
        CompleteDefaultHeaders(request.headers, request.url, {}, HeaderDefaults::kCom);
    if (!request.cookies.empty()) {
        http.headerLines.push_back("Cookie: " + request.cookies);
    }
    for (std::string& line : HeaderLinesToSend(request.headers)) {
        http.headerLines.push_back(std::move(line));
    }
    http.body = request.postBytes.empty() ? request.postText : request.postBytes;

    HttpResponse response = SendHttpRequest(http);
    request.responseHeaders = NormaliseSetCookie(WithoutStatusLine(response.headerBlock));
    request.status = response.status;
    request.returnedCookies = CollectReturnedCookies(request.responseHeaders);
    // Cookies are merged and the status stored before the completed check, so a failed exchange
    // still updates them.
    MergeCookies(request.cookies, request.returnedCookies);
    if (!response.completed) {
        return {};  // a cut, oversized or refused reply is no reply: its part would parse
    }
    return std::move(response.body);
}

}  // namespace corvane
