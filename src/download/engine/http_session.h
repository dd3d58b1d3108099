#pragma once

#include <cstddef>
#include <string>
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

// One libcurl easy handle: a worker keeps it for all its blocks, so its connection is reused.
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

private:
    struct Callbacks;  // libcurl's callbacks, in the source file
    friend struct Callbacks;
    bool DeliverHead();

    void* curl_ = nullptr;
    std::string extraCaFile_;
    ReplyHeadParser parser_;
    ReplySink* sink_ = nullptr;
    bool headDelivered_ = false;
    bool cancelled_ = false;
    bool freshConnection_ = false;  // the next request opens a new connection
};

}  // namespace corvane
