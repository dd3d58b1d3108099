/*
 * Drives one download task from its supervisor thread and gives other threads a few ways to change
 * it. TaskSupervisor waits on the task's condition variable, runs the server check and starts the
 * workers once the task runs, and saves the control file whenever a save falls due. At the end it
 * joins the workers, renames a finished file into place and makes one final report.
 * ChangeTaskState and FailTask change the state under the lock and wake the supervisor; Stop,
 * Failed and an ended task are never left. ProgressReportScope and a thread-local pointer let a
 * progress callback that runs under the lock change the state without locking again.
 */
#include "download/engine/engine_task.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"

namespace corvane {
namespace {

// The task whose lock this thread holds during a progress report, or null; thread-local, so each
// thread sees only its own.
thread_local EngineTask* taskLockedByThisThread = nullptr;

// Starts the workers; under the task's lock.
void StartWorkers(EngineTask& task, std::vector<std::thread>& workers) {
    // If a thread fails to start, the task fails. The workers already started keep running and are
    // counted in running, so the supervisor still waits for them.
    for (int i = 0; i < task.threadCount; ++i) {
        try {
            workers.emplace_back(BlockWorker, std::ref(task));
            ++task.running;
        } catch (const std::system_error&) {
            task.state = EngineTaskState::Failed;
            task.failure = {TaskFailure::Kind::LocalFile, 0, 0};
            task.changed.notify_all();
            break;
        }
    }
}

}  // namespace

// Keeps the previous value so that nested scopes restore it in order.
ProgressReportScope::ProgressReportScope(EngineTask& task) : previous_(taskLockedByThisThread) {
    taskLockedByThisThread = &task;
}

ProgressReportScope::~ProgressReportScope() {
    taskLockedByThisThread = previous_;
}

void ChangeTaskState(EngineTask& task, EngineTaskState state) {
    std::unique_lock guard(task.lock, std::defer_lock);
    // On a thread inside a progress report the lock is already held, and locking it again would
    // deadlock.
    if (taskLockedByThisThread != &task) {
        guard.lock();
    }
    const EngineTaskState current = task.state.load();
    // Stop and Failed are final and an ended task is frozen, so a later Run or Pause is ignored.
    if (task.ended || current == EngineTaskState::Stop || current == EngineTaskState::Failed) {
        return;
    }
    task.state = state;
    if (state == EngineTaskState::Run) {
        // Running clears the reopened-failed mark, so RecordedState shows Paused, not Failed,
        // after a later pause.
        task.failedUntilRun = false;
    }
    task.changed.notify_all();
}

UnfinishedState RecordedState(const EngineTask& task) {
    switch (task.state.load()) {
        case EngineTaskState::Run:
            return UnfinishedState::Running;
        case EngineTaskState::Pause:
            return task.failedUntilRun ? UnfinishedState::Failed : UnfinishedState::Paused;
        case EngineTaskState::Failed:
            return UnfinishedState::Failed;
        case EngineTaskState::Stop:
            break;
    }
    return task.keptState;  // a stop keeps the state before it, for the next start
}

void FailTask(EngineTask& task, const TaskFailure& failure) {
    std::lock_guard guard(task.lock);
    const EngineTaskState current = task.state.load();
    if (task.ended || current == EngineTaskState::Stop || current == EngineTaskState::Failed) {
        return;
    }
    task.failure = failure;
    task.state = EngineTaskState::Failed;
    task.changed.notify_all();
}

void MarkBlockDone(EngineTask& task, int64_t k) {
    // Out-of-range and already-done blocks are ignored, so blocksDone counts distinct blocks and
    // reaches blockCount only when every block is written.
    if (k < 1 || k > task.blockCount || task.blockDone[k - 1]) {
        return;
    }
    task.blockDone[k - 1] = 1;
    ++task.blocksDone;
    // The supervisor compares this with savedVersion to learn that blocks are waiting to be saved.
    ++task.blocksVersion;
}

void TaskSupervisor(EngineTask& task) {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(task.options.controlSaveIntervalMs);
    std::vector<std::thread> workers;
    bool started = false;
    auto nextSave = Clock::now() + interval;
    std::unique_lock guard(task.lock);
    while (true) {
        const EngineTaskState state = task.state;
        // A task created paused opens no connection until it is resumed.
        if (!started && state == EngineTaskState::Run) {
            if (task.checkServerFile) {
                // The check talks to the server, so the lock is released for it. The loop then
                // reads the state again, since a pause or stop may have come meanwhile.
                guard.unlock();
                const bool ready = CheckServerFile(task);
                guard.lock();
                // A check cut short by a pause is made again when the task runs again.
                task.checkServerFile = !ready;
                continue;
            }
            if (task.state == EngineTaskState::Run) {
                StartWorkers(task, workers);
                started = true;
            }
            continue;
        }
        // Before the workers start, the loop ends only on Stop or Failed; after that, only once
        // every started worker has finished.
        if (started ? task.running == 0
                    : state == EngineTaskState::Stop || state == EngineTaskState::Failed) {
            break;
        }
        const bool blocksToSave = task.blocksVersion != task.savedVersion;
        // A save is due for a changed note or address, or for a state the file does not show yet
        // (not while stopping, which keeps the old state). It is also due for new blocks once the
        // interval has passed.
        const bool due =
            task.recordChanged ||
            (state != EngineTaskState::Stop && RecordedState(task) != task.savedState) ||
            (blocksToSave && Clock::now() >= nextSave);
        if (due) {
            guard.unlock();
            // The lock is released for the disk write, so workers can keep marking blocks
            // meanwhile.
            SaveControl(task);
            guard.lock();
            nextSave = Clock::now() + interval;
            continue;
        }
        if (started) {
            // While running, the wait ends at the next save time even without a notification, so
            // written blocks are saved every interval.
            task.changed.wait_until(guard, nextSave);
        } else {
            // A task that has not started, such as one created paused, waits only for a
            // notification.
            task.changed.wait(guard);
        }
    }
    guard.unlock();
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Before the final report: a caller that sees the download end finds no connection of it
    // kept open, unless another task may still use it.
    if (task.sessions != nullptr) {
        task.sessions->TaskEnds();
    }

    EngineTaskState outcome;
    int64_t downloaded;
    bool complete;
    {
        std::lock_guard lockGuard(task.lock);
        // Complete means the single whole-file fetch finished or every block is marked done.
        complete = task.wholeFileDone || task.blocksDone == task.blockCount;
        outcome = task.state;
        if (outcome == EngineTaskState::Pause) {
            outcome = EngineTaskState::Run;  // paused after its last block: it is finished
        }
        if (outcome == EngineTaskState::Run && !complete) {
            // Example: a running task with 8 of 10 blocks done means the workers ended early. The
            // failure is recorded now, and the outcome becomes Failed below.
            task.failure = {TaskFailure::Kind::ConnectionLost, 0, 0};
        }
        downloaded = task.downloaded;
    }
    // A whole file goes on the disk first and then takes the final name in one rename, so the
    // final path never holds part of a file, and a song already there stays until then.
    bool placed = false;
    if (outcome == EngineTaskState::Run && complete) {
        // controlMutex keeps a concurrent save out, and a task whose control file is already gone
        // is not moved into place.
        std::lock_guard control(task.controlMutex);
        // The data is synced and the file closed before the rename, so the final name appears only
        // for data already on the disk.
        placed = !task.controlGone && task.file.Sync();
        if (placed) {
            task.file.Close();
            if (task.beforeMove) {
                task.beforeMove(task.partialPath);
            }
            placed = MoveFileOver(task.partialPath, task.finalPath);
        }
        if (placed) {
            // Marked gone before the removal, so a later SaveControl writes nothing back.
            task.controlGone = true;
            std::error_code ignored;
            std::filesystem::remove(NativePath(task.controlPath), ignored);
        }
    }
    {
        std::lock_guard lockGuard(task.lock);
        if (placed) {
            outcome = EngineTaskState::Run;
        } else if (outcome == EngineTaskState::Run || task.state == EngineTaskState::Failed) {
            if (outcome == EngineTaskState::Run && complete) {
                task.failure = {TaskFailure::Kind::LocalFile, 0, 0};
            }
            outcome = EngineTaskState::Failed;
        } else {
            outcome = task.state;  // stopped meanwhile
        }
        task.state = outcome;
    }
    if (!placed) {
        SaveControl(task);  // the blocks written so far, for a later reopening
    }
    task.file.Close();
    {
        std::lock_guard lockGuard(task.lock);
        // From here on ChangeTaskState and FailTask do nothing, and waiters woken now see the
        // outcome.
        task.ended = true;
        task.changed.notify_all();
    }
    // A stopped task gets no report. A failed one gets -1 with zero sizes; a finished one gets 0
    // with its total and its downloaded bytes.
    if (task.callback && outcome == EngineTaskState::Failed) {
        task.callback(task.number, -1, 0, 0);
    } else if (task.callback && outcome == EngineTaskState::Run) {
        task.callback(task.number, 0, task.totalSize, downloaded);
    }
    task.supervisorDone = true;
    if (task.afterEnd) {
        task.afterEnd();
    }
}

}  // namespace corvane
