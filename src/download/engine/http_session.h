#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "download/engine/engine_options.h"
#include "download/engine/reply_head.h"

namespace corvane {

// Bytes asked of the network per read; one write to the file each.
inline constexpr long READ_CHUNK = 256 * 1024;

// Receives one reply. OnHead comes once, before the first body byte (or at the end of a reply
// without a body); returning false from any of the three ends the transfer.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual bool OnHead(const ReplyHead& head) = 0;
    virtual bool OnBody(const char* data, size_t length) = 0;
    // Asked now and then while the transfer waits on the network.
    virtual bool KeepGoing() = 0;
};

enum class TransferEnd {
    Complete,   // the reply ended as its framing says
    Cancelled,  // a sink call returned false
    Broken,     // the connection failed, timed out, ended early or carried no HTTP reply; worth
                // another try, which a break of the last kind makes on a fresh connection
    Refused,    // the request cannot work: a bad address, TLS verification, protocol
};

// Keeps the head of a reply and ends the transfer before its body.
class HeadProbe : public ReplySink {
public:
    bool OnHead(const ReplyHead& head) override {
        head_ = head;
        received_ = true;
        return false;
    }
    bool OnBody(const char*, size_t) override { return false; }
    bool KeepGoing() override { return true; }

    [[nodiscard]] const ReplyHead* Head() const { return received_ ? &head_ : nullptr; }

private:
    ReplyHead head_;
    bool received_ = false;
};

// The scheme, host and port of an address, in lower case ("http://host:port"): addresses with the
// same origin can share a connection.
[[nodiscard]] std::string OriginOf(std::string_view address);

// One libcurl easy handle: a worker keeps it for all its blocks, so its connection is reused.
// A session whose transfers all ended cleanly can also serve the next song (SessionPool).
class HttpSession {
public:
    explicit HttpSession(const EngineOptions& options);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // A GET of address with exactly the given header lines.
    [[nodiscard]] TransferEnd Get(const std::string& address,
                                  const std::vector<std::string>& headerLines, bool followRedirects,
                                  ReplySink& sink);

    [[nodiscard]] bool Ready() const { return curl_ != nullptr; }

    // Whether the session was made with these options, so that it can serve a task that uses
    // them.
    [[nodiscard]] bool MadeWith(const EngineOptions& options) const;
    // Whether the connection can serve another song: transfers were made, and every one ended
    // as its framing said (no break, no cancel, no stray bytes, no TLS trouble).
    [[nodiscard]] bool Reusable() const { return curl_ != nullptr && transfers_ > 0 && !troubled_; }
    // OriginOf the last address asked for.
    [[nodiscard]] const std::string& LastOrigin() const { return lastOrigin_; }

private:
    struct Callbacks;  // libcurl's callbacks, in the source file
    friend struct Callbacks;
    bool DeliverHead();
    [[nodiscard]] TransferEnd Perform(const std::string& address);

    void* curl_ = nullptr;
    std::string extraCaFile_;
    long connectTimeoutMs_ = 0;
    long stallTimeoutSeconds_ = 0;
    std::string lastOrigin_;
    int64_t transfers_ = 0;
    bool troubled_ = false;  // a transfer ended other than Complete
    ReplyHeadParser parser_;
    ReplySink* sink_ = nullptr;
    bool headDelivered_ = false;
    bool cancelled_ = false;
    bool freshConnection_ = false;  // the next request opens a new connection
};

}  // namespace corvane
