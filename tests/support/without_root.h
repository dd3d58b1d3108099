#pragma once

#include <unistd.h>

namespace corvane::testing {

// File permissions do not stop root, so a test that needs a folder it cannot write or a file it
// cannot read runs that part as the unprivileged user "nobody" when it runs as root. The saved
// user id stays root, so the destructor can return to it.
class WithoutRoot {
public:
    WithoutRoot() : wasRoot_(::geteuid() == 0) {
        if (wasRoot_) {
            dropped_ = ::seteuid(kNobody) == 0;
        }
    }
    ~WithoutRoot() {
        if (dropped_) {
            (void)::seteuid(0);
        }
    }
    WithoutRoot(const WithoutRoot&) = delete;
    WithoutRoot& operator=(const WithoutRoot&) = delete;

    // Whether permissions now apply to this process.
    [[nodiscard]] bool Effective() const { return !wasRoot_ || dropped_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool wasRoot_;
    bool dropped_ = false;
};

}  // namespace corvane::testing
