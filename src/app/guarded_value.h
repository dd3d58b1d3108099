#pragma once

#include <mutex>
#include <utility>

namespace corvane {

// A value that worker threads read while the UI thread may replace it. Readers get a copy, so
// that a replacement never pulls a text out from under them.
template <typename T>
class GuardedValue {
public:
    GuardedValue() = default;
    explicit GuardedValue(T value) : value_(std::move(value)) {}
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    [[nodiscard]] T Get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void Set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace corvane
