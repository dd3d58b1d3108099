#include "platform/http_transport.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <mutex>

#include "platform/cookie_store.h"

namespace corvane {
namespace {

constexpr int kMaxRedirects = 10;

void InitializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() {
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
        }
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    void Append(const std::string& line) {
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) {
            list = grown;
        }
    }
    ~HeaderList() { curl_slist_free_all(list); }
};

struct Reception {
    std::string headerBlock;
    std::string body;
    uint64_t maxBodyBytes = 0;
};

size_t ReceiveHeader(char* data, size_t size, size_t count, void* context) {
    auto* reception = static_cast<Reception*>(context);
    const std::string_view line(data, size * count);
    // Interim replies (100 Continue, a proxy's CONNECT answer) come before the real one.
    if (line.starts_with("HTTP/")) {
        reception->headerBlock.clear();
    }
    reception->headerBlock.append(line);
    return size * count;
}

size_t ReceiveBody(char* data, size_t size, size_t count, void* context) {
    auto* reception = static_cast<Reception*>(context);
    if (reception->body.size() + size * count > reception->maxBodyBytes) {
        return 0;  // aborts the transfer
    }
    reception->body.append(data, size * count);
    return size * count;
}

CURLcode AddExtraCertificates(CURL*, void* sslContext, void* caFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    return X509_STORE_load_file(store, static_cast<const char*>(caFile)) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

bool NamesHeader(const std::vector<std::string>& lines, std::string_view name) {
    for (const std::string& line : lines) {
        if (line.size() > name.size() && line[name.size()] == ':' &&
            curl_strnequal(line.c_str(), name.data(), name.size())) {
            return true;
        }
    }
    return false;
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpResponse SendHttpRequest(const HttpRequest& request) {
    InitializeCurlOnce();
    HttpResponse response;
    EasyHandle easy;
    if (easy.handle == nullptr) {
        response.error = "cannot create a request";
        return response;
    }
    std::string method = request.method;
    std::string body = request.body;
    std::string url = request.url;
    for (int hop = 0;; ++hop) {
        CURL* curl = easy.handle;
        curl_easy_reset(curl);
        Reception reception;
        reception.maxBodyBytes = request.maxBodyBytes;
        char errorText[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!request.extraCaFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddExtraCertificates);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, request.extraCaFile.c_str());
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeouts.connectMs);
        // Stalling means less than one byte a second for the whole idle limit.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, (request.timeouts.idleMs + 999) / 1000));
        if (!request.proxy.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
            if (!request.proxyUser.empty()) {
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
            }
        } else {
            curl_easy_setopt(curl, CURLOPT_PROXY, "");  // ignore the environment's proxy
        }
        if (!request.serverUser.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, request.serverUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, request.serverPassword.c_str());
        }
        // An agent holding a line break would smuggle header lines of its own.
        if (!request.userAgent.empty() && !NamesHeader(request.headerLines, "User-Agent") &&
            request.userAgent.find_first_of("\r\n") == std::string::npos) {
            curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
        }

        HeaderList headers;
        for (const std::string& line : request.headerLines) {
            headers.Append(line);
        }
        if (request.cookieStore != nullptr) {
            const std::string stored = request.cookieStore->CookieTextFor(url, true);
            if (!stored.empty()) {
                headers.Append("Cookie: " + stored);
            }
        }
        headers.Append("Expect:");  // send a body at once instead of waiting for 100 Continue
        if (!NamesHeader(request.headerLines, "Accept")) {
            headers.Append("Accept:");  // the callers' header text decides
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

        if (method == "HEAD") {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        } else if (method != "GET" || !body.empty()) {
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (method != "HEAD" && (!body.empty() || method == "POST")) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReceiveHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reception);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReceiveBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reception);

        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (request.cookieStore != nullptr && status != 0) {
            request.cookieStore->StoreFromHeaders(url, reception.headerBlock);
        }
        response.status = static_cast<int>(status);
        response.headerBlock = std::move(reception.headerBlock);
        response.body = std::move(reception.body);
        response.finalUrl = url;
        if (result != CURLE_OK) {
            response.completed = false;
            response.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
            return response;
        }
        response.completed = true;
        char* next = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next);
        if (!request.followRedirects || !IsRedirect(status) || next == nullptr) {
            return response;
        }
        if (hop == kMaxRedirects) {
            response.completed = false;
            response.error = "too many redirects";
            return response;
        }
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
    if (!response.completed || response.status < 200 || response.status > 299) {
        return std::nullopt;
    }
    return std::move(response.body);
}

}  // namespace corvane
