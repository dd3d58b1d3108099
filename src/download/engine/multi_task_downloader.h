#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "download/engine/engine_options.h"

namespace corvane {

// Size of every block but the last.
inline constexpr int64_t BLOCK_SIZE = 1048576;

// A task's state word.
enum class EngineTaskState : int32_t { Run = 0, Stop = 1, Pause = 2, Failed = -1 };

// Called with (task number, status, total size, bytes downloaded). Status 1 is a progress report,
// made on a worker thread while the task's lock is held, so it must be quick; it never counts
// the whole file, which only the final report does. Then exactly one final report, 0 finished
// (every byte written and the file in place under its final name) or -1 failed (total and
// downloaded 0), from the task's supervisor thread. A stopped task gets no final report.
using ProgressCallback =
    std::function<void(int taskNumber, int status, int64_t totalSize, int64_t downloaded)>;

struct EngineTask;

// Downloads files over HTTP(S) into local files, several at once, each over several connections
// that fetch BLOCK_SIZE blocks with Range requests. Safe to call from any thread.
class MultiTaskDownloader {
public:
    explicit MultiTaskDownloader(EngineOptions options = {});
    // Stops every task (no final reports) and waits for their threads.
    ~MultiTaskDownloader();
    MultiTaskDownloader(const MultiTaskDownloader&) = delete;
    MultiTaskDownloader& operator=(const MultiTaskDownloader&) = delete;

    // Asks the server for the file's size, creates the partial file of destination (an internal
    // path) at full size and starts the task, running when start is true and paused otherwise.
    // destination itself appears only once the download is whole: the partial is then renamed
    // over it, replacing a file of that name. A destination without an extension is a folder:
    // the server's file name is appended and destination updated.
    // Returns the task number (1, 2, 3 ... never reused) or -1; a failure takes no number.
    [[nodiscard]] int CreateTask(const std::string& address, std::string& destination,
                                 int threadCount, ProgressCallback callback, bool start);
    // Control calls on unknown or ended tasks are ignored. A stopped or failed task stays so.
    void PauseTask(int taskNumber);
    void PauseAllTasks();
    void StopTask(int taskNumber);
    void StopAllTasks();
    void ResumeTask(int taskNumber);
    void ResumeAllTasks();
    // The task's state word; for an ended task the one it ended with (Run once finished); Failed
    // for a number never issued.
    [[nodiscard]] EngineTaskState GetTaskState(int taskNumber) const;

private:
    [[nodiscard]] std::shared_ptr<EngineTask> FindTask(int taskNumber) const;
    [[nodiscard]] std::vector<std::shared_ptr<EngineTask>> AllTasks() const;
    void JoinEndedSupervisors();

    EngineOptions options_;
    mutable std::mutex tasksMutex_;
    std::vector<std::shared_ptr<EngineTask>> tasks_;  // entry n - 1 belongs to task number n
    std::mutex joinMutex_;                            // one joiner of supervisor threads at a time
};

// The server's name for the file at address: the Content-Location header of a reply to the
// address (redirects not followed) when there is one, otherwise the address itself; taken after
// its last "/" (or "\") and before its first "?".
[[nodiscard]] std::string FileNameFromUrl(std::string_view address,
                                          const EngineOptions& options = {});

}  // namespace corvane
