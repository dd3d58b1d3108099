#pragma once

#include <curl/curl.h>

#include <string>

struct ssl_ctx_st;
struct x509_store_st;

namespace corvane {

// libcurl's entry points that the program uses, with the two OpenSSL calls that add an extra CA
// file to what a connection trusts.
//
// The program opens libcurl when it first makes a request instead of linking it: the system's
// libcurl brings some 26 libraries along (two TLS stacks, Kerberos, LDAP, SSH), which would
// otherwise be mapped and initialised at every start, about 8 MB of memory and several
// milliseconds, for a user who may only look at the songs already downloaded.
struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    // Variadic: each option's value must be passed as the type libcurl reads for it (long,
    // curl_off_t, a pointer), exactly as with the library's own declaration.
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    x509_store_st* (*SSL_CTX_get_cert_store)(const ssl_ctx_st*) = nullptr;
    int (*X509_STORE_load_locations)(x509_store_st*, const char*, const char*) = nullptr;
};

// The library, loaded and globally initialised on the first call from any thread; nullptr when
// it cannot be loaded, with the reason in *whyNot when given.
[[nodiscard]] const CurlLibrary* LoadCurl(std::string* whyNot = nullptr);

// The library for code that runs only after a LoadCurl call has succeeded: the transport once
// it has checked, an engine session that has a handle.
[[nodiscard]] inline const CurlLibrary& Curl() {
    return *LoadCurl();
}

// Adds the PEM file named by caFile (a const char*) to the certificates a connection trusts:
// libcurl's CURLOPT_SSL_CTX_FUNCTION with the file as CURLOPT_SSL_CTX_DATA.
CURLcode AddCaFileToContext(CURL* handle, void* sslContext, void* caFile);

}  // namespace corvane
