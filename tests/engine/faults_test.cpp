/*
 * Downloads under many server faults and checks that each run ends with the exact file or with a
 * failure, never with wrong bytes. FaultCases lists each stream fault, the block requests it hits
 * and the final status expected. The first test gives each case a fresh server whose fault handler
 * counts block requests to apply the Scope. The other two tests change which stream the blocks
 * come from, or edit block replies so their headers lie. They check that nothing wrong is written
 * and that no file takes the final name.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "download/engine/partial_path.h"
#include "download/engine/reply_head.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using vesk_sim::StreamFaults;

// Which block requests (those with a Range header) get the fault; the size request never does,
// so that every case reaches the block workers.
enum class Scope { EveryBlock, FirstTwoBlocks };

// One row: a label for the trace, the fault, which block requests carry it, and the status the
// final report must have.
struct FaultCase {
    const char* what;
    StreamFaults faults;
    Scope scope;
    int expectedStatus;  // 0 with a file whose SHA-256 matches, or -1
};

std::vector<FaultCase> FaultCases() {
    // Builds a default StreamFaults and lets a lambda set the one or two fields a case needs.
    auto with = [](auto change) {
        StreamFaults faults;
        change(faults);
        return faults;
    };
    // Taken together, a task must survive cuts every 400 KiB, two 500s or 429s, slow or chunked
    // replies and an ignored Range. A wrong Content-Range even once, a 403, an empty 200, a steady
    // 500 or cuts every 100 KiB must fail it.
    return {
        {"Range ignored: one whole-file connection", with([](auto& f) { f.ignoreRange = true; }),
         Scope::EveryBlock, 0},
        {"wrong Content-Range", with([](auto& f) { f.wrongContentRange = true; }),
         Scope::EveryBlock, -1},
        {"wrong Content-Range once", with([](auto& f) { f.wrongContentRange = true; }),
         Scope::FirstTwoBlocks, -1},
        {"connection cut after 400 KiB", with([](auto& f) { f.cutAfterBytes = 400 * 1024; }),
         Scope::EveryBlock, 0},
        {"connection cut after 100 KiB, too often",
         with([](auto& f) { f.cutAfterBytes = 100 * 1024; }), Scope::EveryBlock, -1},
        {"connection cut at once twice", with([](auto& f) { f.cutAfterBytes = 0; }),
         Scope::FirstTwoBlocks, 0},
        {"500 twice", with([](auto& f) { f.errorStatus = 500; }), Scope::FirstTwoBlocks, 0},
        {"500 always", with([](auto& f) { f.errorStatus = 500; }), Scope::EveryBlock, -1},
        {"403 error page", with([](auto& f) { f.errorStatus = 403; }), Scope::FirstTwoBlocks, -1},
        {"429 twice", with([](auto& f) { f.errorStatus = 429; }), Scope::FirstTwoBlocks, 0},
        {"rate limit", with([](auto& f) { f.rateLimitBytesPerSecond = 4 * 1024 * 1024; }),
         Scope::EveryBlock, 0},
        {"slow first byte", with([](auto& f) { f.firstByteDelayMs = 700; }), Scope::EveryBlock, 0},
        {"chunked blocks", with([](auto& f) { f.noContentLength = true; }), Scope::EveryBlock, 0},
        {"empty 200 to a block", with([](auto& f) { f.emptyReply = true; }), Scope::EveryBlock, -1},
        {"Range ignored and cut: the whole file resumes", with([](auto& f) {
             f.ignoreRange = true;
             f.cutAfterBytes = 1500 * 1024;
         }),
         Scope::FirstTwoBlocks, 0},
    };
}

TEST(EngineFaults, EveryFaultEndsWithTheRightFileOrAFailureNeverAWrongFile) {
    // Three whole blocks plus 12345 bytes, so there are four blocks and the last one is short.
    const int64_t size = 3 * BLOCK_SIZE + 12345;
    testing::TempFolder folder;
    // One engine and one destination path serve every case; each case waits for its final report
    // before the next begins.
    MultiTaskDownloader engine;
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.what);
        testing::StreamTestServer server;
        // Held by shared_ptr so every copy of the handler counts into one atomic counter; only
        // requests that carry Range are counted.
        auto blockRequests = std::make_shared<std::atomic<int>>(0);
        server.SetFaults([c, blockRequests](const httplib::Request& request) {
            if (!request.has_header("Range")) {
                return StreamFaults{};
            }
            const int index = (*blockRequests)++;
            // FirstTwoBlocks hits block requests 0 and 1, counted in arrival order across all
            // three workers; later ones get no fault.
            return c.scope == Scope::EveryBlock || index < 2 ? c.faults : StreamFaults{};
        });
        std::string destination = InternalPath(folder.Path() / (std::string("f") + ".flac"));
        testing::DownloadProbe probe;
        const int number =
            engine.CreateTask(server.Url("fault", size), destination, 3, probe.Callback(), true);
        ASSERT_GT(number, 0);
        // 120 s leaves room for retries under rate limits and delays.
        const auto final = probe.WaitForFinal(std::chrono::seconds(120));
        EXPECT_EQ(final.status, c.expectedStatus);
        if (final.status == 0) {
            EXPECT_EQ(final.downloaded, size);
            EXPECT_EQ(testing::FileSha256(NativePath(destination)),
                      vesk_sim::StreamSha256("fault", size));
        } else {
            // A failed task reports a total of 0 and reads as Failed.
            EXPECT_EQ(final.total, 0);
            EXPECT_EQ(engine.GetTaskState(number), EngineTaskState::Failed);
        }
        // Exactly one final report, whether the case succeeded or failed.
        EXPECT_EQ(probe.FinalCount(), 1u);
    }
}

// The file changes on the server after the size request: the blocks come from another version
// with its own ETag, and mixing the two would give a wrong file.
TEST(EngineFaults, AFileThatChangesOnTheServerFailsTheTask) {
    testing::TempFolder folder;
    testing::StreamTestServer server;
    server.SetStreamName([](const httplib::Request& request) {
        return request.has_header("Range") ? "version2" : "version1";
    });
    MultiTaskDownloader engine;
    std::string destination = InternalPath(folder.Path() / "changed.flac");
    testing::DownloadProbe probe;
    ASSERT_GT(engine.CreateTask(server.Url("any", 2 * BLOCK_SIZE), destination, 2, probe.Callback(),
                                true),
              0);
    EXPECT_EQ(probe.WaitForFinal().status, -1);
}

// Replies to the second block that lie in ways the stream faults do not cover. Each is refused
// before any of its bytes is written: block 1 arrives whole, the rest of the partial stays zero
// and no file takes the final name.
TEST(EngineFaults, ALyingReplyToABlockIsNeverWritten) {
    using Edit = std::function<void(httplib::Response&, const ContentRange&)>;
    const auto setRange = [](httplib::Response& response, int64_t first, int64_t last,
                             int64_t total) {
        // The erase keeps the old Content-Range from staying next to the new one.
        response.headers.erase("Content-Range");
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                 std::to_string(last) + "/" +
                                                 std::to_string(total));
    };
    const std::pair<const char*, Edit> cases[] = {
        // Consistent in itself and inside the block, but one byte early: written where it was
        // asked for, it would shift the whole block.
        {"range one byte early",
         [&](httplib::Response& response, const ContentRange& range) {
             setRange(response, range.first - 1, range.last - 1, range.total);
         }},
        {"another total size",
         [&](httplib::Response& response, const ContentRange& range) {
             setRange(response, range.first, range.last, range.total + 1);
         }},
        {"compressed body",
         [](httplib::Response& response, const ContentRange&) {
             response.set_header("Content-Encoding", "gzip");
         }},
        // A 200 claims the whole file from byte 0; this one carries only the block.
        {"200 with the block's bytes",
         [](httplib::Response& response, const ContentRange&) {
             response.status = 200;
             response.headers.erase("Content-Range");
         }},
    };
    const int64_t size = 2 * BLOCK_SIZE + 100;
    // The bytes block 0 must hold, taken from the same stream the server serves.
    std::string firstBlock(BLOCK_SIZE, '\0');
    vesk_sim::FillStreamBytes("lying", 0, firstBlock.data(), firstBlock.size());
    testing::TempFolder folder;
    MultiTaskDownloader engine;
    for (const auto& [what, edit] : cases) {
        SCOPED_TRACE(what);
        testing::StreamTestServer server;
        server.SetReplyEditor([&edit](const httplib::Request&, httplib::Response& response) {
            const auto range = ParseContentRange(response.get_header_value("Content-Range"));
            // Only 206 replies whose range starts past byte 0 are edited, so block 0 arrives
            // untouched and every later block gets the lie.
            if (response.status == 206 && range && range->first != 0) {
                edit(response, *range);
            }
        });
        std::string destination = InternalPath(folder.Path() / "lying.flac");
        testing::DownloadProbe probe;
        // With one thread the blocks are fetched in order, so block 0 is written before the second
        // block's reply is refused.
        ASSERT_GT(
            engine.CreateTask(server.Url("lying", size), destination, 1, probe.Callback(), true),
            0);
        EXPECT_EQ(probe.WaitForFinal().status, -1);
        EXPECT_FALSE(std::filesystem::exists(NativePath(destination)));
        std::ifstream file(NativePath(PartialPathFor(destination)), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        // The partial stays at its full size, and from BLOCK_SIZE on every byte is still zero.
        ASSERT_EQ(bytes.size(), static_cast<size_t>(size));
        EXPECT_EQ(bytes.substr(0, BLOCK_SIZE), firstBlock);
        EXPECT_EQ(bytes.find_first_not_of('\0', BLOCK_SIZE), std::string::npos);
    }
}

}  // namespace
}  // namespace corvane
