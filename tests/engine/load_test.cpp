#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// The thread stacks this process has mapped: a thread that ended but was never joined keeps its
// stack, megabytes of address space and the pages it touched, until it is joined. Stacks are the
// writable anonymous mappings of the default stack size (its guard page is a mapping of its own).
int MappedThreadStacks() {
    std::ifstream maps("/proc/self/maps");
    int stacks = 0;
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) == 3 &&
            std::string_view(permissions) == "rw-p" && end - start == 8 * 1024 * 1024 &&
            line.find('/') == std::string::npos) {
            ++stacks;
        }
    }
    return stacks;
}

// A long list is created well ahead of its downloads' ends, as a playlist's songs are: the
// threads of the tasks that ended are let go as they end, not kept until the next creation.
TEST(EngineLoad, EndedTasksLeaveNoThreadsBehindWithoutFurtherCreations) {
    constexpr int kTasks = 40;
    testing::TempFolder folder;
    testing::StreamTestServer server;
    MultiTaskDownloader engine;
    const auto download = [&](int i, bool start) {
        auto probe = std::make_unique<testing::DownloadProbe>();
        std::string destination = InternalPath(folder.Path() / ("s" + std::to_string(i) + ".mp3"));
        const int number = engine.CreateTask(server.Url("s" + std::to_string(i), BLOCK_SIZE / 4),
                                             destination, 2, probe->Callback(), start);
        EXPECT_GT(number, 0);
        return std::pair(number, std::move(probe));
    };
    // One download first, so that the server's threads and the engine's first connection are
    // there before the count.
    EXPECT_EQ(download(kTasks, true).second->WaitForFinal(std::chrono::seconds(60)).status, 0);
    const int before = MappedThreadStacks();
    std::vector<std::pair<int, std::unique_ptr<testing::DownloadProbe>>> tasks;
    for (int i = 0; i < kTasks; ++i) {
        tasks.push_back(download(i, false));
    }
    for (auto& [number, probe] : tasks) {
        engine.ResumeTask(number);
        EXPECT_EQ(probe->WaitForFinal(std::chrono::seconds(60)).status, 0);
    }
    // The last supervisors to end may still be on their way out; none of the others is left.
    int kept = MappedThreadStacks() - before;
    for (int i = 0; i < 100 && kept > 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kept = MappedThreadStacks() - before;
    }
    EXPECT_LE(kept, 3) << kept << " thread stacks kept after " << kTasks << " tasks ended";
}

}  // namespace
}  // namespace corvane
