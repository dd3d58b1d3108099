#include "download/download_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "download/engine/multi_task_downloader.h"
#include "download/engine/partial_path.h"
#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using testing::FileSha256;

// The whole road of one download against the simulator: key, stream address, name, task.
class DownloadPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        // 3 MiB plus 12345 bytes, 3158073 bytes in all, is not a whole number of MiB.
        options.streamSize = 3 * 1048576 + 12345;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        sim_ = service_.sim.get();
        hosts_ = service_.hosts;
        pipeline_ = std::make_unique<DownloadPipeline>(engine_, table_, cookies_, hosts_);
        settings_.setdir = InternalPath(folder_.Path());
        settings_.nametype = 2;
        settings_.writetags = false;  // the files are compared with the served bytes
        for (const vesk_sim::Song& song : sim_->GetCatalogue().Songs()) {
            // The first catalogue song with a FLAC stream and none of those characters in its
            // title is used, so the expected file name is simply singer-title.
            if (song.sizeFlac != 0 && song.title.find_first_of("?/\\\"") == std::string::npos) {
                song_ = &song;
                break;
            }
        }
        ASSERT_NE(song_, nullptr);
    }

    void SignIn() { service_.SignIn(cookies_); }

    // A download as the window makes it: created paused, then started where its row is made.
    SongDownloadOutcome Start(int quality) {
        SongDownloadOutcome outcome = pipeline_->StartSongDownload(Request(quality), settings_);
        // Only a created task has a number to resume; other outcomes are returned as they are.
        if (outcome.result == SongDownloadOutcome::Result::Created) {
            engine_.ResumeTask(outcome.taskNumber);
        }
        return outcome;
    }

    SongDownloadRequest Request(int quality) const {
        SongDownloadRequest request;
        request.quality = quality;
        // The song fields are given as GBK, converted from the simulator's UTF-8 catalogue, in
        // title, singer, album order.
        request.song = {Utf8ToGbk(song_->title), Utf8ToGbk(song_->singer), Utf8ToGbk(song_->album)};
        request.mid = song_->mid;
        request.uin = std::string(vesk_sim::kDemoAccount);
        request.g_tk = "5381";
        return request;
    }

    // Waits until the task's final report.
    const DownloadTask& AwaitEnd(int taskNumber) {
        const DownloadTask* task = table_.Find(taskNumber);
        EXPECT_NE(task, nullptr);
        // Polls every 50 ms, at most 600 times, so a task gets about 30 seconds before the test
        // goes on.
        for (int i = 0; i < 600 && task != nullptr && !task->ended.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return *task;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the service, engine
    // and pipeline that use it.
    testing::TempFolder folder_;
    testing::SimulatedService service_;
    vesk_sim::Simulator* sim_ = nullptr;
    ServiceHosts hosts_;
    CookieStore cookies_;
    DownloadTaskTable table_;
    MultiTaskDownloader engine_;  // after the table: its threads report into it until they end
    std::unique_ptr<DownloadPipeline> pipeline_;
    MusicSettings settings_;
    const vesk_sim::Song* song_ = nullptr;
};

TEST_F(DownloadPipelineTest, SignedInDownloadLandsWholeUnderItsName) {
    SignIn();
    // Quality 4 gives a .flac file named singer-title under setdir, with nametype 2 as set in
    // SetUp.
    const SongDownloadOutcome outcome = Start(4);
    ASSERT_EQ(outcome.result, SongDownloadOutcome::Result::Created);
    EXPECT_EQ(outcome.name, Utf8ToGbk(song_->singer + "-" + song_->title));
    EXPECT_EQ(outcome.path, settings_.setdir + "\\" + outcome.name + ".flac");

    const DownloadTask& task = AwaitEnd(outcome.taskNumber);
    // Status 0 is the successful end, with every byte of the stream downloaded and the file
    // hashing like the served stream.
    EXPECT_EQ(task.status.load(), 0);
    EXPECT_EQ(task.downloaded.load(), static_cast<int64_t>(sim_->StreamSize()));
    EXPECT_EQ(FileSha256(NativePath(outcome.path)),
              vesk_sim::StreamSha256("F000" + song_->mid + ".flac", sim_->StreamSize()));

    // The key request went out with the store's sign-in cookies and the m4a file name.
    bool sawKeyRequest = false;
    for (const auto& request : sim_->Requests()) {
        if (request.path == "/base/fcgi-bin/fcg_music_express_mobile3.fcg") {
            sawKeyRequest = true;
            // The key request must carry the skey cookie from sign-in and name the C400 .m4a file
            // even though FLAC was chosen.
            EXPECT_NE(request.Header("Cookie").find("skey="), std::string::npos);
            EXPECT_NE(request.target.find("&filename=C400" + song_->mid + ".m4a&guid="),
                      std::string::npos);
        }
    }
    EXPECT_TRUE(sawKeyRequest);
}

TEST_F(DownloadPipelineTest, WithoutSignInThereIsNoAddress) {
    const SongDownloadOutcome outcome = Start(2);
    // Without sign-in cookies no stream address is obtained, and no task row is made.
    EXPECT_EQ(outcome.result, SongDownloadOutcome::Result::NoAddress);
    EXPECT_TRUE(table_.Empty());
}

TEST_F(DownloadPipelineTest, TasksAreCreatedPausedUntilTheirRowStartsThem) {
    SignIn();
    const SongDownloadOutcome outcome = pipeline_->StartSongDownload(Request(1), settings_);
    ASSERT_EQ(outcome.result, SongDownloadOutcome::Result::Created);
    // The created task waits paused: the final file does not exist yet, while its partial file
    // already has the stream's full size.
    EXPECT_EQ(engine_.GetTaskState(outcome.taskNumber), EngineTaskState::Pause);
    EXPECT_FALSE(std::filesystem::exists(NativePath(outcome.path)));
    EXPECT_EQ(std::filesystem::file_size(NativePath(PartialPathFor(outcome.path))),
              sim_->StreamSize());
    engine_.ResumeTask(outcome.taskNumber);
    EXPECT_EQ(AwaitEnd(outcome.taskNumber).status.load(), 0);
}

TEST_F(DownloadPipelineTest, SameFileTwiceGetsANumberedName) {
    SignIn();
    vesk_sim::StreamFaults slow;
    // At 512 KiB per second the first download of about 3 MiB is still running when the second
    // starts, so its path is still claimed and the second gets " (2)".
    slow.rateLimitBytesPerSecond = 512 * 1024;
    sim_->SetAllStreamFaults(slow);
    const auto first = Start(4);
    const auto second = Start(4);
    ASSERT_EQ(first.result, SongDownloadOutcome::Result::Created);
    ASSERT_EQ(second.result, SongDownloadOutcome::Result::Created);
    EXPECT_EQ(second.name, first.name + " (2)");
    EXPECT_EQ(second.path, settings_.setdir + "\\" + first.name + " (2).flac");
    // Stopping all tasks keeps the slow downloads from outliving the test.
    engine_.StopAllTasks();
}

TEST_F(DownloadPipelineTest, RefusedStreamCreatesNoTaskAndFreesThePath) {
    SignIn();
    vesk_sim::StreamFaults refused;
    // A 403 on the stream makes creation fail; no task is listed and ClaimPath hands the same path
    // back, showing it was released.
    refused.errorStatus = 403;
    sim_->SetAllStreamFaults(refused);
    const auto outcome = Start(4);
    EXPECT_EQ(outcome.result, SongDownloadOutcome::Result::CreateFailed);
    EXPECT_TRUE(table_.Empty());
    EXPECT_EQ(table_.ClaimPath(outcome.path), outcome.path);
}

TEST_F(DownloadPipelineTest, FailedTaskRestartsFromAFreshAddress) {
    SignIn();
    vesk_sim::StreamFaults broken;
    // The stream is cut after 1000 bytes, so the first task ends with status -1.
    broken.cutAfterBytes = 1000;
    const std::string stream = "F000" + song_->mid + ".flac";
    sim_->SetStreamFaults(stream, broken);
    const auto outcome = Start(4);
    ASSERT_EQ(outcome.result, SongDownloadOutcome::Result::Created);
    EXPECT_EQ(AwaitEnd(outcome.taskNumber).status.load(), -1);

    sim_->ClearFaults();
    const auto keyRequests = [&] {
        int count = 0;
        for (const auto& request : sim_->Requests()) {
            count += request.path == "/base/fcgi-bin/fcg_music_express_mobile3.fcg" ? 1 : 0;
        }
        return count;
    };
    const int keysBefore = keyRequests();
    // RestartTask asks for a new key, shown by one more key request, and returns a new, higher
    // task number whose download completes into the same path.
    const int renewed = pipeline_->RestartTask(outcome.taskNumber, 3);
    EXPECT_EQ(keyRequests(), keysBefore + 1);  // song keys expire: a new one is asked for
    ASSERT_GT(renewed, outcome.taskNumber);
    EXPECT_EQ(AwaitEnd(renewed).status.load(), 0);
    EXPECT_EQ(FileSha256(NativePath(outcome.path)),
              vesk_sim::StreamSha256(stream, sim_->StreamSize()));
}

}  // namespace
}  // namespace corvane
