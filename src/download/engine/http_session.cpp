#include "download/engine/http_session.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/paths.h"

namespace corvane {
namespace {

CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

// Adds the extra CA file to the certificates libcurl already trusts.
CURLcode AddExtraCa(CURL*, void* sslContext, void* caFile) {
    const auto* file = static_cast<const std::string*>(caFile);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (X509_STORE_load_locations(store, file->c_str(), nullptr) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

bool IsHttpAddress(std::string_view address) {
    const auto startsWith = [address](std::string_view scheme) {
        if (address.size() < scheme.size()) {
            return false;
        }
        for (size_t i = 0; i < scheme.size(); ++i) {
            const char c = address[i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

class HeaderList {
public:
    explicit HeaderList(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            list_ = curl_slist_append(list_, line.c_str());
        }
    }
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    curl_slist* Get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

}  // namespace

struct HttpSession::Callbacks {
    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self) {
        static_cast<HttpSession*>(self)->parser_.AddLine(std::string_view(data, size * count));
        return size * count;
    }

    static size_t OnBodyData(char* data, size_t size, size_t count, void* self) {
        auto* session = static_cast<HttpSession*>(self);
        const size_t length = size * count;
        if (!session->DeliverHead() || !session->sink_->OnBody(data, length)) {
            session->cancelled_ = true;
            return 0;  // makes libcurl end the transfer
        }
        return length;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* session = static_cast<HttpSession*>(self);
        if (!session->sink_->KeepGoing()) {
            session->cancelled_ = true;
            return 1;
        }
        return 0;
    }
};

HttpSession::HttpSession(const EngineOptions& options) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return;
    }
    curl_ = curl;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // The bytes are written as they arrive; a compressed reply is never decoded here.
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, READ_CHUNK);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Callbacks::OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::OnBodyData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (!options.extraCaFile.empty()) {
        extraCaFile_ = options.extraCaFile;  // already a native path, as the transport takes it
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &extraCaFile_);
    }
}

HttpSession::~HttpSession() {
    if (curl_ != nullptr) {
        curl_easy_cleanup(Handle(curl_));
    }
}

TransferEnd HttpSession::Get(const std::string& address,
                             const std::vector<std::string>& headerLines, bool followRedirects,
                             ReplySink& sink) {
    if (curl_ == nullptr) {
        return TransferEnd::Refused;
    }
    HeaderList headers(headerLines);
    CURL* curl = Handle(curl_);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    parser_ = ReplyHeadParser{};
    sink_ = &sink;
    headDelivered_ = false;
    cancelled_ = false;

    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, freshConnection_ ? 1L : 0L);
    freshConnection_ = false;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (cancelled_) {
        return TransferEnd::Cancelled;
    }
    switch (code) {
        case CURLE_OK:
            return DeliverHead() ? TransferEnd::Complete : TransferEnd::Cancelled;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // For an http(s) address this is a reply that is not HTTP at all: stray bytes that
            // a server sent past the end of its last reply on a kept-alive connection. A fresh
            // connection answers properly.
            if (IsHttpAddress(address)) {
                freshConnection_ = true;
                return TransferEnd::Broken;
            }
            return TransferEnd::Refused;
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_OUT_OF_MEMORY:
            return TransferEnd::Refused;
        default:
            return TransferEnd::Broken;
    }
}

bool HttpSession::DeliverHead() {
    if (headDelivered_) {
        return true;
    }
    headDelivered_ = true;
    if (!sink_->OnHead(parser_.Head())) {
        cancelled_ = true;
        return false;
    }
    return true;
}

}  // namespace corvane
