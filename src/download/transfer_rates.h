#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "app/list_model.h"
#include "download/download_task_table.h"

namespace corvane {

// Download speeds, each a moving average over the last few seconds of the figures the engine
// wrote into the task table. Fed by the download list's timer; UI thread only.
class TransferRates {
public:
    using Clock = std::chrono::steady_clock;

    explicit TransferRates(Clock::duration window = std::chrono::seconds(5));

    // The bytes a running task has at one moment. A count that goes backwards (the task was made
    // anew) starts its average afresh.
    void Sample(int taskNumber, int64_t downloaded, int64_t total, Clock::time_point now);
    // The task no longer runs: its average ends, so that a pause never counts as slow.
    void Forget(int taskNumber);

    // Bytes per second over the window; nothing until two samples lie apart in time.
    [[nodiscard]] std::optional<double> BytesPerSecond(int taskNumber) const;
    // The sum over every task with a speed.
    [[nodiscard]] double TotalBytesPerSecond() const;
    // Whether any task is being measured, that is running.
    [[nodiscard]] bool AnyRunning() const { return !tasks_.empty(); }
    // "1.2M/s 0:35": the speed and the time left; empty until the task has a speed.
    [[nodiscard]] std::string RowText(int taskNumber) const;

    // Samples every row of the download list that reads "正在下载" from its task's record and
    // forgets every other task.
    void SampleDownloadList(const ListModel& downloadList, DownloadTaskTable& table,
                            Clock::time_point now);

private:
    struct Point {
        Clock::time_point time;
        int64_t downloaded = 0;
    };
    struct Track {
        std::deque<Point> points;
        int64_t total = 0;
    };

    Clock::duration window_;
    std::map<int, Track> tasks_;
};

// A speed as the download list shows it: whole kilobytes below one megabyte per second
// ("512K/s"), one decimal above ("1.2M/s").
[[nodiscard]] std::string RateText(double bytesPerSecond);
// The time the remaining bytes take at a speed: "m:ss", or "h:mm:ss" from an hour on;
// "--:--" when nothing moves.
[[nodiscard]] std::string TimeLeftText(int64_t remaining, double bytesPerSecond);

}  // namespace corvane
