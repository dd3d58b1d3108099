#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "download/engine/multi_task_downloader.h"
#include "download/engine/partial_path.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/file_sha256.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

// The caller's last step on a whole download runs on the partial before the final name exists,
// and what it leaves in the partial is what takes the final name.
TEST(BeforeMove, RunsOnceOnTheWholePartialAndItsResultTakesTheFinalName) {
    testing::StreamTestServer server;
    testing::TempFolder folder;
    const uint64_t size = 3 * 1048576 + 17;
    std::string destination = InternalPath(folder.Path() / "song.flac");
    const std::string finalPath = destination;
    std::atomic<int> calls{0};
    std::string seenPath;
    bool finalExisted = true;
    std::string wholeHash;
    testing::DownloadProbe probe;
    TaskSetup setup;
    setup.callback = probe.Callback();
    setup.beforeMove = [&](const std::string& partialPath) {
        ++calls;
        seenPath = partialPath;
        finalExisted = std::filesystem::exists(NativePath(finalPath));
        wholeHash = testing::FileSha256(NativePath(partialPath));
        // Replaces the partial the way the tag step does: a new file renamed over it.
        const std::filesystem::path other = NativePath(partialPath + ".new");
        std::filesystem::copy_file(NativePath(partialPath), other);
        std::ofstream(other, std::ios::binary | std::ios::app) << "TAGS";
        std::filesystem::rename(other, NativePath(partialPath));
    };
    MultiTaskDownloader engine;
    ASSERT_GT(engine.CreateTask(server.Url("F000m.flac", size), destination, 3, std::move(setup)),
              0);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seenPath, PartialPathFor(finalPath));
    EXPECT_FALSE(finalExisted);
    EXPECT_EQ(wholeHash, vesk_sim::StreamSha256("F000m.flac", size));
    EXPECT_EQ(std::filesystem::file_size(NativePath(finalPath)), size + 4);
    EXPECT_FALSE(std::filesystem::exists(NativePath(PartialPathFor(finalPath))));
}

}  // namespace
}  // namespace corvane
