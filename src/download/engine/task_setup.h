#pragma once

#include <functional>
#include <map>
#include <string>

#include "download/engine/progress_callback.h"

namespace corvane {

// What a caller gives a new or reopened task besides its address, path and thread count.
struct TaskSetup {
    ProgressCallback callback;
    bool start = true;  // false: created paused, opening no connection until resumed
    // The name the caller shows for the download, kept in the control file.
    std::string shownName;
    // The caller's own values, kept in the control file and given back by
    // FindUnfinishedDownloads, unread by the engine.
    std::map<std::string, std::string> notes;
    // Called at most once per task, on an engine thread, when the server refuses the address
    // with 403, 404 or 410 (a stream address expires): a fresh address, or "" to fail the task
    // with that status. It may take its time (a key request), but must not wait for the task.
    std::function<std::string()> refreshAddress;
    // Called at most once, on the supervisor thread, when every byte is written and synced and
    // the partial is closed, just before it is renamed over the final path: the caller's last
    // step on the whole file (song tags). It may replace the partial by a rename of its own;
    // the move goes ahead whatever it did.
    std::function<void(const std::string& partialPath)> beforeMove;
};

}  // namespace corvane
