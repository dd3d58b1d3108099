/*
 * Tests how the engine counts tries when a server fails, stops honouring ranges, or loses
 * connections while a task is paused. Each test gets a fresh fixture with its own temporary folder
 * and engine. A StreamTestServer decides faults per request through SetFaults. Every test ends by
 * comparing the written file with the expected stream by SHA-256. Counters shared with the
 * server's handlers are atomic because those handlers run on the server's threads.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::DownloadProbe;
using testing::FileSha256;
using vesk_sim::StreamFaults;

class EngineRetryEdges : public ::testing::Test {
protected:
    std::string Destination(const std::string& name) const {
        return InternalPath(folder_.Path() / name);
    }
    testing::TempFolder folder_;
    MultiTaskDownloader engine_;
};

// A block may fail five times after its first try and still arrive; the sixth failure ends the
// task.
TEST_F(EngineRetryEdges, ABlockSurvivesFiveFailuresButNotSix) {
    // Each pair is a count of 500 replies for the second block's requests and the final status
    // expected.
    const std::pair<int, int> cases[] = {{5, 0}, {6, -1}};
    const int64_t size = 2 * BLOCK_SIZE + 9;
    for (const auto& [failures, expectedStatus] : cases) {
        SCOPED_TRACE(failures);
        // A new server per case starts the request counter and the recorded ranges fresh, while
        // engine_ and the destination name are reused.
        testing::StreamTestServer server;
        auto secondBlockRequests = std::make_shared<std::atomic<int>>(0);
        // The shared_ptr keeps the counter alive for as long as the server holds the handler, and
        // only requests whose Range starts at that offset are counted.
        server.SetFaults([failures, secondBlockRequests](const httplib::Request& request) {
            StreamFaults faults;
            if (request.get_header_value("Range").starts_with("bytes=1048576-") &&
                (*secondBlockRequests)++ < failures) {
                faults.errorStatus = 500;
            }
            return faults;
        });
        std::string destination = Destination("tries.flac");
        DownloadProbe probe;
        const int number =
            engine_.CreateTask(server.Url("tries", size), destination, 1, probe.Callback(), true);
        ASSERT_GT(number, 0);
        EXPECT_EQ(probe.WaitForFinal().status, expectedStatus);
        // Both cases expect six requests: with five failures the sixth succeeds, and with six the
        // sixth failure ends the task with no seventh try.
        EXPECT_EQ(secondBlockRequests->load(), 6);
        if (expectedStatus == 0) {
            EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("tries", size));
        } else {
            // The recorded failure must name the HTTP status that ended the task.
            EXPECT_EQ(engine_.GetTaskFailure(number),
                      (TaskFailure{TaskFailure::Kind::HttpStatus, 500, 0}));
        }
    }
}

// Block 1 arrives as asked; then the server starts answering ranges with the whole file. Every
// byte comes again through that one reply, and no report ever counts more than the file.
TEST_F(EngineRetryEdges, ProgressNeverPassesTheTotalWhenTheServerStopsHonouringRanges) {
    testing::StreamTestServer server;
    // A range starting at 0 is served as asked, and any later block receives the whole file
    // instead.
    server.SetFaults([](const httplib::Request& request) {
        StreamFaults faults;
        faults.ignoreRange = request.has_header("Range") &&
                             !request.get_header_value("Range").starts_with("bytes=0-");
        return faults;
    });
    const int64_t size = 3 * BLOCK_SIZE + 21;
    std::string destination = Destination("switch.flac");
    DownloadProbe probe;
    ASSERT_GT(
        engine_.CreateTask(server.Url("switch", size), destination, 1, probe.Callback(), true), 0);
    const auto end = probe.WaitForFinal();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.downloaded, size);
    const auto [maxDownloaded, maxTotal] = probe.MaxDownloadedAndTotal();
    // The largest progress value the probe recorded is expected to stay below size, while the
    // final report carries exactly size.
    EXPECT_LT(maxDownloaded, size);
    EXPECT_EQ(maxTotal, size);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("switch", size));
}

// Each reply is cut after 64 KiB, and the task is paused inside every reply: a connection lost
// while paused is the pause's doing and costs no try, however often it happens.
TEST_F(EngineRetryEdges, ConnectionsLostWhilePausedCostNoTries) {
    testing::StreamTestServer server;
    // Every reply is cut after 64 KiB, so each block needs many connections.
    server.SetFaults([](const httplib::Request&) {
        StreamFaults faults;
        faults.cutAfterBytes = 64 * 1024;
        return faults;
    });
    const int64_t size = BLOCK_SIZE + 100;
    std::string destination = Destination("naps.mp3");
    DownloadProbe probe;
    const ProgressCallback forward = probe.Callback();
    MultiTaskDownloader* engine = &engine_;
    std::atomic<int> pauses{0};
    // On every running report (status 1), the callback pauses the task and counts the pause before
    // forwarding the report to the probe.
    const int number = engine_.CreateTask(
        server.Url("naps", size), destination, 1,
        [&, engine](int task, int status, int64_t total, int64_t downloaded) {
            if (status == 1) {
                engine->PauseTask(task);
                ++pauses;
            }
            forward(task, status, total, downloaded);
        },
        true);
    ASSERT_GT(number, 0);
    std::atomic<bool> done{false};
    // Without this thread, the first pause would leave the task paused for good; it resumes the
    // task every 20 ms until the final report.
    std::thread waker([&] {
        while (!done) {
            std::this_thread::sleep_for(20ms);
            engine->ResumeTask(number);
        }
    });
    const auto end = probe.WaitForFinal();
    // done is set before the join, so the waker's loop ends.
    done = true;
    waker.join();
    EXPECT_EQ(end.status, 0);
    // More than 12 pauses and more than 12 range requests go well past the six tries a block gets,
    // so finishing shows that connections lost while paused were not counted as tries.
    EXPECT_GT(pauses.load(), 2 * 6);
    EXPECT_GT(server.Ranges().size(), 6u + 6u);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("naps", size));
}

}  // namespace
}  // namespace corvane
