// Downloads and song files that must survive what users do to them: a failed download started
// again while a new one of the same name runs, a download resumed at the next start after its
// key expired, and deletes from the completed list after the folder changed or while the list is
// being rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "app/main_lists.h"
#include "download/download_pipeline.h"
#include "download/engine/multi_task_downloader.h"
#include "download/local_library.h"
#include "download/tag_reading.h"
#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"
#include "web/text_search.h"

namespace corvane {
namespace {

using testing::FileSha256;

class RestartBesideNewDownload : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        options.streamSize = 2 * 1048576 + 4321;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        sim_ = service_.sim.get();
        pipeline_ = std::make_unique<DownloadPipeline>(*engine_, table_, cookies_, service_.hosts);
        settings_.setdir = InternalPath(folder_.Path());
        settings_.nametype = 2;
        settings_.writetags = false;  // the files are compared with the served bytes
        for (const vesk_sim::Song& song : sim_->GetCatalogue().Songs()) {
            if (song.sizeFlac != 0 && song.title.find_first_of("?/\\\"") == std::string::npos) {
                song_ = &song;
                break;
            }
        }
        ASSERT_NE(song_, nullptr);
        service_.SignIn(cookies_);
    }

    SongDownloadOutcome Start() {
        SongDownloadRequest request;
        request.quality = 4;
        request.song = {Utf8ToGbk(song_->title), Utf8ToGbk(song_->singer), Utf8ToGbk(song_->album)};
        request.mid = song_->mid;
        request.uin = std::string(vesk_sim::kDemoAccount);
        request.g_tk = "5381";
        SongDownloadOutcome outcome = pipeline_->StartSongDownload(request, settings_);
        if (outcome.result == SongDownloadOutcome::Result::Created) {
            engine_->ResumeTask(outcome.taskNumber);
        }
        return outcome;
    }

