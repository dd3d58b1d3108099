#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_http_server.h"

namespace corvane::testing {

// A loopback HTTP server that keeps its connections open, one thread each, and answers every
// request head with the raw reply the test makes of it. It counts the connections it accepted,
// those the client closed and the requests it answered: what a test of connection reuse needs.
class KeepAliveServer {
public:
    // The raw reply to a request head (without its empty line); reply counts the replies sent
    // on the same connection before this one.
    using Responder = std::function<std::string(const std::string& head, int reply)>;

    explicit KeepAliveServer(Responder responder) : responder_(std::move(responder)) {
        listener_ = ListenOnLoopback(port_);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~KeepAliveServer() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
        ::close(listener_);
    }
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    [[nodiscard]] std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] int Accepted() const { return accepted_; }
    [[nodiscard]] int Open() const { return accepted_ - closed_; }
    [[nodiscard]] int Requests() const { return requests_; }
    // Waits up to two seconds for the count of open connections to reach open.
    [[nodiscard]] bool WaitForOpen(int open) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Open() != open && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Open() == open;
    }

private:
    void Accept() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                ++accepted_;
                connections_.emplace_back([this, connection] { Serve(connection); });
            }
        }
    }

    void Serve(int connection) {
        std::string pending;
        char buffer[4096];
        int replies = 0;
        while (!stopping_) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) {
                continue;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ++closed_;
                break;
            }
            pending.append(buffer, static_cast<size_t>(got));
            size_t headEnd;
            while ((headEnd = pending.find("\r\n\r\n")) != std::string::npos) {
                const std::string head = pending.substr(0, headEnd);
                pending.erase(0, headEnd + 4);
                ++requests_;
                const std::string reply = responder_(head, replies++);
                (void)::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(connection);
    }

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor only, until it is joined
};

}  // namespace corvane::testing
