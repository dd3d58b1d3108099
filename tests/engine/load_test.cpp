#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

TEST(EngineLoad, TwentyTasksOfEightThreadsAtOnceAllEndWithTheirOwnFile) {
    constexpr int kTasks = 20;
    constexpr int64_t kSize = 8 * BLOCK_SIZE - 3;
    testing::TempFolder folder;
    testing::StreamTestServer server;
    MultiTaskDownloader engine;
    std::vector<std::unique_ptr<testing::DownloadProbe>> probes;
    std::vector<std::string> destinations;
    std::vector<std::thread> creators;
    std::vector<int> numbers(kTasks, 0);
    for (int i = 0; i < kTasks; ++i) {
        probes.push_back(std::make_unique<testing::DownloadProbe>());
        destinations.push_back(
            InternalPath(folder.Path() / ("song" + std::to_string(i) + ".flac")));
    }
    // Tasks are created from several threads at once, as request threads do.
    for (int i = 0; i < kTasks; ++i) {
        creators.emplace_back([&, i] {
            numbers[i] = engine.CreateTask(server.Url("song" + std::to_string(i), kSize),
                                           destinations[i], 8, probes[i]->Callback(), true);
        });
    }
    for (std::thread& creator : creators) {
        creator.join();
    }
    std::vector<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(sorted[i], i + 1);  // every number once
    }
    for (int i = 0; i < kTasks; ++i) {
        SCOPED_TRACE(i);
        const auto final = probes[i]->WaitForFinal(std::chrono::seconds(300));
        EXPECT_EQ(final.number, numbers[i]);
        EXPECT_EQ(final.status, 0);
        EXPECT_EQ(testing::FileSha256(NativePath(destinations[i])),
                  vesk_sim::StreamSha256("song" + std::to_string(i), kSize));
    }
}

}  // namespace
}  // namespace corvane
