/*
 * Drives pause, resume and stop on a MultiTaskDownloader against a local test server, then checks
 * the file that results. The fixture slows every connection so that control calls land while
 * blocks are still arriving. DownloadProbe records progress and the final report, and
 * WaitForProgress polls it. Each test makes a task with CreateTask, whose last argument starts it
 * at once when true and leaves it paused when false. Each result is judged by the engine's task
 * state, the probe and the SHA-256 of the written file.
 */
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "download/engine/partial_path.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::DownloadProbe;
using testing::FileSha256;

// Blocks served at 2 MiB/s per connection, so that a control call lands in the middle of them.
class EngineControl : public ::testing::Test {
protected:
    // At 2 MiB/s a BLOCK_SIZE block of 1 MiB takes about half a second per connection.
    EngineControl() {
        server_.SetFaults([](const httplib::Request&) {
            vesk_sim::StreamFaults faults;
            faults.rateLimitBytesPerSecond = 2 * 1024 * 1024;
            return faults;
        });
    }
    std::string Destination(const std::string& name) const {
        return InternalPath(folder_.Path() / name);
    }
    // Waits until the task has written at least bytes (or 10 s pass).
    static void WaitForProgress(DownloadProbe& probe, int64_t bytes) {
        // 1000 polls of 10 ms give the 10 s limit. On timeout it returns quietly, and the test's
        // later checks fail instead.
        for (int i = 0; i < 1000 && probe.LastDownloaded() < bytes; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }

    testing::TempFolder folder_;
    testing::StreamTestServer server_;
    MultiTaskDownloader engine_;
};

TEST_F(EngineControl, PauseInsideABlockAndResumeGivesTheSameFile) {
    const int64_t size = 3 * BLOCK_SIZE + 777;
    std::string destination = Destination("paused.flac");
    DownloadProbe probe;
    const int number =
        engine_.CreateTask(server_.Url("paused", size), destination, 2, probe.Callback(), true);
    ASSERT_GT(number, 0);
    WaitForProgress(probe, BLOCK_SIZE / 2);
    engine_.PauseTask(number);
    // The state reads Pause as soon as PauseTask returns, even while a worker may still be
    // finishing a write.
    EXPECT_EQ(engine_.GetTaskState(number), EngineTaskState::Pause);
    // The first 300 ms let writes already under way settle; only the 700 ms after that must show
    // no change.
    std::this_thread::sleep_for(300ms);
    const int64_t whilePaused = probe.LastDownloaded();
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(probe.LastDownloaded(), whilePaused);  // nothing is written while paused
    EXPECT_LT(whilePaused, size);
    engine_.ResumeTask(number);
    const auto final = probe.WaitForFinal();
    EXPECT_EQ(final.status, 0);
    EXPECT_EQ(final.downloaded, size);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("paused", size));
}

// Longer than the server keeps an idle connection (5 s): the worker's connection is gone when it
// resumes, and it fetches the rest of its block again from where it stopped.
TEST_F(EngineControl, APauseThatOutlastsTheConnectionStillGivesTheSameFile) {
    const int64_t size = 2 * BLOCK_SIZE + 5;
    std::string destination = Destination("long.flac");
    DownloadProbe probe;
    const int number =
        engine_.CreateTask(server_.Url("long", size), destination, 2, probe.Callback(), true);
    ASSERT_GT(number, 0);
    WaitForProgress(probe, BLOCK_SIZE / 4);
    engine_.PauseAllTasks();
    // 6.5 s is past the server's 5 s idle limit, so every worker's connection is closed before the
    // resume.
    std::this_thread::sleep_for(6500ms);
    engine_.ResumeAllTasks();
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("long", size));
}

