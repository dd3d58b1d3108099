/*
 * Sends one HTTP request through libcurl and follows redirects itself, one pass of the loop in
 * SendHttpRequest per hop, so that it can check each new address before going there. Each pass
 * resets the easy handle, sets every option again, adds the caller's header lines and the cookie
 * store's cookies, and collects the reply head and body into a Reception through two callbacks.
 * After the transfer it stores any new cookies, checks the body against the limit and the
 * announced length, and then either returns or moves on to the redirect target. A change of origin
 * drops the caller's credentials for the rest of the chain.
 */
#include "platform/http_transport.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii_text.h"
#include "platform/cookie_store.h"
#include "platform/curl_library.h"

namespace corvane {
namespace {

constexpr int kMaxRedirects = 10;

struct EasyHandle {
    // Curl() dereferences LoadCurl's result, so an EasyHandle may be built only after LoadCurl has
    // succeeded, as SendHttpRequest ensures; handle stays nullptr when easy_init fails.
    CURL* handle = Curl().easy_init();
    ~EasyHandle() {
        if (handle != nullptr) {
            Curl().easy_cleanup(handle);
        }
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    void Append(const std::string& line) {
        // When appending fails, the list keeps its earlier lines instead of losing them.
        if (curl_slist* grown = Curl().slist_append(list, line.c_str())) {
            list = grown;
        }
    }
    // Freed when the pass ends, after the transfer that uses the list.
    ~HeaderList() { Curl().slist_free_all(list); }
};

struct Reception {
    std::string headerBlock;
    std::string body;
    uint64_t maxBodyBytes = 0;
    bool tooLong = false;
};

size_t ReceiveHeader(char* data, size_t size, size_t count, void* context) {
    auto* reception = static_cast<Reception*>(context);
    const std::string_view line(data, size * count);
    // Interim replies (100 Continue, a proxy's CONNECT answer) come before the real one.
    if (line.starts_with("HTTP/")) {
        // Only the last reply's head is kept, so the cookies stored and the block returned belong
        // to the final reply.
        reception->headerBlock.clear();
    }
    reception->headerBlock.append(line);
    return size * count;
}

size_t ReceiveBody(char* data, size_t size, size_t count, void* context) {
    auto* reception = static_cast<Reception*>(context);
    // Returning a count other than the bytes given makes libcurl abort the transfer; tooLong lets
    // the caller report it as a size failure, which catches bodies whose length was not announced.
    if (reception->body.size() + size * count > reception->maxBodyBytes) {
        reception->tooLong = true;
        return 0;  // aborts the transfer
    }
    reception->body.append(data, size * count);
    return size * count;
}

// Whether the header line "Name: value" is one of the given name, in any case.
bool IsHeaderLine(std::string_view line, std::string_view name) {
    // The colon must follow the name directly, so "Cookie2: x" and "Cookies: x" do not match
    // "Cookie".
    return line.size() > name.size() && line[name.size()] == ':' &&
           StartsIgnoringAsciiCase(line, name);
}

bool NamesHeader(const std::vector<std::string>& lines, std::string_view name) {
    for (const std::string& line : lines) {
        if (IsHeaderLine(line, name)) {
            return true;
        }
    }
    return false;
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port of an address, the parts that decide whether a redirect leaves the
// server the caller meant to talk to. Empty fields when the address does not parse.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

Origin OriginOf(const std::string& url) {
    Origin origin;
    CURLU* parsed = Curl().url();
    if (parsed == nullptr) {
        return origin;
    }
    if (Curl().url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        const auto part = [&](CURLUPart which, unsigned flags, std::string& into) {
            char* text = nullptr;
            if (Curl().url_get(parsed, which, &text, flags) == CURLUE_OK && text != nullptr) {
                into = text;
                for (char& c : into) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
            Curl().free(text);
        };
        part(CURLUPART_SCHEME, 0, origin.scheme);
        part(CURLUPART_HOST, 0, origin.host);
        part(CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.port);
    }
    Curl().url_cleanup(parsed);
    return origin;
}

// The caller's own credentials: header lines that name the user to the server.
bool IsCredentialLine(std::string_view line) {
    return IsHeaderLine(line, "Cookie") || IsHeaderLine(line, "Authorization");
}

bool CarriesCredentials(const HttpRequest& request) {
    if (!request.serverUser.empty()) {
        return true;
    }
    return std::any_of(request.headerLines.begin(), request.headerLines.end(),
                       [](const std::string& line) { return IsCredentialLine(line); });
}

// The body length the final reply announced, when it announced one that its body must match.
std::optional<uint64_t> AnnouncedLength(CURL* curl, const std::string& method, long status) {
    // No body to check for a HEAD, a 204, a 304 or an interim status.
    if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200)) {
        return std::nullopt;
    }
    // libcurl reports -1 when the reply gave no length, as for a chunked body, and then nothing is
    // checked.
    curl_off_t length = -1;
    if (Curl().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(length);
}

}  // namespace

HttpResponse SendHttpRequest(const HttpRequest& request) {
    HttpResponse response;
    std::string whyNot;
    // Loading comes first, since EasyHandle and every Curl() call below need the library.
    if (LoadCurl(&whyNot) == nullptr) {
        response.error = "the network library cannot be loaded: " + whyNot;
        return response;
    }
    EasyHandle easy;
    if (easy.handle == nullptr) {
        response.error = "cannot create a request";
        return response;
    }
    std::string method = request.method;
    std::string body = request.body;
    std::string url = request.url;
    const Origin firstOrigin = OriginOf(url);
    // Once a redirect leads to another scheme, host or port, the caller's cookies and
    // credentials stay behind for the rest of the chain; the store still picks its own per hop.
    bool credentialsDropped = false;
    for (int hop = 0;; ++hop) {
        CURL* curl = easy.handle;
        // Reset clears the previous hop's options, so each pass sets all of them again and
        // nothing, such as a custom method or credentials, carries over to the next hop.
        Curl().easy_reset(curl);
        Reception reception;
        reception.maxBodyBytes = request.maxBodyBytes;
        // Filled by libcurl on failure; it lives for this pass only, the same span as the option
        // that points to it.
        char errorText[CURL_ERROR_SIZE] = {};
        Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(curl, CURLOPT_URL, url.c_str());
        Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        // Redirects are followed by this loop, not by libcurl, so that the origin and credential
        // checks below run for every hop.
        Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!request.extraCaFile.empty()) {
            Curl().easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddCaFileToContext);
            Curl().easy_setopt(curl, CURLOPT_SSL_CTX_DATA, request.extraCaFile.c_str());
        }
        Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeouts.connectMs);
        // Stalling means less than one byte a second for the whole idle limit.
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                           std::max(1L, (request.timeouts.idleMs + 999) / 1000));
        if (!request.proxy.empty()) {
            Curl().easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
            if (!request.proxyUser.empty()) {
                Curl().easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
                Curl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
            }
        } else {
            Curl().easy_setopt(curl, CURLOPT_PROXY, "");  // ignore the environment's proxy
        }
        // After an origin change the user name and password are no longer set.
        if (!request.serverUser.empty() && !credentialsDropped) {
            Curl().easy_setopt(curl, CURLOPT_USERNAME, request.serverUser.c_str());
            Curl().easy_setopt(curl, CURLOPT_PASSWORD, request.serverPassword.c_str());
        }
        // An agent holding a line break would smuggle header lines of its own.
        if (!request.userAgent.empty() && !NamesHeader(request.headerLines, "User-Agent") &&
            request.userAgent.find_first_of("\r\n") == std::string::npos) {
            Curl().easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
        }

