#include "download/engine/engine_task.h"

#include <vector>

namespace corvane {
namespace {

thread_local EngineTask* taskLockedByThisThread = nullptr;

}  // namespace

ProgressReportScope::ProgressReportScope(EngineTask& task) : previous_(taskLockedByThisThread) {
    taskLockedByThisThread = &task;
}

ProgressReportScope::~ProgressReportScope() {
    taskLockedByThisThread = previous_;
}

void ChangeTaskState(EngineTask& task, EngineTaskState state) {
    std::unique_lock guard(task.lock, std::defer_lock);
    if (taskLockedByThisThread != &task) {
        guard.lock();
    }
    const EngineTaskState current = task.state.load();
    if (task.ended || current == EngineTaskState::Stop || current == EngineTaskState::Failed) {
        return;
    }
    task.state = state;
    task.changed.notify_all();
}

void TaskSupervisor(EngineTask& task) {
    std::vector<std::thread> workers;
    {
        std::unique_lock guard(task.lock);
        // A task created paused opens no connection until it is resumed.
        task.changed.wait(guard, [&] { return task.state != EngineTaskState::Pause; });
        if (task.state == EngineTaskState::Run) {
            for (int i = 0; i < task.threadCount; ++i) {
                try {
                    workers.emplace_back(BlockWorker, std::ref(task));
                    ++task.running;
                } catch (const std::system_error&) {
                    task.state = EngineTaskState::Failed;
                    task.changed.notify_all();
                    break;
                }
            }
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }

    EngineTaskState outcome;
    int64_t downloaded;
    bool complete;
    {
        std::lock_guard guard(task.lock);
        complete = task.wholeFileDone || task.blocksDone == task.blockCount;
        outcome = task.state;
        if (outcome == EngineTaskState::Pause) {
            outcome = EngineTaskState::Run;  // paused after its last block: it is finished
        }
        downloaded = task.downloaded;
    }
    // A whole file goes on the disk first and then takes the final name in one rename, so the
    // final path never holds part of a file, and a song already there stays until then.
    const bool placed = outcome == EngineTaskState::Run && complete && task.file.Sync() &&
                        (task.file.Close(), MoveFileOver(task.partialPath, task.finalPath));
    task.file.Close();
    {
        std::lock_guard guard(task.lock);
        if (placed) {
            outcome = EngineTaskState::Run;
        } else if (outcome == EngineTaskState::Run || task.state == EngineTaskState::Failed) {
            outcome = EngineTaskState::Failed;
        } else {
            outcome = task.state;  // stopped meanwhile
        }
        task.state = outcome;
        task.ended = true;
        task.changed.notify_all();
    }
    if (task.callback && outcome == EngineTaskState::Failed) {
        task.callback(task.number, -1, 0, 0);
    } else if (task.callback && outcome == EngineTaskState::Run) {
        task.callback(task.number, 0, task.totalSize, downloaded);
    }
    task.supervisorDone = true;
}

}  // namespace corvane
