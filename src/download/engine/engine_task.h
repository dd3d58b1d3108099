#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "download/engine/engine_options.h"
#include "download/engine/multi_task_downloader.h"
#include "download/engine/task_file.h"

namespace corvane {

// One download task. The fields above the lock are fixed before the supervisor starts; the ones
// below it are guarded by it, and changed is notified whenever one of them changes.
struct EngineTask {
    int number = 0;
    std::string address;
    ProgressCallback callback;
    EngineOptions options;
    std::string finalPath;    // where the whole file goes; never touched before
    std::string partialPath;  // where its bytes are written until then
    TaskFile file;
    std::string etag;  // of the size reply; a reply with another one is another file
    int64_t totalSize = 0;
    int64_t blockCount = 0;
    int threadCount = 1;

    std::mutex lock;
    std::condition_variable changed;
    // Written under the lock; read without it only to cut a network wait short.
    std::atomic<EngineTaskState> state{EngineTaskState::Run};
    int running = 0;            // workers started and not yet finished
    int64_t lastHandedOut = 0;  // 1-based block number; 0 before the first
    int64_t blocksDone = 0;     // blocks whose every byte is written
    int64_t downloaded = 0;     // bytes written, all workers together
    // The server ignores Range: one worker fetches the whole file. Read without the lock to cut
    // the other workers short.
    std::atomic<bool> wholeFile{false};
    bool wholeFileDone = false;
    bool ended = false;  // the supervisor has decided the outcome

    std::thread supervisor;
    std::atomic<bool> supervisorDone{false};
};

// Sets the state under the task's lock, keeping Stop and Failed for good, and wakes every waiter.
// Safe to call from inside the task's progress callback, on the thread that holds the lock.
void ChangeTaskState(EngineTask& task, EngineTaskState state);

// Marks the task's lock as held by this thread while a progress report runs, so that a control
// call made from inside the callback does not wait for a lock its own thread holds.
class ProgressReportScope {
public:
    explicit ProgressReportScope(EngineTask& task);
    ~ProgressReportScope();
    ProgressReportScope(const ProgressReportScope&) = delete;
    ProgressReportScope& operator=(const ProgressReportScope&) = delete;

private:
    EngineTask* previous_;
};

// Runs on the task's supervisor thread: starts the workers when the task runs, waits for them,
// makes the final report and closes the file.
void TaskSupervisor(EngineTask& task);

// Runs on a worker thread: takes blocks in order and fetches each, until none is left or the
// task stops.
void BlockWorker(EngineTask& task);

}  // namespace corvane
