/*
 * Keeps idle HTTP sessions in a vector, oldest first, under one mutex. SessionLease takes one in
 * its constructor and gives it back in its destructor. Each Take and Give first moves out sessions
 * idle longer than maxIdle_. Clear and the last TaskEnds bump generation_, so a session taken
 * before that is closed when given back. Sessions to close are collected in a local declared
 * before the lock guard, so they are destroyed after the mutex is released.
 */
#include "download/engine/session_pool.h"

#include <algorithm>
#include <utility>

namespace corvane {

SessionPool::SessionPool(size_t capacity, std::chrono::milliseconds maxIdle)
    : capacity_(capacity), maxIdle_(maxIdle) {}

void SessionPool::TakeOutExpired(Clock::time_point now,
                                 std::vector<std::unique_ptr<HttpSession>>& closing) {
    // Strictly longer than maxIdle_: with the default 4000 ms, a session idle for exactly 4 s is
    // kept.
    const auto expired = [&](const Idle& idle) { return now - idle.since > maxIdle_; };
    for (Idle& idle : idle_) {
        if (expired(idle)) {
            closing.push_back(std::move(idle.session));
        }
    }
    // The moved-from pointers are null, so exactly the sessions taken out are dropped.
    std::erase_if(idle_, [](const Idle& idle) { return idle.session == nullptr; });
}

SessionPool::Taken SessionPool::Take(const EngineOptions& options, std::string_view address) {
    // Closing a connection can take a moment (a TLS goodbye): done after the mutex is let go.
    std::vector<std::unique_ptr<HttpSession>> closing;
    Taken taken;
    {
        std::lock_guard guard(mutex_);
        TakeOutExpired(Clock::now(), closing);
        taken.generation = generation_;
        const std::string origin = OriginOf(address);
        // The most recently used first: its connection is the likeliest to be still open.
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (it->session->MadeWith(options) && it->session->LastOrigin() == origin) {
                taken.session = std::move(it->session);
                // std::next(it).base() turns the reverse iterator into the forward iterator at the
                // same element.
                idle_.erase(std::next(it).base());
                break;
            }
        }
    }
    return taken;
}

void SessionPool::Give(std::unique_ptr<HttpSession> session, uint64_t generation) {
    std::vector<std::unique_ptr<HttpSession>> closing;
    if (session == nullptr || !session->Reusable()) {
        return;  // closed here, on the caller's thread
    }
    std::lock_guard guard(mutex_);
    const Clock::time_point now = Clock::now();
    TakeOutExpired(now, closing);
    // A capacity of 0 keeps nothing; a stale generation means the pool was emptied while the
    // session was out.
    if (generation != generation_ || capacity_ == 0) {
        closing.push_back(std::move(session));
        return;
    }
    // When full, the oldest session is closed to make room for the newest.
    if (idle_.size() >= capacity_) {
        closing.push_back(std::move(idle_.front().session));
        idle_.erase(idle_.begin());
    }
    idle_.push_back({std::move(session), now});
}

void SessionPool::Clear() {
    std::vector<Idle> closing;
    std::lock_guard guard(mutex_);
    ++generation_;
    closing.swap(idle_);
}

void SessionPool::TaskBegins() {
    std::lock_guard guard(mutex_);
    ++liveTasks_;
}

void SessionPool::TaskEnds() {
    std::vector<Idle> closing;
    std::lock_guard guard(mutex_);
    // Clamped at 0, so an extra TaskEnds cannot leave the count negative and delay the next
    // emptying.
    if (--liveTasks_ <= 0) {
        liveTasks_ = 0;
        ++generation_;
        closing.swap(idle_);
    }
}

size_t SessionPool::IdleCount() const {
    std::lock_guard guard(mutex_);
    return idle_.size();
}

SessionLease::SessionLease(const std::shared_ptr<SessionPool>& pool, const EngineOptions& options,
                           std::string_view address)
    : pool_(pool) {
    // Without a pool, or when nothing fits, a new session is made and generation_ stays 0.
    if (pool_ != nullptr) {
        SessionPool::Taken taken = pool_->Take(options, address);
        session_ = std::move(taken.session);
        generation_ = taken.generation;
    }
    if (session_ == nullptr) {
        session_ = std::make_unique<HttpSession>(options);
    }
}

SessionLease::~SessionLease() {
    if (pool_ != nullptr) {
        pool_->Give(std::move(session_), generation_);
    }
}

}  // namespace corvane