    int AwaitEnd(int taskNumber) {
        const DownloadTask* task = table_.Find(taskNumber);
        for (int i = 0; i < 1200 && task != nullptr && !task->ended.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return task != nullptr && task->ended.load() ? task->status.load() : 1;
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    vesk_sim::Simulator* sim_ = nullptr;
    CookieStore cookies_;
    DownloadTaskTable table_;
    // After the table: its threads report into it until they end.
    std::unique_ptr<MultiTaskDownloader> engine_ = std::make_unique<MultiTaskDownloader>();
    std::unique_ptr<DownloadPipeline> pipeline_;
    MusicSettings settings_;
    const vesk_sim::Song* song_ = nullptr;
};

// The failed task keeps its name, so the new download of the same song takes "name (2)"; the
// restart goes on under the first name. Neither writes into the other's file.
TEST_F(RestartBesideNewDownload, TwoDifferentFilesBothRight) {
    const std::string stream = "F000" + song_->mid + ".flac";
    vesk_sim::StreamFaults broken;
    broken.cutAfterBytes = 5000;
    sim_->SetStreamFaults(stream, broken);
    const SongDownloadOutcome failed = Start();
    ASSERT_EQ(failed.result, SongDownloadOutcome::Result::Created);
    ASSERT_EQ(AwaitEnd(failed.taskNumber), -1);

    // The failed task's key has expired by now: the restart must ask for a fresh one.
    sim_->ExpireKeys();
    vesk_sim::StreamFaults slow;
    slow.rateLimitBytesPerSecond = 2 * 1048576;
    sim_->SetStreamFaults(stream, slow);
    const SongDownloadOutcome fresh = Start();
    ASSERT_EQ(fresh.result, SongDownloadOutcome::Result::Created);
    // Its key expires before its first block: the blocks are refused, the address refreshed.
    sim_->ExpireKeys();
    EXPECT_EQ(fresh.name, failed.name + " (2)");
    EXPECT_NE(fresh.path, failed.path);

    const int restarted = pipeline_->RestartTask(failed.taskNumber, 3);
    ASSERT_GT(restarted, fresh.taskNumber);
    EXPECT_EQ(table_.Find(restarted)->path, failed.path);
    // While both run, a third download of the name takes a third file.
    const SongDownloadOutcome third = Start();
    EXPECT_EQ(third.name, failed.name + " (3)");
    // The keys expire again while all three run: each refreshes its address and goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    sim_->ExpireKeys();

    for (const SongDownloadOutcome* outcome : {&fresh, &third}) {
        EXPECT_EQ(AwaitEnd(outcome->taskNumber), 0) << outcome->name;
    }
    EXPECT_EQ(AwaitEnd(restarted), 0);
    const std::string expected = vesk_sim::StreamSha256(stream, sim_->StreamSize());
    for (const std::string& path : {failed.path, fresh.path, third.path}) {
        EXPECT_EQ(FileSha256(NativePath(path)), expected) << path;
    }
}

int CountRequests(const vesk_sim::Simulator& sim, std::string_view path) {
    int count = 0;
    for (const auto& request : sim.Requests()) {
        count += request.path == path ? 1 : 0;
    }
    return count;
}

std::string QueryValue(const std::string& target, const std::string& name) {
    return TextBetween(target + "&", name + "=", "&");
}

// Bytes asked for with Range requests of a stream, by requests whose key opens it.
int64_t RangeBytesAsked(const vesk_sim::Simulator& sim, std::string_view mid,
                        std::string_view stream) {
    int64_t asked = 0;
    for (const auto& request : sim.Requests()) {
        const std::string range = request.Header("Range");
        long long first = 0;
        long long last = 0;
        const bool keyOpens =
            QueryValue(request.target, "vkey") ==
            sim.VkeyFor(mid, QueryValue(request.target, "guid"), QueryValue(request.target, "uin"));
        if (request.path == "/" + std::string(stream) && keyOpens &&
            std::sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last) == 2) {
            asked += last - first + 1;
        }
    }
    return asked;
}

// A download under way when the program ends is found at the next start, asks only for what it
// lacks, gets a fresh key once when the one it was started with has expired, and is tagged from
// its row as if it had never stopped.
TEST_F(RestartBesideNewDownload, ResumesAtTheNextStartWithAFreshKey) {
    const std::string stream = "F000" + song_->mid + ".flac";
    vesk_sim::StreamFaults slow;
    slow.rateLimitBytesPerSecond = 256 * 1024;
    sim_->SetStreamFaults(stream, slow);
    settings_.downth = 1;  // one block after the other: the first is whole well before the end
    settings_.writetags = true;
    const SongDownloadOutcome outcome = Start();
    ASSERT_EQ(outcome.result, SongDownloadOutcome::Result::Created);
    const DownloadTask* task = table_.Find(outcome.taskNumber);
    for (int i = 0; i < 400 && task->downloaded.load() < 1048576 + 16384; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(task->downloaded.load(), 1048576 + 16384);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // the record catches up
    ASSERT_FALSE(task->ended.load());
    // The program ends.
    pipeline_.reset();
    engine_.reset();
    ASSERT_FALSE(std::filesystem::exists(NativePath(outcome.path)));

    sim_->ExpireKeys();
    sim_->ClearFaults();
    sim_->ClearRequests();
    DownloadTaskTable table;
    MultiTaskDownloader engine;
    DownloadPipeline pipeline(engine, table, cookies_, service_.hosts);
    const std::vector<RestoredDownload> restored = pipeline.ReopenUnfinished(settings_.setdir, 3);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].name, outcome.name);
    EXPECT_EQ(restored[0].state, "等待下载");
    engine.ResumeTask(restored[0].taskNumber);
    const DownloadTask* resumed = table.Find(restored[0].taskNumber);
    ASSERT_NE(resumed, nullptr);
    for (int i = 0; i < 600 && !resumed->ended.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(resumed->status.load(), 0);
    const testing::StoredTags stored =
        testing::ReadStoredTags(NativePath(outcome.path), SongFormat::kFlac);
    EXPECT_EQ(stored.title, song_->title);
    EXPECT_EQ(stored.artist, song_->singer);
    std::string served(sim_->StreamSize(), '\0');
    vesk_sim::FillServedBytes(stream, served.size(), 0, served.data(), served.size());
    EXPECT_TRUE(
        testing::AudioPart(testing::ReadBytes(NativePath(outcome.path)), SongFormat::kFlac) ==
        testing::AudioPart(served, SongFormat::kFlac));
    EXPECT_EQ(CountRequests(*sim_, "/base/fcgi-bin/fcg_music_express_mobile3.fcg"), 1);
    // The first block is not asked for again; a probe of the file's identity may cost a little.
    EXPECT_LE(RangeBytesAsked(*sim_, song_->mid, stream),
              static_cast<int64_t>(sim_->StreamSize()) - 1048576 + 4096);
    EXPECT_GT(RangeBytesAsked(*sim_, song_->mid, stream), 0);
}

// The completed list deletes the file its row was listed from, and only that one.
class LibraryDeleteSurvives : public ::testing::Test {
protected:
    void Write(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Select(const std::string& path) {
        for (int row = 0; row < lists_.completed.RowCount(); ++row) {
            if (lists_.completed.Cell(row, kSongPathColumn) == path) {
                lists_.completed.SelectRow(row);
                return;
            }
        }
        ADD_FAILURE() << "no row for " << path;
    }

    testing::TempFolder folder_;
    std::filesystem::path first_ = folder_.Path() / "first";
    std::filesystem::path second_ = folder_.Path() / "second";
    MainLists lists_;
};

TEST_F(LibraryDeleteSurvives, AfterTheFolderChanged) {
    Write(first_ / "a.mp3", "old folder");
    Write(second_ / "a.mp3", "new folder");
    LocalLibrary library(lists_.completed);
    library.ScanLocalLibrary(InternalPath(first_));
    Select(InternalPath(first_ / "a.mp3"));
    // The settings now name the second folder; the row still shows the first folder's file.
    const auto song = library.SelectedSong();
    ASSERT_TRUE(song);
    EXPECT_TRUE(library.DeleteSongFile(song->path));
    EXPECT_FALSE(std::filesystem::exists(first_ / "a.mp3"));
    EXPECT_EQ(Read(second_ / "a.mp3"), "new folder");
}

TEST_F(LibraryDeleteSurvives, DuringARescan) {
    for (const char* name : {"a.mp3", "b.mp3", "c.flac", "d.ape"}) {
        Write(first_ / name, name);
    }
    const std::string folder = InternalPath(first_);
    std::function<void()> duringScan;
    LocalLibrary library(lists_.completed, [&] {
        if (duringScan) {
            auto once = std::move(duringScan);
            duringScan = nullptr;
            once();
        }
    });
    library.ScanLocalLibrary(folder);
    const std::string b = InternalPath(first_ / "b.mp3");
    Select(b);
    const auto asked = library.SelectedSong();  // the question is asked for b
    ASSERT_TRUE(asked);
    EXPECT_EQ(LocalLibrary::DeleteQuestion(*asked), "确定从硬盘中删除歌曲 b 吗？");

    // While the question is open a rescan rebuilds the rows with a new file among them: the
    // selection stays on b by its path, and the delete removes b.
    Write(first_ / "0.mp3", "new");
    library.ScanLocalLibrary(folder);
    ASSERT_TRUE(library.SelectedSong());
    EXPECT_EQ(library.SelectedSong()->path, b);
    EXPECT_TRUE(library.DeleteSongFile(asked->path));
    EXPECT_FALSE(std::filesystem::exists(first_ / "b.mp3"));
    EXPECT_EQ(lists_.completed.RowCount(), 4);

    // A delete that runs in the middle of a scan: the scan ends with the file gone from the list
    // and every other file still there.
    const std::string c = InternalPath(first_ / "c.flac");
    duringScan = [&] { EXPECT_TRUE(library.DeleteSongFile(c)); };
    library.ScanLocalLibrary(folder);
    EXPECT_FALSE(std::filesystem::exists(first_ / "c.flac"));
    ASSERT_EQ(lists_.completed.RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_NE(lists_.completed.Cell(row, kSongPathColumn), c);
        EXPECT_EQ(lists_.completed.Cell(row, 0), std::to_string(row + 1));
    }
    for (const char* name : {"0.mp3", "a.mp3", "d.ape"}) {
        EXPECT_TRUE(std::filesystem::exists(first_ / name)) << name;
    }
}

}  // namespace
}  // namespace corvane
