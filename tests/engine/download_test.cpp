/*
 * Runs whole downloads through MultiTaskDownloader against a local StreamTestServer, then checks
 * what was requested and what was written. Each test creates a task and waits through
 * DownloadProbe for its final report. It then compares the file's SHA-256 with the server's own
 * stream hash. The server's logs of ranges, client ports and requests in flight show how the
 * engine split and sent its requests. A task whose size request fails gets -1 and uses up no task
 * number.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "download/engine/partial_path.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using testing::DownloadProbe;
using testing::FileSha256;
using testing::StreamTestServer;
using testing::TempFolder;

class EngineDownload : public ::testing::Test {
protected:
    std::string Destination(const std::string& name) const {
        return InternalPath(folder_.Path() / name);
    }

    TempFolder folder_;
    StreamTestServer server_;
    MultiTaskDownloader engine_;
};

TEST_F(EngineDownload, BlocksAreAskedInOrderWithTheirExactRangesAndTheFileIsWhole) {
    struct Case {
        int64_t size;
        int threads;
        std::vector<std::string> ranges;  // the block requests, after the size request
    };
    // Blocks are BLOCK_SIZE, 1048576 bytes. Every block but the last ends on its own last byte,
    // while the last one's end is the file size itself: 500 bytes gives bytes=0-500, and 3 *
    // BLOCK_SIZE + 1 gives a last block of bytes=3145728-3145729.
    const Case cases[] = {
        {500, 3, {"bytes=0-500"}},
        {2 * BLOCK_SIZE, 1, {"bytes=0-1048575", "bytes=1048576-2097152"}},
        {3 * BLOCK_SIZE + 1,
         1,
         {"bytes=0-1048575", "bytes=1048576-2097151", "bytes=2097152-3145727",
          "bytes=3145728-3145729"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        server_.SetFaults(nullptr);
        // The fixture's server serves every case, so only the entries logged after this point
        // belong to this case.
        const size_t before = server_.Ranges().size();
        const std::string name = "song" + std::to_string(c.size);
        std::string destination = Destination(name + ".flac");
        DownloadProbe probe;
        const int number = engine_.CreateTask(server_.Url(name, c.size), destination, c.threads,
                                              probe.Callback(), true);
        ASSERT_GT(number, 0);
        const auto final = probe.WaitForFinal();
        EXPECT_EQ(final.number, number);
        EXPECT_EQ(final.status, 0);
        EXPECT_EQ(final.total, c.size);
        EXPECT_EQ(final.downloaded, c.size);
        EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256(name, c.size));

        const std::vector<std::string> all = server_.Ranges();
        const std::vector<std::string> requests(all.begin() + before, all.end());
        // One entry for the size request plus one per block, with the size request first.
        ASSERT_EQ(requests.size(), c.ranges.size() + 1);
        EXPECT_EQ(requests[0], "");  // the size request asks for no range
        EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()), c.ranges);
    }
}

TEST_F(EngineDownload, ThreadCountIsLoweredToTheBlockCountAndRaisedToOne) {
    // 3 * BLOCK_SIZE + 1 bytes make 4 blocks, so ten threads come down to 4, and 0 or -3 go up to
    // 1.
    const std::pair<int, int> cases[] = {{10, 4}, {0, 1}, {-3, 1}};
    for (const auto& [threads, expectedAtOnce] : cases) {
        SCOPED_TRACE(threads);
        // A fresh server for each case, so MaxInFlight counts only this case's requests.
        StreamTestServer server;
        // A slow first byte keeps every worker's request open at once.
        server.SetFaults([](const httplib::Request&) {
            vesk_sim::StreamFaults faults;
            faults.firstByteDelayMs = 300;
            return faults;
        });
        std::string destination = Destination("t" + std::to_string(threads) + ".mp3");
        DownloadProbe probe;
        const int64_t size = 3 * BLOCK_SIZE + 1;
        ASSERT_GT(
            engine_.CreateTask(server.Url("t", size), destination, threads, probe.Callback(), true),
            0);
        EXPECT_EQ(probe.WaitForFinal().status, 0);
        EXPECT_EQ(server.MaxInFlight(), expectedAtOnce);
        EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("t", size));
    }
}

TEST_F(EngineDownload, RedirectsAreFollowedForTheSizeAndEveryBlock) {
    std::string destination = Destination("moved.flac");
    DownloadProbe probe;
    const int64_t size = 2 * BLOCK_SIZE + 3;
    // Both the size request and every block go through the redirect, and the hash shows each block
    // came from its target.
    ASSERT_GT(engine_.CreateTask(server_.RedirectingUrl("moved", size), destination, 2,
                                 probe.Callback(), true),
              0);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("moved", size));
}

TEST_F(EngineDownload, AWorkerKeepsItsConnectionFromBlockToBlock) {
    std::string destination = Destination("reuse.flac");
    DownloadProbe probe;
    ASSERT_GT(engine_.CreateTask(server_.Url("reuse", 4 * BLOCK_SIZE), destination, 1,
                                 probe.Callback(), true),
              0);
    ASSERT_EQ(probe.WaitForFinal().status, 0);
    const std::vector<int> ports = server_.ClientPorts();
    // With one thread, 4 * BLOCK_SIZE bytes give one size request and four block requests.
    ASSERT_EQ(ports.size(), 5u);  // the size request, then four blocks
    // From index 2 on, each block's port must equal the first block's port; the size request may
    // use a connection of its own.
    for (size_t i = 2; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i], ports[1]) << "block " << i;
    }
}

TEST_F(EngineDownload, AFolderDestinationGetsTheServerFileNameAndTheCallerSeesIt) {
    struct Case {
        const char* contentLocation;  // "" for none
        const char* fileName;         // nullptr: the task cannot be made
    };
    // With no Content-Location the name comes from the URL. A Content-Location is cut at "?" and
    // after its last slash or backslash, so ..\..\outside.flac lands inside the folder, and a name
    // of .. makes CreateTask return -1.
    const Case cases[] = {
        {"", "M800x.mp3"},
        {"/files/real name.flac?sig=1", "real name.flac"},
        {"..\\..\\outside.flac", "outside.flac"},
        {"/files/..", nullptr},
    };
    const std::string folder = Destination("songs");
    std::filesystem::create_directories(NativePath(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentLocation);
        server_.SetReplyEditor([&](const httplib::Request&, httplib::Response& response) {
            if (*c.contentLocation != '\0') {
                response.set_header("Content-Location", c.contentLocation);
            }
        });
        // CreateTask rewrites destination for a folder to folder\name, as the check below shows,
        // so each case starts from a fresh copy of the folder path.
        std::string destination = folder;
        DownloadProbe probe;
        const int number = engine_.CreateTask(server_.Url("M800x.mp3", 700), destination, 2,
                                              probe.Callback(), true);
        if (c.fileName == nullptr) {
            EXPECT_EQ(number, -1);
            continue;
        }
        ASSERT_GT(number, 0);
        EXPECT_EQ(destination, folder + "\\" + c.fileName);
        EXPECT_EQ(probe.WaitForFinal().status, 0);
        EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("M800x.mp3", 700));
    }
    // Clears the editor so later requests to this server get plain replies.
    server_.SetReplyEditor(nullptr);
}

// The new download is written apart at full size; the old file keeps every byte until the new
// one is whole and takes its name.
TEST_F(EngineDownload, AnExistingFileStaysUntilTheNewOneIsWholeThenIsReplaced) {
    std::string destination = Destination("old.flac");
    const std::string old(5 * BLOCK_SIZE, 'x');
    std::ofstream(NativePath(destination)) << old;
    DownloadProbe probe;
    const int number =
        engine_.CreateTask(server_.Url("old", 1500), destination, 1, probe.Callback(), false);
    ASSERT_GT(number, 0);
    // Right after creation, while the task is still paused, the partial already exists at its full
    // 1500 bytes and the old file is untouched.
    EXPECT_EQ(std::filesystem::file_size(NativePath(PartialPathFor(destination))), 1500u);
    EXPECT_EQ(FileSha256(NativePath(destination)), testing::TextSha256(old));
    engine_.ResumeTask(number);
    ASSERT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(FileSha256(NativePath(destination)), vesk_sim::StreamSha256("old", 1500));
    // Once the new file takes its name, no partial is left behind.
    EXPECT_FALSE(std::filesystem::exists(NativePath(PartialPathFor(destination))));
}

TEST_F(EngineDownload, ASizeRequestWithoutAUsableAnswerTakesNoNumberAndLeavesNoFile) {
    struct Case {
        const char* what;
        vesk_sim::StreamFaults faults;
    };
    std::vector<Case> cases(5);
    cases[0] = {"403 error page", {}};
    cases[0].faults.errorStatus = 403;
    cases[1] = {"500", {}};
    cases[1].faults.errorStatus = 500;
    cases[2] = {"empty 200", {}};
    cases[2].faults.emptyReply = true;
    cases[3] = {"no Content-Length", {}};
    cases[3].faults.noContentLength = true;
    // The fifth case has no fault: its URL points at port 1, where nothing listens.
    cases[4] = {"nothing listening", {}};
    int expectedNumber = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.SetFaults([faults = c.faults](const httplib::Request&) { return faults; });
        std::string destination = Destination("fail.flac");
        const std::string url = std::string(c.what) == "nothing listening"
                                    ? "http://127.0.0.1:1/s/x?size=10"
                                    : server_.Url("fail", 4000);
        // A failed create returns -1 and must leave no file at the destination; no callback is
        // needed.
        EXPECT_EQ(engine_.CreateTask(url, destination, 3, nullptr, true), -1);
        EXPECT_FALSE(std::filesystem::exists(NativePath(destination)));

        // The next task that works gets the next number.
        server_.SetFaults(nullptr);
        std::string good = Destination("good" + std::to_string(expectedNumber) + ".flac");
        DownloadProbe probe;
        // Failed creates use up no number, so the good tasks get 1, 2, 3, 4 and 5 in turn.
        EXPECT_EQ(engine_.CreateTask(server_.Url("good", 4000), good, 3, probe.Callback(), true),
                  expectedNumber);
        EXPECT_EQ(probe.WaitForFinal().status, 0);
        ++expectedNumber;
    }
}

}  // namespace
}  // namespace corvane
