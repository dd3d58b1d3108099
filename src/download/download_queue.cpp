/*
 * Keeps the download list's rows and the engine's tasks in step: each row holds its task number in
 * the last column and shows its state as text. The state the rows show, not the engine, decides
 * how many tasks count as running. Tasks enter through AddCreatedTask, AddBatchTask or
 * AddRestoredRow. Tick and SettleEnded are called repeatedly to copy progress, drop finished rows,
 * mark failed ones and start waiting rows up to downnum. A failed row's restart is answered by
 * ReplaceTask or RestartFailed, and restarting_ holds the old number until then.
 */
#include "download/download_queue.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <utility>

namespace corvane {
namespace {

constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kStateColumn = 2;
constexpr int kSizeColumn = 3;
constexpr int kProgressColumn = 4;
constexpr int kTaskColumn = 5;

}  // namespace

std::string SizeCellText(int64_t total) {
    // Whole mebibytes, truncated: 5,500,000 bytes is 5.24 and shows "5M"; a total of 0 shows "0M".
    return std::to_string(static_cast<int64_t>(static_cast<double>(total) / 1048576.0)) + "M";
}

// Truncated, so a row reads "100%" only once every byte is written: 999 of 1000 shows "99%".
std::string ProgressCellText(int64_t downloaded, int64_t total) {
    if (total <= 0) {
        return "0%";
    }
    const double percent = static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
    return std::to_string(static_cast<int64_t>(percent)) + "%";
}

DownloadQueue::DownloadQueue(ListModel& list, DownloadTaskTable& table, TaskControl& engine)
    : list_(list), table_(table), engine_(engine) {}

// Counts rows shown running, which is what every start limit here compares with downnum.
int DownloadQueue::CountRunningTasks() const {
    int running = 0;
    for (int row = 0; row < list_.RowCount(); ++row) {
        running += list_.Cell(row, kStateColumn) == kStateRunning ? 1 : 0;
    }
    return running;
}

void DownloadQueue::AddTaskRow(int taskNumber, std::string_view name, bool startedNow) {
    ListRow row;
    row.cells.resize(6);
    row.cells[kNumberColumn] = std::to_string(list_.RowCount() + 1);
    row.cells[kTaskColumn] = std::to_string(taskNumber);
    row.cells[kNameColumn] = std::string(name);
    row.cells[kStateColumn] = std::string(startedNow ? kStateRunning : kStateWaiting);
    list_.AddRow(std::move(row));
}

bool DownloadQueue::AddBatchTask(int taskNumber, std::string_view name, int downnum) {
    // While any row waits, a new batch task passes a limit of 0 and so waits too, behind the
    // earlier waiting rows instead of overtaking them.
    for (int row = 0; row < list_.RowCount(); ++row) {
        if (list_.Cell(row, kStateColumn) == kStateWaiting) {
            return AddCreatedTask(taskNumber, name, 0);
        }
    }
    return AddCreatedTask(taskNumber, name, downnum);
}

bool DownloadQueue::AddCreatedTask(int taskNumber, std::string_view name, int downnum) {
    const bool startNow = CountRunningTasks() < downnum;
    AddTaskRow(taskNumber, name, startNow);
    if (startNow) {
        engine_.ResumeTask(taskNumber);
    }
    // The engine is told the shown state in both cases, also when the task stays paused as
    // waiting.
    engine_.StateShown(taskNumber, startNow ? kStateRunning : kStateWaiting);
    return startNow;
}

void DownloadQueue::AddRestoredRow(int taskNumber, std::string_view name, std::string_view state,
                                   int64_t total, int64_t downloaded) {
    // Added as waiting, then given its restored state through SetState, so the engine hears the
    // restored state last.
    AddTaskRow(taskNumber, name, false);
    const int row = list_.RowCount() - 1;
    // A total of 0 means unknown, and the size and progress cells stay empty.
    if (total > 0) {
        list_.SetCell(row, kSizeColumn, SizeCellText(total));
        list_.SetCell(row, kProgressColumn, ProgressCellText(downloaded, total));
    }
    SetState(row, state);
}

std::string DownloadQueue::StatusText() const {
    return "下载状态：当前下载任务" + std::to_string(list_.RowCount());
}

int DownloadQueue::TaskOfRow(int row) const {
    // A cell that holds no number reads as task 0.
    return std::atoi(list_.Cell(row, kTaskColumn).c_str());
}

int DownloadQueue::RowOfTask(int taskNumber) const {
    for (int row = 0; row < list_.RowCount(); ++row) {
        if (TaskOfRow(row) == taskNumber) {
            return row;
        }
    }
    return -1;
}

void DownloadQueue::StartRow(int row) {
    const int taskNumber = TaskOfRow(row);
    const DownloadTask* task = table_.Find(taskNumber);
    // A failed row whose task still lives (one restored at start-up) is resumed; one whose
    // task ended failed is made anew.
    const bool failed =
        task != nullptr && task->ended.load(std::memory_order_acquire) && task->status.load() == -1;
    // A start asked for again while a restart is pending only shows running; no second new task is
    // requested for the same row.
    if (restarting_.contains(taskNumber)) {
        // Already being made anew; its new number is on the way.
    } else if (failed) {
        // A failed engine task ignores a resume; it is made anew from its address and path.
        restarting_.insert(taskNumber);
        engine_.RestartTask(taskNumber);
    } else {
        engine_.ResumeTask(taskNumber);
    }
    SetState(row, kStateRunning);
}

void DownloadQueue::SetState(int row, std::string_view state) {
    list_.SetCell(row, kStateColumn, std::string(state));
    engine_.StateShown(TaskOfRow(row), state);
}

// Each call updates running rows' progress and size and removes finished rows. When fewer than
// downnum run, it starts at most one waiting row, the topmost. Returns whether a finished row was
// removed.
bool DownloadQueue::Tick(int downnum, std::vector<int>* finished) {
    if (table_.Empty() || list_.RowCount() == 0) {
        return false;
    }
    bool removedFinished = false;
    int running = 0;
    std::deque<int> waiting;  // task numbers, top to bottom
    const int rowCount = list_.RowCount();
    for (int row = 0; row < rowCount; ++row) {
        const std::string state = list_.Cell(row, kStateColumn);
        const int taskNumber = TaskOfRow(row);
        if (state == kStateRunning) {
            const DownloadTask* task = table_.Find(taskNumber);
            // A row being restarted stays running, so it keeps its place among the running ones
            // while its new number comes.
            if (task != nullptr && task->ended.load(std::memory_order_acquire) &&
                task->status.load() == -1 && !restarting_.contains(taskNumber)) {
                // A failed task shows so and no longer holds a place among the running ones.
                SetState(row, kStateFailed);
                continue;
            }
            if (task != nullptr) {
                const int64_t total = task->total.load(std::memory_order_relaxed);
                const int64_t downloaded = task->downloaded.load(std::memory_order_relaxed);
                list_.SetCell(row, kProgressColumn, ProgressCellText(downloaded, total));
                list_.SetCell(row, kSizeColumn, SizeCellText(total));
            }
            ++running;
        }
        // Every byte written is not yet a song in its place: the engine moves the file there
        // before it reports the task finished, and the completed list is to show it at once.
        const DownloadTask* task = table_.Find(taskNumber);
        const bool inPlace = task == nullptr || (task->ended.load(std::memory_order_acquire) &&
                                                 task->status.load() == 0);
        // Both conditions are needed: a row at 100% whose task has not yet ended with status 0
        // stays. A row with no task record counts as in place.
        if (list_.Cell(row, kProgressColumn) == "100%" && inPlace) {
            // The row that moves up into this place is looked at in the next tick.
            RemoveFinishedRow(row, finished);
            RenumberRows(list_);
            removedFinished = true;
        }
        if (state == kStateWaiting) {
            waiting.push_back(taskNumber);
        }
    }
    if (running < downnum && !waiting.empty()) {
        const int row = RowOfTask(waiting.front());
        if (row >= 0) {
            StartRow(row);
        }
    }
    return removedFinished;
}

void DownloadQueue::RemoveFinishedRow(int row, std::vector<int>* finished) {
    if (finished != nullptr) {
        finished->push_back(TaskOfRow(row));
    }
    ++ended_.finished;
    list_.RemoveRow(row);
}

// Unlike Tick, this settles every ended running row in one pass. It then starts as many waiting
// rows, top down, as fit under downnum.
bool DownloadQueue::SettleEnded(int downnum, std::vector<int>* finished) {
    bool removedFinished = false;
    // The index moves on only when no row was removed, since a removal pulls the next row into
    // this place.
    for (int row = 0; row < list_.RowCount();) {
        const int taskNumber = TaskOfRow(row);
        const DownloadTask* task = table_.Find(taskNumber);
        const bool ended = list_.Cell(row, kStateColumn) == kStateRunning && task != nullptr &&
                           task->ended.load(std::memory_order_acquire) &&
                           !restarting_.contains(taskNumber);
        if (ended && task->status.load() == 0) {
            RemoveFinishedRow(row, finished);
            removedFinished = true;
            continue;
        }
        if (ended && task->status.load() == -1) {
            SetState(row, kStateFailed);
        }
        ++row;
    }
    if (removedFinished) {
        RenumberRows(list_);
    }
    int running = CountRunningTasks();
    for (int row = 0; row < list_.RowCount() && running < downnum; ++row) {
        if (list_.Cell(row, kStateColumn) == kStateWaiting) {
            StartRow(row);
            ++running;
        }
    }
    return removedFinished;
}

// Only paused rows are touched: the first downnum of them, top down, start and the rest wait. The
// limit counts only rows started in this call.
void DownloadQueue::StartAll(int downnum) {
    int started = 0;
    for (int row = 0; row < list_.RowCount(); ++row) {
        if (list_.Cell(row, kStateColumn) != kStatePaused) {
            continue;
        }
        if (started < downnum) {
            StartRow(row);
            ++started;
        } else {
            SetState(row, kStateWaiting);
        }
    }
}

// Every row is paused and shown paused, whatever it showed before, failed and waiting rows
// included.
void DownloadQueue::PauseAll() {
    for (int row = 0; row < list_.RowCount(); ++row) {
        engine_.PauseTask(TaskOfRow(row));
        SetState(row, kStatePaused);
    }
}

void DownloadQueue::StartSelected() {
    const int row = list_.SelectedRow();
    if (row >= 0) {
        StartRow(row);
    }
}

void DownloadQueue::PauseSelected() {
    const int row = list_.SelectedRow();
    if (row < 0) {
        return;
    }
    engine_.PauseTask(TaskOfRow(row));
    SetState(row, kStatePaused);
}

int DownloadQueue::SelectedTask() const {
    const int row = list_.SelectedRow();
    return row < 0 ? -1 : TaskOfRow(row);
}

void DownloadQueue::DeleteTask(int taskNumber) {
    const int row = RowOfTask(taskNumber);
    if (row < 0) {
        return;
    }
    // A deleted failed row counts toward the failed total that TakeListEmptied reports; other
    // deleted rows count nowhere.
    if (list_.Cell(row, kStateColumn) == kStateFailed) {
        ++ended_.failed;
    }
    engine_.DiscardTask(taskNumber);
    table_.LetGoOfPath(taskNumber);
    list_.RemoveRow(row);
}

void DownloadQueue::ReplaceTask(int oldTaskNumber, int newTaskNumber) {
    restarting_.erase(oldTaskNumber);
    const int row = RowOfTask(oldTaskNumber);
    if (row < 0) {
        // Deleted while it was being made anew.
        engine_.DiscardTask(newTaskNumber);
        table_.LetGoOfPath(newTaskNumber);
        return;
    }
    // The row keeps its place and state; only its task number changes, and the engine is told the
    // row's state under the new number.
    list_.SetCell(row, kTaskColumn, std::to_string(newTaskNumber));
    engine_.StateShown(newTaskNumber, list_.Cell(row, kStateColumn));
}

void DownloadQueue::RestartFailed(int oldTaskNumber) {
    // The restart produced no task: the row shows failed again, and a later start tries once more.
    restarting_.erase(oldTaskNumber);
    const int row = RowOfTask(oldTaskNumber);
    if (row >= 0) {
        SetState(row, kStateFailed);
    }
}

// Reports only once the list is empty, and hands back the counts while resetting them. For
// example, 3 finished and 1 failed deleted give {3, 1}, and the next call gives nothing. An empty
// list where nothing ended gives nothing.
std::optional<DownloadQueue::ListEmptied> DownloadQueue::TakeListEmptied() {
    if (list_.RowCount() > 0) {
        return std::nullopt;
    }
    const ListEmptied ended = std::exchange(ended_, ListEmptied{});
    if (ended.finished + ended.failed == 0) {
        return std::nullopt;
    }
    return ended;
}

void DownloadQueue::RenumberRows(ListModel& list) {
    for (int row = 0; row < list.RowCount(); ++row) {
        list.SetCell(row, kNumberColumn, std::to_string(row + 1));
    }
}

}  // namespace corvane
