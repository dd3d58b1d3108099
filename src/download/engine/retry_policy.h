#pragma once

#include <string_view>

namespace corvane {

struct EngineTask;

// Tries after the first request of a block (or of a check of the file) before the task fails.
inline constexpr int MAX_RETRIES = 5;

// Waits before try number retry (1-based): a back-off doubling from 100 ms, or as long as the
// server's Retry-After asks when that is longer, up to the engine's cap. False when the task
// stops or fails meanwhile.
[[nodiscard]] bool WaitBeforeRetry(EngineTask& task, int retry, std::string_view retryAfter);

}  // namespace corvane
