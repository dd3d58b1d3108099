/*
 * Sleeps between tries of a request on the task's condition variable, so that stopping or failing
 * the task ends the wait early instead of at its end.
 */
#include "download/engine/retry_policy.h"

#include <algorithm>
#include <chrono>

#include "download/engine/engine_task.h"
#include "download/engine/reply_head.h"

namespace corvane {

bool WaitBeforeRetry(EngineTask& task, int retry, std::string_view retryAfter) {
    // Retry 1 waits 100 ms and retry 3 waits 400 ms. From retry 11 on, the shift stays at 10,
    // about 102 s.
    std::chrono::milliseconds wait{100 << std::clamp(retry - 1, 0, 10)};
    if (const auto asked = RetryAfterSeconds(retryAfter)) {
        const int64_t cap = task.options.retryAfterCapSeconds;
        wait = std::max(wait, std::chrono::milliseconds(std::min(*asked, cap) * 1000));
    }
    std::unique_lock guard(task.lock);
    task.changed.wait_for(guard, wait, [&] {
        return task.state == EngineTaskState::Stop || task.state == EngineTaskState::Failed;
    });
    return task.state == EngineTaskState::Run || task.state == EngineTaskState::Pause;
}

}  // namespace corvane
