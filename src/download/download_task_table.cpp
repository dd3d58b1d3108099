/*
 * Keeps one record per engine task number and the save paths reserved for tasks not yet recorded,
 * all guarded by one mutex. ClaimPath reserves a path, Add turns that reservation into the
 * record's own hold, and ReleasePath drops a reservation that never became a record. Engine
 * threads report through OnTaskProgress, which updates the record's atomics outside the lock and
 * then calls the end listener for finished or failed tasks.
 */
#include "download/download_task_table.h"

namespace corvane {

DownloadTask& DownloadTaskTable::Add(int taskNumber, std::string address, std::string path,
                                     SongSource song) {
    std::lock_guard lock(mutex_);
    // operator[] makes an empty slot for a new number; a repeated Add returns the existing record
    // unchanged and consumes no reservation.
    auto& slot = tasks_[taskNumber];
    if (!slot) {
        slot = std::make_unique<DownloadTask>();
        slot->address = std::move(address);
        slot->path = std::move(path);
        slot->song = std::move(song);
        const auto claim = claimedPaths_.find(slot->path);
        // The record now holds the path (holdsPath starts true), so one reservation count is
        // dropped; a path claimed twice keeps one count left.
        if (claim != claimedPaths_.end() && --claim->second == 0) {
            claimedPaths_.erase(claim);
        }
    }
    return *slot;
}

DownloadTask* DownloadTaskTable::Find(int taskNumber) {
    std::lock_guard lock(mutex_);
    const auto found = tasks_.find(taskNumber);
    return found == tasks_.end() ? nullptr : found->second.get();
}

bool DownloadTaskTable::Empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

void DownloadTaskTable::OnTaskProgress(int taskNumber, int status, int64_t total,
                                       int64_t downloaded) {
    // Find locks only for the lookup; the stores below are atomic, and records never move, so the
    // pointer stays valid.
    DownloadTask* task = Find(taskNumber);
    if (task == nullptr) {
        return;
    }
    task->total.store(total, std::memory_order_relaxed);
    task->downloaded.store(downloaded, std::memory_order_relaxed);
    task->status.store(status, std::memory_order_relaxed);
    // Only a finished task frees its path; a failed one (-1) keeps holding it.
    if (status == 0) {
        task->holdsPath.store(false, std::memory_order_release);
    }
    if (status != 1) {
        task->ended.store(true, std::memory_order_release);
        // The listener is copied under the lock and called after it is released, so the listener
        // may call back into the table without deadlocking on the non-recursive mutex.
        std::function<void(int)> listener;
        {
            std::lock_guard lock(mutex_);
            listener = endListener_;
        }
        if (listener) {
            listener(taskNumber);
        }
    }
}

void DownloadTaskTable::SetEndListener(std::function<void(int taskNumber)> listener) {
    std::lock_guard lock(mutex_);
    endListener_ = std::move(listener);
}

// Takes no lock itself; the caller must already hold mutex_, as ClaimPath does.
bool DownloadTaskTable::PathInUse(const std::string& path) const {
    if (claimedPaths_.contains(path)) {
        return true;
    }
    for (const auto& [number, task] : tasks_) {
        if (task->path == path && task->holdsPath.load(std::memory_order_acquire)) {
            return true;
        }
    }
    return false;
}

std::string DownloadTaskTable::ClaimPath(std::string_view path) {
    std::lock_guard lock(mutex_);
    const std::string wanted(path);
    std::string candidate = wanted;
    // The number goes before the extension: after the last "." of the last path element.
    const auto slash = wanted.rfind('\\');
    const auto dot = wanted.rfind('.');
    // For "C:\music\x.mp3" the cut falls before ".mp3", giving "C:\music\x (2).mp3"; for
    // "C:\a.b\song" the dot lies before the last slash, so " (2)" is appended at the end.
    const size_t cut = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? dot
                           : wanted.size();
    for (int copy = 2; PathInUse(candidate); ++copy) {
        candidate = wanted.substr(0, cut) + " (" + std::to_string(copy) + ")" + wanted.substr(cut);
    }
    // Counted, so each claim needs its own Add or ReleasePath before the path is free.
    ++claimedPaths_[candidate];
    return candidate;
}

void DownloadTaskTable::ReleasePath(std::string_view path) {
    std::lock_guard lock(mutex_);
    const auto claim = claimedPaths_.find(std::string(path));
    if (claim != claimedPaths_.end() && --claim->second == 0) {
        claimedPaths_.erase(claim);
    }
}

void DownloadTaskTable::LetGoOfPath(int taskNumber) {
    if (DownloadTask* task = Find(taskNumber)) {
        task->holdsPath.store(false, std::memory_order_release);
    }
}

}  // namespace corvane
