#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/engine/control_record.h"
#include "download/engine/engine_options.h"
#include "download/engine/multi_task_downloader.h"
#include "download/engine/session_pool.h"
#include "download/engine/task_file.h"

namespace corvane {

// One download task. The fields above the lock are fixed before the supervisor starts; those
// after it are guarded by it, and changed is notified whenever the state changes. The file's
// facts (size, validators, block count, thread count) are fixed before the workers start; only
// the supervisor changes them, before that, when a reopened file changed on the server.
struct EngineTask {
    int number = 0;
    ProgressCallback callback;
    EngineOptions options;
    // The engine's idle sessions: a worker takes one there and gives it back when it ends.
    std::shared_ptr<SessionPool> sessions;
    std::string finalPath;    // where the whole file goes; never touched before
    std::string partialPath;  // where its bytes are written until then
    std::string controlPath;  // the record beside it
    std::string shownName;
    std::function<std::string()> refreshAddress;
    std::function<void(const std::string&)> beforeMove;
    TaskFile file;
    int requestedThreads = 1;
    bool pinRanges = false;        // block requests carry If-Range (a reopened download)
    bool checkServerFile = false;  // compare the server's file with the record before fetching

    std::string etag;  // of the first reply; a reply with another one is another file
    std::string lastModified;
    int64_t totalSize = 0;
    int64_t blockCount = 0;
    int threadCount = 1;

    std::mutex lock;
    std::condition_variable changed;
    // Written under the lock; read without it only to cut a network wait short.
    std::atomic<EngineTaskState> state{EngineTaskState::Run};
    std::string address;  // replaced once when the server refuses it
    bool addressRefreshed = false;
    int running = 0;              // workers started and not yet finished
    int64_t lastHandedOut = 0;    // 1-based block number; 0 before the first
    std::vector<char> blockDone;  // per block: every byte written
    int64_t blocksDone = 0;
    int64_t blocksVersion = 0;  // counts the changes of blockDone
    int64_t downloaded = 0;     // bytes written, all workers together
    // The server ignores Range: one worker fetches the whole file. Read without the lock to cut
    // the other workers short.
    std::atomic<bool> wholeFile{false};
    bool wholeFileDone = false;
    bool ended = false;  // the supervisor has decided the outcome
    TaskFailure failure;
    std::map<std::string, std::string> notes;
    bool recordChanged = false;  // notes or address changed since the last save
    // What the control file says; a stop keeps the state before it.
    UnfinishedState savedState = UnfinishedState::Running;
    UnfinishedState keptState = UnfinishedState::Running;
    // Reopened from a failed download and not run since: it stays failed on disk, with its
    // failure, until it runs.
    bool failedUntilRun = false;
    int64_t savedVersion = -1;

    // One save at a time; guards the three fields below.
    std::mutex controlMutex;
    bool controlGone = false;  // discarded or finished: no control file any more
    int64_t syncedVersion = -1;

    std::mutex refreshMutex;  // one address refresh at a time

    std::thread supervisor;
    std::atomic<bool> supervisorDone{false};
    // Called by the supervisor thread as its very last step, after supervisorDone is set.
    std::function<void()> afterEnd;
};

// Sets the state under the task's lock, keeping Stop and Failed for good, and wakes every waiter.
// Safe to call from inside the task's progress callback, on the thread that holds the lock.
void ChangeTaskState(EngineTask& task, EngineTaskState state);

// Fails the task for the reason given, unless it has already ended or stopped.
void FailTask(EngineTask& task, const TaskFailure& failure);

// The state the control file gives the task now; under its lock.
[[nodiscard]] UnfinishedState RecordedState(const EngineTask& task);

// Writes the control file from the task's fields (under its lock), after putting the blocks it
// claims on the disk. Nothing once the control file is gone.
void SaveControl(EngineTask& task);

// Marks block k (1-based) written; under the task's lock.
void MarkBlockDone(EngineTask& task, int64_t k);

// Replaces the task's address with a fresh one after usedAddress was refused, at most once per
// task; true when there is an address to try (also one another worker got meanwhile).
[[nodiscard]] bool RefreshAddress(EngineTask& task, const std::string& usedAddress);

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

// Runs on the task's supervisor thread: checks a reopened file on the server, starts the workers
// when the task runs, saves the control file, makes the final report and puts the whole file in
// place.
void TaskSupervisor(EngineTask& task);

// Runs on the supervisor thread of a reopened task before its workers start: whether the server
// still has the same file, starting over from zero when it has another. False when the task
// failed (or stopped) meanwhile.
[[nodiscard]] bool CheckServerFile(EngineTask& task);

// Runs on a worker thread: takes the missing blocks in order and fetches each, until none is left
// or the task stops.
void BlockWorker(EngineTask& task);

// The If-Range value of a reopened task: its strong ETag, else its Last-Modified; empty when it
// has neither.
[[nodiscard]] std::string PinOf(const EngineTask& task);

}  // namespace corvane