        HeaderList headers;
        for (const std::string& line : request.headerLines) {
            // Cookie and Authorization lines are left out once credentials have been dropped.
            if (!credentialsDropped || !IsCredentialLine(line)) {
                headers.Append(line);
            }
        }
        if (request.cookieStore != nullptr) {
            // The store is asked with the current hop's address, so each hop gets the cookies that
            // match it.
            const std::string stored = request.cookieStore->CookieTextFor(url, true);
            if (!stored.empty()) {
                headers.Append("Cookie: " + stored);
            }
        }
        headers.Append("Expect:");  // send a body at once instead of waiting for 100 Continue
        if (!NamesHeader(request.headerLines, "Accept")) {
            headers.Append("Accept:");  // the callers' header text decides
        }
        Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

        if (method == "HEAD") {
            Curl().easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else if (method != "GET" || !body.empty()) {
            Curl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        // A POST without a body still sends post fields of size 0.
        if (method != "HEAD" && (!body.empty() || method == "POST")) {
            Curl().easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(body.size()));
        }
        Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReceiveHeader);
        Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &reception);
        Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceiveBody);
        Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &reception);
        // A reply that announces more than the limit is refused before its body arrives.
        Curl().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                           static_cast<curl_off_t>(request.maxBodyBytes));

        const CURLcode result = Curl().easy_perform(curl);
        long status = 0;
        Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Status 0 means no reply head arrived, so there is nothing to store.
        if (request.cookieStore != nullptr && status != 0) {
            request.cookieStore->StoreFromHeaders(url, reception.headerBlock);
        }
        // The response is overwritten on each hop, so it always describes the last one.
        response.status = static_cast<int>(status);
        response.headerBlock = std::move(reception.headerBlock);
        response.body = std::move(reception.body);
        response.finalUrl = url;
        if (result != CURLE_OK) {
            response.completed = false;
            // The announced size over the limit gives CURLE_FILESIZE_EXCEEDED, a streamed body
            // over it sets tooLong; both get the same message.
            if (result == CURLE_FILESIZE_EXCEEDED || reception.tooLong) {
                response.error =
                    "the reply is longer than " + std::to_string(request.maxBodyBytes) + " bytes";
            } else {
                response.error = errorText[0] != '\0' ? errorText : Curl().easy_strerror(result);
            }
            return response;
        }
        if (const std::optional<uint64_t> announced = AnnouncedLength(curl, method, status);
            announced && *announced != response.body.size()) {
            response.completed = false;
            response.error = "the reply announced " + std::to_string(*announced) +
                             " bytes and carried " + std::to_string(response.body.size());
            return response;
        }
        response.completed = true;
        char* next = nullptr;
        Curl().easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
        // A redirect is followed only when the caller asked for it, the status is one of the five
        // and libcurl found a target.
        if (!request.followRedirects || !IsRedirect(status) || next == nullptr) {
            return response;
        }
        // hop 0 is the first request, so up to ten redirects are followed and an eleventh fails.
        if (hop == kMaxRedirects) {
            response.completed = false;
            response.error = "too many redirects";
            return response;
        }
        const Origin nextOrigin = OriginOf(next);
        if (!(nextOrigin == firstOrigin)) {
            // Credentials never travel in clear: a secure request that carries them does not
            // follow a redirect to plain HTTP at all.
            if (firstOrigin.scheme == "https" && nextOrigin.scheme != "https" &&
                CarriesCredentials(request)) {
                response.completed = false;
                response.error = "a redirect from https to http with credentials is not followed";
                return response;
            }
            // Once set it stays for the remaining hops, even if a later redirect returns to the
            // first origin.
            credentialsDropped = true;
        }
        // The target is copied before the handle is reset and used again on the next pass.
        url = next;
        // As browsers do: 303 always, 301 and 302 for a POST, continue as a GET without body.
        if ((status == 303 && method != "HEAD") ||
            ((status == 301 || status == 302) && method == "POST")) {
            method = "GET";
            body.clear();
        }
    }
}

std::optional<std::string> HttpGetBytes(std::string_view url, std::string_view extraCaFile) {
    HttpRequest request;
    request.url = url;
    request.extraCaFile = extraCaFile;
    HttpResponse response = SendHttpRequest(request);
    // Only a completed reply with a 2xx status counts; anything else, including redirects not
    // followed, gives nothing.
    if (!response.completed || response.status < 200 || response.status > 299) {
        return std::nullopt;
    }
    return std::move(response.body);
}

}  // namespace corvane
