/*
 * Fetches a plain http address over a non-blocking socket of its own, following redirects.
 * PlainHttpGet loops once per hop: it parses the address, Connect opens a socket within the
 * connect limit, SendAll writes the request and Receive feeds the reply to an HttpReplyReader.
 * Each hop then ends with a complete 2xx body, a redirect to follow, or an empty result. Every hop
 * opens a new connection with a fresh connect deadline. Each send or receive stall waits at most
 * the idle limit, measured afresh on every wait.
 */
#include "platform/plain_http_get.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/http_reply_reader.h"
#include "platform/plain_http_url.h"

namespace corvane {
namespace {

// The check against the counter lets redirects 0 through 4 be followed, so at most six requests go
// out and a sixth redirect reply ends the loop.
constexpr int kMostRedirects = 5;

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when destroyed; a move leaves -1 behind, so each descriptor is
// closed once.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    [[nodiscard]] int Fd() const { return fd_; }
    [[nodiscard]] bool Open() const { return fd_ >= 0; }

private:
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

// Frees the getaddrinfo list on every return path of Connect.
struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) {
            ::freeaddrinfo(first);
        }
    }
};

// Waits until fd is ready for events or the deadline passes; false on timeout or error.
bool WaitUntil(int fd, short events, Clock::time_point deadline) {
    // The time left is recomputed on every pass, so retries after EINTR never extend the deadline.
    // The cap of 1 << 30 ms keeps the value within poll's int. A return of true can also mean an
    // error or hang-up condition, which the caller learns from getsockopt or recv.
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

Clock::time_point After(long milliseconds) {
    // A negative limit counts as zero, so the wait fails at once.
    return Clock::now() + std::chrono::milliseconds(std::max(0L, milliseconds));
}

// A connected socket to one of the host's addresses, tried in the resolver's order, all within
// the connect limit; not open when none answered in time.
Socket Connect(const PlainHttpUrl& url, long connectMs) {
    // The deadline starts before the lookup, so the time spent resolving is taken from what the
    // connects may use.
    const Clock::time_point deadline = After(connectMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is always decimal; a bracketed literal is passed as numeric so that no name lookup
    // is tried for it.
    hints.ai_flags = AI_NUMERICSERV | (url.ipv6Literal ? AI_NUMERICHOST : 0);
    AddressList addresses;
    if (::getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints,
                      &addresses.first) != 0) {
        return {};
    }
    for (const addrinfo* address = addresses.first; address != nullptr;
         address = address->ai_next) {
        // Non-blocking, so that connect returns at once and its wait can be bounded by poll.
        Socket socket(::socket(address->ai_family,
                               address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                               address->ai_protocol));
        if (!socket.Open()) {
            continue;
        }
        if (::connect(socket.Fd(), address->ai_addr, address->ai_addrlen) == 0) {
            return socket;
        }
        // A non-blocking connect interrupted by a signal goes on in the background.
        if (errno != EINPROGRESS && errno != EINTR) {
            continue;
        }
        // A timeout ends all attempts, since no time is left for later addresses; a poll error
        // moves on to the next address.
        if (!WaitUntil(socket.Fd(), POLLOUT, deadline)) {
            if (Clock::now() >= deadline) {
                return {};
            }
            continue;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the outcome of the background connect; a refused address gives a nonzero
        // value, and the next address is tried.
        if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            return socket;
        }
    }
    return {};
}

// MSG_NOSIGNAL turns a peer that has closed into an EPIPE error rather than a SIGPIPE signal. A
// send returning 0 counts as failure.
bool SendAll(int fd, std::string_view bytes, long idleMs) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitUntil(fd, POLLOUT, After(idleMs))) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Reads the reply until it is complete, failed, or far enough: a redirect or an error status
// is decided by its head alone.
void Receive(int fd, HttpReplyReader& reader, long idleMs) {
    // Once the head shows a non-2xx status, reading stops, so no redirect or error body is
    // downloaded. A timeout or a read error just returns; the caller judges the reader's state.
    char buffer[16384];
    while (reader.State() == HttpReplyReader::Progress::kMore) {
        if (reader.HeadRead() && (reader.Status() < 200 || reader.Status() > 299)) {
            return;
        }
        if (!WaitUntil(fd, POLLIN, After(idleMs))) {
            return;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            reader.Feed(std::string_view(buffer, static_cast<size_t>(got)));
        } else if (got == 0) {
            reader.End();
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return;
        }
    }
}

}  // namespace

// The result stays empty on every failure; body is set only for a 2xx reply that arrived whole.
PlainGetResult PlainHttpGet(std::string_view url, const PlainGetOptions& options) {
    PlainGetResult result;
    std::optional<PlainHttpUrl> current = ParsePlainHttpUrl(url);
    for (int redirects = 0; current; ++redirects) {
        Socket socket = Connect(*current, options.timeouts.connectMs);
        if (!socket.Open()) {
            return result;
        }
        // "Connection: close" makes the server end the reply by closing the socket. The identity
        // line asks for the body without content coding.
        const std::string request = "GET " + current->target +
                                    " HTTP/1.1\r\nHost: " + current->HostHeader() +
                                    "\r\nConnection: close\r\nAccept-Encoding: identity\r\n\r\n";
        if (!SendAll(socket.Fd(), request, options.timeouts.idleMs)) {
            return result;
        }
        HttpReplyReader reader(options.maxHeadBytes, options.maxBodyBytes);
        Receive(socket.Fd(), reader, options.timeouts.idleMs);
        if (!reader.HeadRead() || reader.State() == HttpReplyReader::Progress::kFailed) {
            return result;
        }
        const int status = reader.Status();
        if (status >= 200 && status <= 299) {
            // A 2xx reply cut short by a timeout or a close leaves body empty.
            if (reader.State() == HttpReplyReader::Progress::kComplete) {
                result.body = reader.TakeBody();
            }
            return result;
        }
        const std::optional<std::string_view> location = reader.Header("location");
        if (!IsRedirect(status) || !location || redirects == kMostRedirects) {
            return result;
        }
        std::string next = ResolveLocation(*current, *location);
        current = ParsePlainHttpUrl(next);
        if (!current && !HasScheme(next, "http")) {
            result.otherSchemeUrl = std::move(next);
        }
    }
    return result;
}

}  // namespace corvane
