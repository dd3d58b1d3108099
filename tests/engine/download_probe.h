/*
 * Turns one task's progress callbacks into state a test can read and wait on. Callback gives the
 * engine a function that works under one mutex: a status 1 report counts as progress, and any
 * other status is stored as a final report and wakes WaitForFinal. The getters read the same
 * fields under that mutex.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "download/engine/multi_task_downloader.h"
#include "support/file_sha256.h"

namespace corvane::testing {

// Collects one task's progress reports and waits for its final one.
class DownloadProbe {
public:
    [[nodiscard]] ProgressCallback Callback() {
        // The function captures this, so the probe must outlive every callback the engine makes
        // for the task.
        return [this](int number, int status, int64_t total, int64_t downloaded) {
            std::lock_guard guard(mutex_);
            if (status == 1) {
                ++progressReports_;
                lastDownloaded_ = downloaded;
                maxDownloaded_ = std::max(maxDownloaded_, downloaded);
                if (total != 0 && total > maxTotal_) {
                    maxTotal_ = total;
                }
                return;
            }
            // Every status other than 1 counts as final and is kept, so a second final report
            // shows up in FinalCount.
            finals_.push_back({number, status, total, downloaded});
            ended_.notify_all();
        };
    }

    struct Final {
        int number = 0;
        int status = 0;
        int64_t total = 0;
        int64_t downloaded = 0;
    };

    // The final report, or status 99 when none came within the timeout.
    [[nodiscard]] Final WaitForFinal(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock guard(mutex_);
        if (!ended_.wait_for(guard, timeout, [&] { return !finals_.empty(); })) {
            return Final{0, 99, 0, 0};
        }
        // The first final report is returned even when more came after it.
        return finals_.front();
    }
    [[nodiscard]] size_t FinalCount() {
        std::lock_guard guard(mutex_);
        return finals_.size();
    }
    [[nodiscard]] int64_t LastDownloaded() {
        std::lock_guard guard(mutex_);
        return lastDownloaded_;
    }
    // The most any progress report said was downloaded, and the largest total it named.
    [[nodiscard]] std::pair<int64_t, int64_t> MaxDownloadedAndTotal() {
        std::lock_guard guard(mutex_);
        return {maxDownloaded_, maxTotal_};
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Final> finals_;
    int progressReports_ = 0;
    int64_t lastDownloaded_ = 0;
    int64_t maxDownloaded_ = 0;
    int64_t maxTotal_ = 0;
};

}  // namespace corvane::testing
