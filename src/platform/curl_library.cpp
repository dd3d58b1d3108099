/*
 * Resolves libcurl's calls and two OpenSSL calls from shared libraries at run time and hands out
 * the resulting table of function pointers. The first LoadCurl call runs Load once and keeps its
 * outcome, error text included, so every later caller gets the same table or the same reason.
 * AddCaFileToContext has the shape of a libcurl SSL context callback. It loads a CA file into the
 * context's certificate store through the resolved OpenSSL calls.
 */
#include "platform/curl_library.h"

#include "platform/shared_library.h"

namespace corvane {
namespace {

struct Loaded {
    CurlLibrary calls;
    std::string error;
    bool ok = false;
};

// The curl lookups are chained with &&, so the first missing symbol stops the chain and its error
// is kept. The OpenSSL lookups come next, and curl_global_init runs only when every symbol was
// found.
Loaded Load() {
    Loaded result;
    // The libraries stay loaded after these go: handles, callbacks and OpenSSL's own state
    // live as long as the process.
    SharedLibrary curlLibrary(CORVANE_CURL_LIBRARY);
    // libcurl has already brought these in; opening them by the same names gives the very
    // copies it uses, whose contexts its callbacks receive.
    SharedLibrary ssl(CORVANE_SSL_LIBRARY);
    SharedLibrary crypto(CORVANE_CRYPTO_LIBRARY);
    SharedLibrary* curl = &curlLibrary;
    CurlLibrary& c = result.calls;
    const bool found =
        curl->Find("curl_global_init", c.global_init) &&
        curl->Find("curl_easy_init", c.easy_init) &&
        curl->Find("curl_easy_setopt", c.easy_setopt) &&
        curl->Find("curl_easy_perform", c.easy_perform) &&
        curl->Find("curl_easy_getinfo", c.easy_getinfo) &&
        curl->Find("curl_easy_reset", c.easy_reset) &&
        curl->Find("curl_easy_cleanup", c.easy_cleanup) &&
        curl->Find("curl_easy_strerror", c.easy_strerror) &&
        curl->Find("curl_slist_append", c.slist_append) &&
        curl->Find("curl_slist_free_all", c.slist_free_all) && curl->Find("curl_url", c.url) &&
        curl->Find("curl_url_set", c.url_set) && curl->Find("curl_url_get", c.url_get) &&
        curl->Find("curl_url_cleanup", c.url_cleanup) && curl->Find("curl_free", c.free);
    if (!found) {
        result.error = curl->Error();
        return result;
    }
    if (!ssl.Find("SSL_CTX_get_cert_store", c.SSL_CTX_get_cert_store) ||
        !crypto.Find("X509_STORE_load_locations", c.X509_STORE_load_locations)) {
        result.error = c.SSL_CTX_get_cert_store == nullptr ? ssl.Error() : crypto.Error();
        return result;
    }
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        result.error = "libcurl could not be initialised";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace

// whyNot may be null. A failed load is permanent for the process, because the outcome is static.
const CurlLibrary* LoadCurl(std::string* whyNot) {
    static const Loaded loaded = Load();  // thread-safe, once
    if (!loaded.ok) {
        if (whyNot != nullptr) {
            *whyNot = loaded.error;
        }
        return nullptr;
    }
    return &loaded.calls;
}

// Also answers CURLE_SSL_CACERT_BADFILE when the libraries could not be loaded. caFile is the
// callback's user data, and it is passed as a file with no directory. X509_STORE_load_locations
// returns 1 on success.
CURLcode AddCaFileToContext(CURL*, void* sslContext, void* caFile) {
    const CurlLibrary* curl = LoadCurl();
    if (curl == nullptr) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    x509_store_st* store = curl->SSL_CTX_get_cert_store(static_cast<const ssl_ctx_st*>(sslContext));
    return curl->X509_STORE_load_locations(store, static_cast<const char*>(caFile), nullptr) == 1
               ? CURLE_OK
               : CURLE_SSL_CACERT_BADFILE;
}

}  // namespace corvane
