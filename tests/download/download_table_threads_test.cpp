#include "download/download_task_table.h"

#include <gtest/gtest.h>

#include <thread>

namespace corvane {
namespace {

// Records are added on a request thread while engine threads report into earlier records and
// the timer reads them; a record never moves, so every reference stays good.
TEST(DownloadTaskTableThreads, GrowsWhileReportsArrive) {
    DownloadTaskTable table;
    constexpr int kTasks = 2000;
    DownloadTask& first = table.Add(1, "u", "p1");
    std::thread adder([&] {
        for (int n = 2; n <= kTasks; ++n) {
            table.Add(n, "u", "p" + std::to_string(n));
        }
    });
    std::thread reporter([&] {
        for (int i = 1; i <= 100000; ++i) {
            table.OnTaskProgress(1 + i % kTasks, 1, 1000, i % 1000);
        }
    });
    int64_t seen = 0;
    for (int i = 0; i < 100000; ++i) {
        seen = std::max<int64_t>(seen, first.downloaded.load());
        if (DownloadTask* task = table.Find(1 + i % kTasks)) {
            seen = std::max<int64_t>(seen, task->total.load());
        }
    }
    adder.join();
    reporter.join();
    EXPECT_EQ(table.Find(kTasks)->path, "p" + std::to_string(kTasks));
    EXPECT_LE(seen, 1000);
}

}  // namespace
}  // namespace corvane
