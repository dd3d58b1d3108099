#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/engine/block_layout.h"
#include "download/engine/engine_options.h"
#include "download/engine/progress_callback.h"
#include "download/engine/task_failure.h"
#include "download/engine/task_setup.h"
#include "download/engine/unfinished_download.h"

namespace corvane {

// A task's state word.
enum class EngineTaskState : int32_t { Run = 0, Stop = 1, Pause = 2, Failed = -1 };

struct EngineTask;
class SessionPool;

// Downloads files over HTTP(S) into local files, several at once, each over several connections
// that fetch BLOCK_SIZE blocks with Range requests. Safe to call from any thread.
class MultiTaskDownloader {
public:
    explicit MultiTaskDownloader(EngineOptions options = {});
    // Stops every task (no final reports) and waits for their threads. Partial and control files
    // stay, so that the downloads can be reopened by the next engine.
    ~MultiTaskDownloader();
    MultiTaskDownloader(const MultiTaskDownloader&) = delete;
    MultiTaskDownloader& operator=(const MultiTaskDownloader&) = delete;

    // Asks the server for the file's size, creates the partial file of destination (an internal
    // path) at full size with its control file, and starts the task, running or paused as the
    // setup says. destination itself appears only once the download is whole: the partial is
    // then renamed over it, replacing a file of that name. A destination without an extension
    // is a folder: the server's file name is appended and destination updated.
    // Returns the task number (1, 2, 3 ... never reused) or -1; a failure takes no number.
    // -1 also when a task of this engine that has not ended writes to the same destination.
    [[nodiscard]] int CreateTask(const std::string& address, std::string& destination,
                                 int threadCount, TaskSetup setup);
    [[nodiscard]] int CreateTask(const std::string& address, std::string& destination,
                                 int threadCount, ProgressCallback callback, bool start);

    // Makes a task of an unfinished download, keeping its written blocks. Nothing is asked of the
    // network here. When it first runs, the task checks the file on the server: the same file
    // (size, ETag, Last-Modified) gets only its missing blocks, each pinned with If-Range; a
    // changed file, or one the server gives nothing to pin, is fetched again from its first
    // byte. Empty shownName and notes in the setup keep the record's. A failed download reopened
    // paused stays failed (control file, GetTaskFailure) until it is resumed. -1 when the partial
    // cannot be opened or a task of this engine that has not ended writes to the same final path.
    [[nodiscard]] int ReopenTask(const UnfinishedDownload& record, int threadCount,
                                 TaskSetup setup);

    // The unfinished download a task left, as FindUnfinishedDownloads would find it: for a
    // failed or stopped task, to reopen it. nullopt while it runs, once it finished, or when it
    // was discarded.
    [[nodiscard]] std::optional<UnfinishedDownload> UnfinishedDownloadOf(int taskNumber) const;

    // Control calls on unknown or ended tasks are ignored. A stopped or failed task stays so.
    void PauseTask(int taskNumber);
    void PauseAllTasks();
    void StopTask(int taskNumber);
    void StopAllTasks();
    void ResumeTask(int taskNumber);
    void ResumeAllTasks();
    // Stops the task (no final report) and removes its partial and control file; the final path
    // is not touched. Works on ended tasks too.
    void DiscardTask(int taskNumber);
    // Sets one of the task's notes and has the control file rewritten soon (at once for an
    // ended task).
    void SetTaskNote(int taskNumber, const std::string& key, const std::string& value);

    // The task's state word; for an ended task the one it ended with (Run once finished); Failed
    // for a number never issued.
    [[nodiscard]] EngineTaskState GetTaskState(int taskNumber) const;
    // Why the task failed; Kind::None while it has not (or has run again since).
    [[nodiscard]] TaskFailure GetTaskFailure(int taskNumber) const;

private:
    [[nodiscard]] std::shared_ptr<EngineTask> FindTask(int taskNumber) const;
    // Numbers the task, saves its control file and starts its supervisor.
    [[nodiscard]] int StartTask(const std::shared_ptr<EngineTask>& task);
    // Whether a task whose supervisor has not ended writes to finalPath.
    [[nodiscard]] bool HasLiveTaskFor(const std::string& finalPath) const;
    [[nodiscard]] std::vector<std::shared_ptr<EngineTask>> AllTasks() const;
    void JoinEndedSupervisors(bool fromSupervisor = false);

    EngineOptions options_;
    // Kept open between songs; emptied when tasks are stopped and when the engine goes.
    std::shared_ptr<SessionPool> sessions_;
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
