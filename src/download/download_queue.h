#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_model.h"
#include "download/download_task_table.h"

namespace corvane {

// State texts of the download list, in the code page of the file that includes this: each file
// keeps its own copy (not inline), since the core's files hold internal text and the window's
// UTF-8, and one shared copy would give one of them the other's bytes.
constexpr std::string_view kStateRunning = "正在下载";
constexpr std::string_view kStateWaiting = "等待下载";
constexpr std::string_view kStatePaused = "已暂停";
constexpr std::string_view kStateFailed = "下载失败";

// What the download list asks of the engine.
class TaskControl {
public:
    virtual ~TaskControl() = default;
    virtual void ResumeTask(int taskNumber) = 0;
    virtual void PauseTask(int taskNumber) = 0;
    // Starts a failed task again from its address and path; the new task number arrives later
    // through DownloadQueue::ReplaceTask (or RestartFailed).
    virtual void RestartTask(int taskNumber) = 0;
    // Ends a deleted task for good: connections, file and the partial download are let go.
    virtual void DiscardTask(int taskNumber) = 0;
    // The row of a task now shows this state, to be remembered with the task.
    virtual void StateShown(int /*taskNumber*/, std::string_view /*state*/) {}
};

// Column 3: whole megabytes of the total, "M".
[[nodiscard]] std::string SizeCellText(int64_t total);
// Column 4: downloaded / total * 100 truncated (the division first, in double precision), "%";
// "0%" before the total is known.
[[nodiscard]] std::string ProgressCellText(int64_t downloaded, int64_t total);

// The download list's scheduling: rows carry a task's state, the one-second tick shows progress,
// removes finished rows and starts waiting tasks within the simultaneous limit. UI thread only.
class DownloadQueue {
public:
    DownloadQueue(ListModel& list, DownloadTaskTable& table, TaskControl& engine);

    // Rows whose state is "正在下载".
    [[nodiscard]] int CountRunningTasks() const;

    // The row of a newly created task: running when startedNow, waiting otherwise.
    void AddTaskRow(int taskNumber, std::string_view name, bool startedNow);
    // The row of a task the engine created paused, and the start decision in the same step, so
    // that choices made in quick succession never start more than downnum tasks. Returns whether
    // the task was started.
    bool AddCreatedTask(int taskNumber, std::string_view name, int downnum);
    // The same for a row of a batch, which takes its turn: it starts now only when no row waits
    // ahead of it, so that a list is downloaded in its order.
    bool AddBatchTask(int taskNumber, std::string_view name, int downnum);
    // The row of a download found unfinished at start-up, its task paused: a waiting row is
    // started by the tick within downnum, a paused one by the user, a failed one by "开始下载".
    // It shows the size and progress it had reached.
    void AddRestoredRow(int taskNumber, std::string_view name, std::string_view state,
                        int64_t total, int64_t downloaded);

    // The status-bar text of the download count, "下载状态：当前下载任务" and the row count.
    [[nodiscard]] std::string StatusText() const;

    // One timer tick with the current simultaneous limit. Returns whether a finished row was
    // removed; finished, when given, receives the task numbers of those rows, whose files the
    // completed list is to show.
    bool Tick(int downnum, std::vector<int>* finished = nullptr);

    // Between ticks, as soon as tasks end: rows of finished tasks are removed, failed ones show
    // so, and waiting tasks start, top down, into every place that is free, so that a long list
    // of downloads runs back to back instead of one start per tick. Returns whether a finished
    // row was removed.
    // finished, when given, receives the task numbers of the removed rows.
    bool SettleEnded(int downnum, std::vector<int>* finished = nullptr);

    // Start all: paused rows start up to downnum of them, the rest wait.
    void StartAll(int downnum);
    // Pause all rows, whatever their state.
    void PauseAll();

    // Context menu on the selected row.
    void StartSelected();
    void PauseSelected();
    // The task of the selected row, -1 when no row is selected.
    [[nodiscard]] int SelectedTask() const;
    // Removes the row of a task and discards the task, which lets go of its path. Nothing
    // happens when no row shows the task any more.
    void DeleteTask(int taskNumber);

    // A failed task that was started again under a new number; RestartFailed keeps it failed.
    // When the row was deleted meanwhile, the new task is discarded.
    void ReplaceTask(int oldTaskNumber, int newTaskNumber);
    void RestartFailed(int oldTaskNumber);

    // Writes 1, 2, 3 ... into column 0.
    static void RenumberRows(ListModel& list);

    // How the rows since the list was last empty ended: removed when finished, or deleted while
    // they showed "下载失败".
    struct ListEmptied {
        int finished = 0;
        int failed = 0;
    };
    // Once the list has emptied after at least one row finished or failed, how many did; told
    // once, after which the count starts again. Nothing while rows remain.
    [[nodiscard]] std::optional<ListEmptied> TakeListEmptied();

private:
    [[nodiscard]] int TaskOfRow(int row) const;
    [[nodiscard]] int RowOfTask(int taskNumber) const;
    void StartRow(int row);
    // Removes the row of a finished task, counting it and naming it in finished.
    void RemoveFinishedRow(int row, std::vector<int>* finished);
    void SetState(int row, std::string_view state);

    ListModel& list_;
    DownloadTaskTable& table_;
    TaskControl& engine_;
    std::set<int> restarting_;  // failed tasks being made anew, by their old number
    ListEmptied ended_;         // since the list was last empty
};

}  // namespace corvane
