/*
 * Wraps one reusable libcurl easy handle for HTTP GETs whose replies stream into a ReplySink. The
 * constructor fixes the handle's options once; each Get sets the address, headers and redirect
 * choice, and Perform resets the per-transfer state and runs the transfer. libcurl's header, body
 * and progress callbacks feed the parser, hand the parsed head to the sink once before any body
 * bytes, and turn a sink's refusal into a cancellation. Each transfer's CURLcode is mapped to a
 * TransferEnd, and any end other than Complete marks the session troubled.
 */
#include "download/engine/http_session.h"

#include "platform/ascii_text.h"
#include "platform/curl_library.h"
#include "platform/paths.h"

namespace corvane {
namespace {

CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

bool IsHttpAddress(std::string_view address) {
    return StartsIgnoringAsciiCase(address, "http://") ||
           StartsIgnoringAsciiCase(address, "https://");
}

// Owns a curl_slist built from the given lines and frees it on destruction; it can't be copied, so
// the list is freed only once.
class HeaderList {
public:
    explicit HeaderList(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            list_ = Curl().slist_append(list_, line.c_str());
        }
    }
    ~HeaderList() { Curl().slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    curl_slist* Get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

}  // namespace

std::string OriginOf(std::string_view address) {
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos) {
        return {};
    }
    const size_t authorityEnd = address.find_first_of("/?#", schemeEnd + 3);
    std::string origin(address.substr(0, authorityEnd));
    for (char& c : origin) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return origin;
}

struct HttpSession::Callbacks {
    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self) {
        // Every header line goes to the parser, and returning the full length tells libcurl the
        // line was consumed.
        static_cast<HttpSession*>(self)->parser_.AddLine(std::string_view(data, size * count));
        return size * count;
    }

    static size_t OnBodyData(char* data, size_t size, size_t count, void* self) {
        auto* session = static_cast<HttpSession*>(self);
        const size_t length = size * count;
        // The head goes to the sink before the first body bytes, and a refusal of either one ends
        // the transfer.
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
            // A nonzero return makes libcurl abort; cancelled_ lets Perform report Cancelled
            // instead of the error that follows.
            return 1;
        }
        return 0;
    }
};

HttpSession::HttpSession(const EngineOptions& options)
    : connectTimeoutMs_(options.connectTimeoutMs),
      stallTimeoutSeconds_(options.stallTimeoutSeconds) {
    // On any setup failure curl_ stays null, and Get refuses every request.
    if (LoadCurl() == nullptr) {
        return;  // every request of this session is refused
    }
    CURL* curl = Curl().easy_init();
    if (curl == nullptr) {
        return;
    }
    curl_ = curl;
    // Signals are turned off because transfers run on worker threads; both the first request and
    // redirects are limited to http and https.
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    Curl().easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // The bytes are written as they arrive; a compressed reply is never decoded here.
    Curl().easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    Curl().easy_setopt(curl, CURLOPT_BUFFERSIZE, READ_CHUNK);
    Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    // Fewer than 1 byte a second for stallTimeoutSeconds ends the transfer as a stall.
    Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Callbacks::OnHeaderLine);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, this);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::OnBodyData);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::OnProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    extraCaFile_ = options.extraCaFile;  // already a native path, as the transport takes it
    if (!extraCaFile_.empty()) {
        Curl().easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddCaFileToContext);
        // The context callback gets a pointer into extraCaFile_, so that member must stay
        // unchanged for the handle's whole life.
        Curl().easy_setopt(curl, CURLOPT_SSL_CTX_DATA, extraCaFile_.c_str());
    }
}

HttpSession::~HttpSession() {
    if (curl_ != nullptr) {
        Curl().easy_cleanup(Handle(curl_));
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
    Curl().easy_setopt(curl, CURLOPT_URL, address.c_str());
    Curl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // The list belongs to headers, which is destroyed when Get returns, so the option is cleared
    // after the transfer and the handle keeps no pointer to it.
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    sink_ = &sink;
    lastOrigin_ = OriginOf(address);
    ++transfers_;
    const TransferEnd end = Perform(address);
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (end != TransferEnd::Complete) {
        troubled_ = true;
    }
    return end;
}

bool HttpSession::MadeWith(const EngineOptions& options) const {
    // Only these three options shape the handle, so a session matches any options that agree on
    // them.
    return options.extraCaFile == extraCaFile_ && options.connectTimeoutMs == connectTimeoutMs_ &&
           options.stallTimeoutSeconds == stallTimeoutSeconds_;
}

TransferEnd HttpSession::Perform(const std::string& address) {
    CURL* curl = Handle(curl_);
    // The handle is reused, so the parser and flags left by the last transfer are reset first.
    parser_ = ReplyHeadParser{};
    headDelivered_ = false;
    cancelled_ = false;

    // A fresh connection is asked for only once, after stray bytes were seen, and then the flag is
    // cleared.
    Curl().easy_setopt(curl, CURLOPT_FRESH_CONNECT, freshConnection_ ? 1L : 0L);
    freshConnection_ = false;
    const CURLcode code = Curl().easy_perform(curl);
    // A cancel by the sink or the progress check takes precedence over whatever error code libcurl
    // reports for it.
    if (cancelled_) {
        return TransferEnd::Cancelled;
    }
    switch (code) {
        case CURLE_OK:
            // A reply with no body never reached OnBodyData, so its head is delivered here, and
            // the sink can still refuse it.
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
            // Errors from the address, redirects, certificates or memory end as Refused; all other
            // errors end as Broken.
            return TransferEnd::Refused;
        default:
            return TransferEnd::Broken;
    }
}

bool HttpSession::DeliverHead() {
    // The head is delivered at most once per transfer; Perform resets headDelivered_.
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
