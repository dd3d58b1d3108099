#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "download/song_tags.h"

namespace corvane {

// What a task downloads, to resolve a fresh stream address when the old one is refused.
struct SongSource {
    std::string mid;
    int quality = 0;
};

// What the engine last reported for one task. Written by engine threads, read by the UI timer;
// total and downloaded may come from different reports, which only delays "100%" by a tick.
struct DownloadTask {
    std::atomic<int64_t> total{0};
    std::atomic<int64_t> downloaded{0};
    std::atomic<int> status{0};  // 1 progress, 0 finished, -1 failed
    std::atomic<bool> ended{false};
    // Whether the task still holds its path against new downloads: until it finishes, is deleted
    // or is made anew under another number. A failed task keeps it, since "开始下载" restarts it
    // on the same path.
    std::atomic<bool> holdsPath{true};
    // Set once when the record is made.
    std::string address;
    std::string path;
    SongSource song;
    // Written into the file once it is whole; none when downloads are left as served.
    std::optional<SongTags> tags;
};

// The records of every created task, keyed by the engine's task number. Records are never
// removed and never move, so a reference stays valid while request threads add records.
class DownloadTaskTable {
public:
    // Makes the record of a task number (once), remembering where it downloads from and to.
    DownloadTask& Add(int taskNumber, std::string address, std::string path, SongSource song = {});

    // The record of a task number, or nullptr.
    [[nodiscard]] DownloadTask* Find(int taskNumber);
    [[nodiscard]] bool Empty() const;

    // The engine's progress report for a task; reports for unknown numbers are dropped.
    void OnTaskProgress(int taskNumber, int status, int64_t total, int64_t downloaded);
    // Called on the reporting engine thread, after the record is updated, whenever a task ends
    // (finished or failed), so that the queue can fill the freed place without waiting for its
    // timer. Empty for none.
    void SetEndListener(std::function<void(int taskNumber)> listener);

    // Reserves a save path for a new task: the path itself when no task holds it, otherwise the
    // first free "name (2).ext", "name (3).ext" ... A reservation ends with ReleasePath or when
    // the task's record is added; the record then holds the path until the task finishes or
    // LetGoOfPath is called for it. A finished song on disk is no claim.
    [[nodiscard]] std::string ClaimPath(std::string_view path);
    void ReleasePath(std::string_view path);
    // The task no longer holds its path: it was deleted, or made anew under another number.
    void LetGoOfPath(int taskNumber);

private:
    [[nodiscard]] bool PathInUse(const std::string& path) const;

    mutable std::mutex mutex_;
    std::map<int, std::unique_ptr<DownloadTask>> tasks_;
    std::map<std::string, int> claimedPaths_;  // reserved but not yet recorded
    std::function<void(int)> endListener_;
};

}  // namespace corvane