TEST_F(EngineControl, StopEndsWithoutAFinalReportAndKeepsThePartialApart) {
    const int64_t size = 4 * BLOCK_SIZE;
    std::string destination = Destination("stopped.flac");
    DownloadProbe probe;
    const int number =
        engine_.CreateTask(server_.Url("stopped", size), destination, 2, probe.Callback(), true);
    ASSERT_GT(number, 0);
    WaitForProgress(probe, 100000);
    engine_.StopTask(number);
    // 99 is the probe's answer when no final report comes within 3 s: a stopped task sends none.
    EXPECT_EQ(probe.WaitForFinal(3s).status, 99);
    EXPECT_EQ(engine_.GetTaskState(number), EngineTaskState::Stop);
    EXPECT_FALSE(std::filesystem::exists(NativePath(destination)));
    // The partial keeps its own name at the full 4 * BLOCK_SIZE bytes, while nothing exists under
    // the destination name.
    EXPECT_EQ(std::filesystem::file_size(NativePath(PartialPathFor(destination))),
              static_cast<uint64_t>(size));
    // A stopped task stays stopped.
    engine_.ResumeTask(number);
    EXPECT_EQ(engine_.GetTaskState(number), EngineTaskState::Stop);
}

TEST_F(EngineControl, ATaskCreatedPausedFetchesNothingUntilResumed) {
    const int64_t size = BLOCK_SIZE + 1;
    std::string destination = Destination("waiting.mp3");
    DownloadProbe probe;
    const int number =
        engine_.CreateTask(server_.Url("waiting", size), destination, 3, probe.Callback(), false);
    ASSERT_GT(number, 0);
    // Created with start false, the task is paused from the start.
    EXPECT_EQ(engine_.GetTaskState(number), EngineTaskState::Pause);
    std::this_thread::sleep_for(300ms);
    // The size request is the only entry in the server's range log; no block has been asked for.
    EXPECT_EQ(server_.Ranges().size(), 1u);  // only the size request
    engine_.ResumeTask(number);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("waiting", size));
}

TEST_F(EngineControl, ControlCallsOnEndedOrUnknownTasksAreIgnored) {
    std::string destination = Destination("done.mp3");
    DownloadProbe probe;
    const int number =
        engine_.CreateTask(server_.Url("done", 1000), destination, 1, probe.Callback(), true);
    ASSERT_GT(number, 0);
    ASSERT_EQ(probe.WaitForFinal().status, 0);
    // The finished task's own number, 0, -1 and a number never given out are each tried.
    for (int target : {number, 0, -1, number + 1}) {
        engine_.PauseTask(target);
        engine_.StopTask(target);
        engine_.ResumeTask(target);
    }
    engine_.PauseAllTasks();
    engine_.StopAllTasks();
    engine_.ResumeAllTasks();
    // A task that finished reads as Run, and an unknown number reads as Failed.
    EXPECT_EQ(engine_.GetTaskState(number), EngineTaskState::Run);
    EXPECT_EQ(engine_.GetTaskState(number + 1), EngineTaskState::Failed);
    // None of the calls caused a second final report.
    EXPECT_EQ(probe.FinalCount(), 1u);
}

// A progress callback may steer its own task: it runs under the task's lock, and the control
// call must not wait for that lock.
TEST_F(EngineControl, APauseFromInsideTheProgressCallbackTakesEffect) {
    // Without the rate limit the task runs at full speed, so only the pause made in the callback
    // can stop it short of the end.
    server_.SetFaults(nullptr);
    MultiTaskDownloader* engine = &engine_;
    std::atomic<int> number{0};
    std::atomic<int> reports{0};
    std::string destination = Destination("self.flac");
    number = engine_.CreateTask(
        server_.Url("self", 2 * BLOCK_SIZE), destination, 1,
        [&](int task, int status, int64_t, int64_t) {
            // Only the first progress report pauses; any report that came after the pause would
            // raise reports past 1.
            if (status == 1 && ++reports == 1) {
                engine->PauseTask(task);
            }
        },
        true);
    ASSERT_GT(number.load(), 0);
    // Waits up to 5 s for the pause to show, then 200 ms more to catch any report that still
    // follows it.
    for (int i = 0; i < 500 && engine_.GetTaskState(number) != EngineTaskState::Pause; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(engine_.GetTaskState(number), EngineTaskState::Pause);
    EXPECT_EQ(reports.load(), 1);
    // The paused task is stopped so the test does not end with it still pending.
    engine_.StopTask(number);
}

}  // namespace
}  // namespace corvane
