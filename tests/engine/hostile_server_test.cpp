#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/keep_alive_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::DownloadProbe;
using testing::FileSha256;
using vesk_sim::StreamFaults;

// Serves one stream over connections it keeps open, and starts every reply after the first on a
// connection with a few stray bytes: what a client sees when a server sent bytes past the end
// of a 206 and the connection was then used again.
class StrayBytesServer {
public:
    StrayBytesServer(std::string name, int64_t size)
        : name_(std::move(name)), size_(size), server_([this](const std::string& head, int reply) {
              return (reply > 0 ? std::string("\x17\x03stray") : std::string()) + Reply(head);
          }) {}

    [[nodiscard]] std::string Url() const { return server_.Base() + "/" + name_ + ".flac"; }
    [[nodiscard]] int Connections() const { return server_.Accepted(); }
    [[nodiscard]] int Requests() const { return server_.Requests(); }

private:
    std::string Reply(const std::string& head) const {
        int64_t first = 0;
        int64_t last = size_ - 1;
        const size_t range = head.find("Range:bytes=");
        if (range != std::string::npos) {
            first = std::stoll(head.substr(range + 12));
            last = std::min<int64_t>(size_ - 1, std::stoll(head.substr(head.find('-', range) + 1)));
        }
        std::string body(static_cast<size_t>(last - first + 1), '\0');
        vesk_sim::FillStreamBytes(name_, static_cast<uint64_t>(first), body.data(), body.size());
        std::string reply = range != std::string::npos
                                ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                      std::to_string(first) + "-" + std::to_string(last) + "/" +
                                      std::to_string(size_) + "\r\n"
                                : std::string("HTTP/1.1 200 OK\r\n");
        return reply + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::string name_;
    int64_t size_;
    testing::KeepAliveServer server_;  // last: its threads read the fields above
};

class EngineHostileServer : public ::testing::Test {
protected:
    std::string Destination(const std::string& name) const {
        return InternalPath(folder_.Path() / name);
    }
    testing::TempFolder folder_;
    MultiTaskDownloader engine_;
};

// A server may answer a range with fewer bytes than asked. Each such reply is progress: the rest
// is asked for until the block is whole, and no try is spent on it.
TEST_F(EngineHostileServer, AServerThatSendsHalfOfEveryRangeGivesTheRightFile) {
    testing::StreamTestServer server;
    server.SetFaults([](const httplib::Request&) {
        StreamFaults faults;
        faults.halfRanges = true;
        return faults;
    });
    const int64_t size = 3 * BLOCK_SIZE + 5;
    std::string destination = Destination("half.flac");
    DownloadProbe probe;
    ASSERT_GT(engine_.CreateTask(server.Url("half", size), destination, 2, probe.Callback(), true),
              0);
    const auto end = probe.WaitForFinal();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.downloaded, size);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("half", size));
    EXPECT_GT(server.Ranges().size(), 40u);  // about twenty replies a block
}

// Stray bytes in front of a reply on a kept-alive connection are a broken connection, not a
// refusal: the block is asked for again on a fresh one.
TEST_F(EngineHostileServer, StrayBytesAfterAReplyOnAReusedConnectionStillGiveTheRightFile) {
    const int64_t size = 3 * BLOCK_SIZE + 17;
    StrayBytesServer server("stray", size);
    std::string destination = Destination("stray.flac");
    DownloadProbe probe;
    ASSERT_GT(engine_.CreateTask(server.Url(), destination, 1, probe.Callback(), true), 0);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("stray", size));
    EXPECT_GE(server.Connections(), 4);  // the size request, then a fresh one per block
}

