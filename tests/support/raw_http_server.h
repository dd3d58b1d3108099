#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

// A listening socket on a free loopback port; the port is written to port.
inline int ListenOnLoopback(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// A loopback HTTP server that keeps every request exactly as its bytes arrived and answers with
// whatever raw reply the test gives, one connection at a time. It shows what a client puts on
// the wire, header order and spelling included, which a parsing server would hide.
class RawHttpServer {
public:
    // The raw reply to a raw request (head and body).
    using Responder = std::function<std::string(const std::string& request)>;

    explicit RawHttpServer(Responder responder, int replyDelayMs = 0)
        : responder_(std::move(responder)), replyDelayMs_(replyDelayMs) {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { Serve(); });
    }

    ~RawHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        ::close(listener_);
    }

    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    [[nodiscard]] int Port() const { return port_; }
    [[nodiscard]] std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    [[nodiscard]] std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!Stopping()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            std::string request;
            if (ReadRequest(connection, request)) {
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                const std::string reply = responder_(request);
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::milliseconds(replyDelayMs_),
                               [this] { return stopping_; });
                lock.unlock();
                ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    bool Stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Reads the head and a Content-Length body; false when the client gave up first.
    bool ReadRequest(int connection, std::string& request) {
        size_t wanted = std::string::npos;
        char buffer[4096];
        while (request.size() < wanted) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 5000) <= 0) {
                return false;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            request.append(buffer, static_cast<size_t>(got));
            const size_t headEnd = request.find("\r\n\r\n");
            if (wanted == std::string::npos && headEnd != std::string::npos) {
                size_t bodyLength = 0;
                const size_t field = request.find("\r\nContent-Length: ");
                if (field != std::string::npos && field < headEnd) {
                    bodyLength = std::stoul(request.substr(field + 18));
                }
                wanted = headEnd + 4 + bodyLength;
            }
        }
        return true;
    }

    Responder responder_;
    int replyDelayMs_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
};

// The header lines of a raw request, in order, without the request line and without the
// transport's own Host and Content-Length lines.
inline std::vector<std::string> SentHeaderLines(const std::string& request) {
    std::vector<std::string> lines;
    const size_t headEnd = request.find("\r\n\r\n");
    size_t start = request.find("\r\n") + 2;
    while (start < headEnd) {
        const size_t end = request.find("\r\n", start);
        std::string line = request.substr(start, end - start);
        if (!line.starts_with("Host:") && !line.starts_with("Content-Length:")) {
            lines.push_back(std::move(line));
        }
        start = end + 2;
    }
    return lines;
}

inline std::string RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

inline std::string RequestBody(const std::string& request) {
    const size_t headEnd = request.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : request.substr(headEnd + 4);
}

}  // namespace corvane::testing
