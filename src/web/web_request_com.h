#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The arguments of one WebRequestCom call. Fields marked in/out are the caller's variables: the
// routine reads them and writes them back.
struct ComRequest {
    std::string url{};
    int method = 0;                 // 0 GET, 1 POST, 2 HEAD; anything else counts as 0
    std::string postText{};         // the body when postBytes is empty
    std::string cookies{};          // in/out: sent as the first header; merged with the reply's
    std::string returnedCookies{};  // out: the reply's cookies, name=value joined by "; "
    std::string headers{};          // in/out: CR LF separated lines, completed with the defaults
    std::string responseHeaders{};  // out: the reply's header lines, CR LF separated
    int status = 0;                 // out
    bool noRedirect = false;
    std::string postBytes{};  // the body when not empty
    std::string proxy{};      // empty: no proxy
    int timeoutSeconds = 0;   // -1: the transport's own; 0 or less: 15 s; n: n s
    std::string proxyUser{};
    std::string proxyPassword{};
    int proxyCredentialFlag = 1;  // 1: the credentials are for the proxy, 0: for the server
};

// The milliseconds every phase of the request may take, or nothing for the transport's own.
[[nodiscard]] std::optional<long> ComTimeoutMilliseconds(int timeoutSeconds);

// Sends one blocking request with the caller's cookie text and no cookie store, and returns the
// reply body (empty when the exchange failed). Certificates are verified; extraCaFile names PEM
// certificates trusted besides the system's. Reentrant.
[[nodiscard]] std::string WebRequestCom(ComRequest& request, std::string_view extraCaFile = {});

}  // namespace corvane
