/*
 * Keeps a moving average of download speed for each running task, built from samples of its byte
 * count. SampleDownloadList runs once per timer tick: it reads the running rows of the download
 * list, takes their figures from the task table, samples each one and drops the tracks of every
 * task it did not sample. BytesPerSecond divides the bytes gained between the oldest and newest
 * kept points by the time between them. RowText, RateText and TimeLeftText format the results for
 * the list.
 */
#include "download/transfer_rates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "app/main_lists.h"
#include "download/download_queue.h"

namespace corvane {

TransferRates::TransferRates(Clock::duration window) : window_(window) {}

void TransferRates::Sample(int taskNumber, int64_t downloaded, int64_t total,
                           Clock::time_point now) {
    Track& track = tasks_[taskNumber];
    // A count that falls, or a time earlier than the last point, clears the track so the average
    // never spans two different downloads.
    if (!track.points.empty() &&
        (downloaded < track.points.back().downloaded || now < track.points.back().time)) {
        track.points.clear();
    }
    track.total = total;
    track.points.push_back(Point{now, downloaded});
    // Keep the newest point at least a window old, so the average spans the whole window.
    while (track.points.size() > 2 && now - track.points[1].time >= window_) {
        track.points.pop_front();
    }
}

void TransferRates::Forget(int taskNumber) {
    tasks_.erase(taskNumber);
}

std::optional<double> TransferRates::BytesPerSecond(int taskNumber) const {
    const auto found = tasks_.find(taskNumber);
    if (found == tasks_.end() || found->second.points.size() < 2) {
        return std::nullopt;
    }
    const Point& first = found->second.points.front();
    const Point& last = found->second.points.back();
    const double seconds = std::chrono::duration<double>(last.time - first.time).count();
    // Two points with the same time stamp give zero seconds, which would divide by zero.
    if (seconds <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(last.downloaded - first.downloaded) / seconds;
}

double TransferRates::TotalBytesPerSecond() const {
    double total = 0;
    for (const auto& [taskNumber, track] : tasks_) {
        total += BytesPerSecond(taskNumber).value_or(0);
    }
    return total;
}

std::string TransferRates::RowText(int taskNumber) const {
    const std::optional<double> rate = BytesPerSecond(taskNumber);
    if (!rate) {
        return {};
    }
    const Track& track = tasks_.at(taskNumber);
    // A total at or below the newest count makes the remaining bytes zero or less, which
    // TimeLeftText shows as 0:00.
    return RateText(*rate) + " " +
           TimeLeftText(track.total - track.points.back().downloaded, *rate);
}

void TransferRates::SampleDownloadList(const ListModel& downloadList, DownloadTaskTable& table,
                                       Clock::time_point now) {
    std::set<int> running;
    for (int row = 0; row < downloadList.RowCount(); ++row) {
        if (downloadList.Cell(row, kDownloadStateColumn) != kStateRunning) {
            continue;
        }
        // A row whose task the table cannot find is not sampled, so the erase below drops its
        // track.
        const int taskNumber = std::atoi(downloadList.Cell(row, kDownloadIdColumn).c_str());
        if (const DownloadTask* task = table.Find(taskNumber)) {
            Sample(taskNumber, task->downloaded.load(std::memory_order_relaxed),
                   task->total.load(std::memory_order_relaxed), now);
            running.insert(taskNumber);
        }
    }
    // Removes the tracks of tasks that were not sampled this tick, such as paused ones, so their
    // old points never feed a later average.
    std::erase_if(tasks_, [&running](const auto& entry) { return !running.contains(entry.first); });
}

std::string RateText(double bytesPerSecond) {
    const double perSecond = std::max(bytesPerSecond, 0.0);
    char text[32];
    // Below 1024 * 1024 bytes the speed is cut to whole kilobytes: 524288 B/s shows "512K/s".
    // Above it, 1536000 B/s shows "1.5M/s".
    if (perSecond < 1048576.0) {
        std::snprintf(text, sizeof text, "%dK/s", static_cast<int>(perSecond / 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.1fM/s", perSecond / 1048576.0);
    }
    return text;
}

std::string TimeLeftText(int64_t remaining, double bytesPerSecond) {
    if (remaining <= 0) {
        return "0:00";
    }
    // The negated test also catches NaN, and any speed under one byte per second shows dashes.
    if (!(bytesPerSecond >= 1.0)) {
        return "--:--";
    }
    const double exact = std::ceil(static_cast<double>(remaining) / bytesPerSecond);
    // The time is capped at 99:59:59. Example: 104857600 bytes at 1048576 B/s take 100 s, which
    // shows as "1:40".
    const int64_t seconds = exact > 359999.0 ? 359999 : static_cast<int64_t>(exact);
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    }
    return text;
}

}  // namespace corvane
