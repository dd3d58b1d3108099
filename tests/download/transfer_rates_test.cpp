#include "download/transfer_rates.h"

#include <gtest/gtest.h>

#include "app/main_lists.h"
#include "download/download_queue.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Clock = TransferRates::Clock;

TEST(TransferRates, SpeedIsAnAverageOverTheWindowNotTheLastStep) {
    TransferRates rates(5s);
    const Clock::time_point start{};
    EXPECT_FALSE(rates.BytesPerSecond(1).has_value());
    rates.Sample(1, 0, 10'000'000, start);
    EXPECT_FALSE(rates.BytesPerSecond(1).has_value());  // one point: no speed yet
    EXPECT_EQ(rates.RowText(1), "");
    // 1 MB/s for four seconds, then a second with nothing.
    for (int s = 1; s <= 4; ++s) {
        rates.Sample(1, s * 1'000'000, 10'000'000, start + s * 1s);
    }
    rates.Sample(1, 4'000'000, 10'000'000, start + 5s);
    EXPECT_DOUBLE_EQ(*rates.BytesPerSecond(1), 800'000.0);  // 4 MB over 5 s, not 0
    // Older points fall out of the window.
    for (int s = 6; s <= 10; ++s) {
        rates.Sample(1, 4'000'000 + (s - 5) * 200'000, 10'000'000, start + s * 1s);
    }
    EXPECT_DOUBLE_EQ(*rates.BytesPerSecond(1), 200'000.0);
    EXPECT_EQ(rates.RowText(1), "195K/s 0:25");  // 5 MB left at 200 kB/s

    // A count that goes backwards (the task made anew) starts afresh.
    rates.Sample(1, 1000, 10'000'000, start + 11s);
    EXPECT_FALSE(rates.BytesPerSecond(1).has_value());
    rates.Forget(1);
    EXPECT_FALSE(rates.AnyRunning());
}

TEST(TransferRates, TextsOfSpeedAndTimeLeft) {
    struct Case {
        int64_t remaining;
        double rate;
        const char* speed;
        const char* left;
    };
    const Case cases[] = {
        {0, 1000, "0K/s", "0:00"},
        {1, 0, "0K/s", "--:--"},  // nothing moves
        {1048576, 1048576, "1.0M/s", "0:01"},
        {1048577, 1048576, "1.0M/s", "0:02"},  // a started second counts
        {3600 * 1000, 1000, "0K/s", "1:00:00"},
        {59 * 2048 + 1, 2048, "2K/s", "1:00"},
        {int64_t{1} << 50, 1, "0K/s", "99:59:59"},  // capped
        {500, -5, "0K/s", "--:--"},
        {10, 1.5 * 1048576, "1.5M/s", "0:01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RateText(c.rate), c.speed) << c.rate;
        EXPECT_EQ(TimeLeftText(c.remaining, c.rate), c.left) << c.remaining << " " << c.rate;
    }
}

// The figures come from the task table; only rows that read "正在下载" are measured, and a
// paused row's pause never counts against its speed.
TEST(TransferRates, SamplesTheRunningRowsOfTheDownloadList) {
    MainLists lists;
    DownloadTaskTable table;
    const auto addRow = [&](int task, std::string_view state) {
        table.Add(task, "http://s/x", "C:\\d\\" + std::to_string(task) + ".mp3");
        lists.download.AddRow({{"", "n", std::string(state), "", "", std::to_string(task)}});
    };
    addRow(1, kStateRunning);
    addRow(2, kStatePaused);
    addRow(3, kStateRunning);
    TransferRates rates(5s);
    const Clock::time_point start{};
    for (int s = 0; s <= 2; ++s) {
        table.OnTaskProgress(1, 1, 9'000'000, s * 300'000);
        table.OnTaskProgress(2, 1, 9'000'000, s * 900'000);
        table.OnTaskProgress(3, 1, 9'000'000, s * 100'000);
        rates.SampleDownloadList(lists.download, table, start + s * 1s);
    }
    EXPECT_DOUBLE_EQ(*rates.BytesPerSecond(1), 300'000.0);
    EXPECT_FALSE(rates.BytesPerSecond(2).has_value());
    EXPECT_DOUBLE_EQ(rates.TotalBytesPerSecond(), 400'000.0);

    lists.download.SetCell(0, kDownloadStateColumn, std::string(kStatePaused));
    rates.SampleDownloadList(lists.download, table, start + 3s);
    EXPECT_FALSE(rates.BytesPerSecond(1).has_value());
    lists.download.RemoveRow(2);
    rates.SampleDownloadList(lists.download, table, start + 4s);
    EXPECT_FALSE(rates.AnyRunning());
}

}  // namespace
}  // namespace corvane
