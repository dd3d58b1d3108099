#pragma once

#include <cstdint>
#include <functional>

namespace corvane {

// Called with (task number, status, total size, bytes downloaded). Status 1 is a progress report,
// made on a worker thread while the task's lock is held, so it must be quick; it never counts
// the whole file, which only the final report does. Then exactly one final report, 0 finished
// (every byte written and the file in place under its final name) or -1 failed (total and
// downloaded 0), from the task's supervisor thread. A stopped task gets no final report.
using ProgressCallback =
    std::function<void(int taskNumber, int status, int64_t totalSize, int64_t downloaded)>;

}  // namespace corvane