// A connection kept from the previous song carries stray bytes in front of its next reply: the
// next song's block is asked for again on a fresh connection and both files are right.
TEST_F(EngineHostileServer, StrayBytesOnAConnectionKeptFromThePreviousSongGiveTheRightFile) {
    const int64_t size = BLOCK_SIZE / 2;
    StrayBytesServer server("kept", size);
    // Both made first, as a download list does, so that the first song's connection is kept for
    // the second.
    DownloadProbe probes[2];
    std::string destinations[2] = {Destination("first.flac"), Destination("second.flac")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(engine_.CreateTask(server.Url(), destinations[i], 1, probes[i].Callback(), false),
                  i + 1);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        engine_.ResumeTask(i + 1);
        EXPECT_EQ(probes[i].WaitForFinal().status, 0);
        EXPECT_EQ(FileSha256(NativePath(destinations[i])), vesk_sim::StreamSha256("kept", size));
    }
    // Two size requests, the first block, the second block on the kept connection (stray bytes)
    // and again on a fresh one.
    EXPECT_EQ(server.Requests(), 5);
    EXPECT_EQ(server.Connections(), 4);
}

// The pause comes in the report of the last bytes, after they are written: the task still ends
// finished, and says so.
TEST_F(EngineHostileServer, APauseOnTheLastByteStillFinishes) {
    testing::StreamTestServer server;
    for (const int64_t size : {int64_t{500}, 2 * BLOCK_SIZE + 3}) {
        SCOPED_TRACE(size);
        std::string destination = Destination("last" + std::to_string(size) + ".mp3");
        DownloadProbe probe;
        const ProgressCallback forward = probe.Callback();
        MultiTaskDownloader* engine = &engine_;
        const int number = engine_.CreateTask(
            server.Url("last", size), destination, 1,
            [&, engine](int task, int status, int64_t total, int64_t downloaded) {
                if (status == 1 && downloaded == total - 1) {
                    engine->PauseTask(task);
                }
                forward(task, status, total, downloaded);
            },
            true);
        ASSERT_GT(number, 0);
        const auto end = probe.WaitForFinal(10s);
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("last", size));
    }
}

// 429 and 503 with Retry-After: the next try waits as long as asked, up to the cap, and counts
// within the retry limit.
TEST_F(EngineHostileServer, RetryAfterIsWaitedOutUpToTheCapAndCountsAsATry) {
    struct Case {
        const char* what;
        int status;
        const char* retryAfter;
        int refusedReplies;  // block requests answered with the status before a good one
        int expectedStatus;
        std::chrono::milliseconds atLeast;
        std::chrono::milliseconds below;
    };
    const Case cases[] = {
        {"429, 2 s", 429, "2", 1, 0, 1900ms, 4000ms},
        {"503, 2 s", 503, "2", 1, 0, 1900ms, 4000ms},
        {"503, an hour, capped at 1 s", 503, "3600", 1, 0, 900ms, 3000ms},
        {"429 without end", 429, "0", 1000, -1, 0ms, 10000ms},
    };
    EngineOptions options;
    options.retryAfterCapSeconds = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MultiTaskDownloader engine(c.atLeast == 900ms ? options : EngineOptions{});
        testing::StreamTestServer server;
        auto blockRequests = std::make_shared<std::atomic<int>>(0);
        server.SetFaults([c, blockRequests](const httplib::Request& request) {
            StreamFaults faults;
            if (request.has_header("Range") && (*blockRequests)++ < c.refusedReplies) {
                faults.errorStatus = c.status;
            }
            return faults;
        });
        server.SetReplyEditor([c](const httplib::Request&, httplib::Response& response) {
            if (response.status == c.status) {
                response.set_header("Retry-After", c.retryAfter);
            }
        });
        std::string destination = Destination("busy.mp3");
        DownloadProbe probe;
        const auto start = std::chrono::steady_clock::now();
        const int number =
            engine.CreateTask(server.Url("busy", 1000), destination, 1, probe.Callback(), true);
        ASSERT_GT(number, 0);
        const auto end = probe.WaitForFinal();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(end.status, c.expectedStatus);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        if (c.expectedStatus == 0) {
            EXPECT_EQ(blockRequests->load(), c.refusedReplies + 1);
        } else {
            EXPECT_EQ(blockRequests->load(), 6);  // the first try and five more
            EXPECT_EQ(engine.GetTaskFailure(number),
                      (TaskFailure{TaskFailure::Kind::HttpStatus, c.status, 0}));
        }
    }
}

}  // namespace
}  // namespace corvane
