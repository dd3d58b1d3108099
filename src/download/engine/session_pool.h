#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "download/engine/engine_options.h"
#include "download/engine/http_session.h"

namespace corvane {

// Sessions whose last transfers ended cleanly, kept open for a while so that the next song from
// the same host reuses their connections instead of opening new ones. One engine owns one pool;
// a session in it is used by no thread, a session taken from it by one thread only.
// Sessions are kept only while a task that may still use them lives: when the last one ends,
// the pool is emptied, so no connection outlives the downloads that could want it.
class SessionPool {
public:
    static constexpr size_t DEFAULT_CAPACITY = 8;
    static constexpr std::chrono::milliseconds DEFAULT_MAX_IDLE{4000};

    explicit SessionPool(size_t capacity = DEFAULT_CAPACITY,
                         std::chrono::milliseconds maxIdle = DEFAULT_MAX_IDLE);
    SessionPool(const SessionPool&) = delete;
    SessionPool& operator=(const SessionPool&) = delete;

    struct Taken {
        std::unique_ptr<HttpSession> session;  // null when none fits
        uint64_t generation = 0;               // hand it back with the session
    };
    // An idle session made with the same options whose last address had the same scheme, host
    // and port as address; sessions idle for too long are closed on the way.
    [[nodiscard]] Taken Take(const EngineOptions& options, std::string_view address);
    // Keeps a session that can be reused; closes it when it cannot, when the pool was emptied
    // since it was taken (generation), or when it is the oldest of too many.
    void Give(std::unique_ptr<HttpSession> session, uint64_t generation);
    // Closes every idle session; sessions in use when this is called are closed when given back.
    void Clear();

    // A task starts, running or waiting to run; and one ends, after its workers. When no task
    // is left, the pool is emptied.
    void TaskBegins();
    void TaskEnds();

    [[nodiscard]] size_t IdleCount() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Idle {
        std::unique_ptr<HttpSession> session;
        Clock::time_point since;
    };
    // Moves the sessions idle for too long into closing; under the mutex.
    void TakeOutExpired(Clock::time_point now, std::vector<std::unique_ptr<HttpSession>>& closing);

    const size_t capacity_;
    const std::chrono::milliseconds maxIdle_;
    mutable std::mutex mutex_;
    std::vector<Idle> idle_;  // oldest first
    uint64_t generation_ = 0;
    int liveTasks_ = 0;
};

// A session for one worker: taken from the pool when one fits, otherwise new, and given back
// to the pool when the lease ends. Without a pool it is simply a new session.
class SessionLease {
public:
    SessionLease(const std::shared_ptr<SessionPool>& pool, const EngineOptions& options,
                 std::string_view address);
    ~SessionLease();
    SessionLease(const SessionLease&) = delete;
    SessionLease& operator=(const SessionLease&) = delete;

    [[nodiscard]] HttpSession& Session() { return *session_; }

private:
    std::shared_ptr<SessionPool> pool_;
    std::unique_ptr<HttpSession> session_;  // never moves while it is in use
    uint64_t generation_ = 0;
};

}  // namespace corvane
