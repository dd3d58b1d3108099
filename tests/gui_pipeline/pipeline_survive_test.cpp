// The download area's controller over the real engine and the simulator: choices made in a burst
// keep the simultaneous limit, pause all reaches the engine, a deleted row ends its task for good,
// and the rows left at the end of a run come back at the next start and finish.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <map>
#include <optional>

#include "app/app_state.h"
#include "download/download_queue.h"
#include "download/engine/multi_task_downloader.h"
#include "download/engine/unfinished_download.h"
#include "download/local_library.h"
#include "gui_pipeline/one_song_row.h"
#include "gui_signin/wait_for.h"
#include "pipeline_ui/download_controller.h"
#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "service/song_record.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

class DownloadAreaSurvives : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        options.streamSize = 1048576 + 7;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        vesk_sim::StreamFaults slow;  // every download stays under way for the whole test
        slow.rateLimitBytesPerSecond = 16 * 1024;
        service_.sim->SetAllStreamFaults(slow);
        MusicSettings settings;
        settings.setdir = InternalPath(folder_.Path());
        settings.downnum = 3;
        state_.settings.Set(settings);
        state_.account.Set(service_.SignIn(cookies_));
        state_.loggedIn = true;

        const vesk_sim::Song* song = nullptr;
        for (const vesk_sim::Song& candidate : service_.sim->GetCatalogue().Songs()) {
            if (candidate.size128 != 0) {
                song = &candidate;
                break;
            }
        }
        ASSERT_NE(song, nullptr);
        testing::ShowOne128Song(state_, *song);

        prompts_.tell = [this](const QString&, const QString& text) { told_ << text; };
        prompts_.ask = [](const QString&, const QString&) { return true; };
        pipeline_ = std::make_unique<DownloadPipeline>(engine_, table_, cookies_, service_.hosts);
        controller_ = std::make_unique<DownloadController>(
            state_, engine_, table_, *pipeline_, [](int, const QString&) {}, prompts_, nullptr);
    }

    void TearDown() override { engine_.StopAllTasks(); }

    // state: a UTF-8 text of this file; the rows hold internal text.
    int CountState(std::string_view state) const {
        const std::string internal = Utf8ToGbk(std::string(state));
        int count = 0;
        for (int row = 0; row < state_.lists.download.RowCount(); ++row) {
            count += state_.lists.download.Cell(row, 2) == internal ? 1 : 0;
        }
        return count;
    }
    int TaskOfRow(int row) const { return std::stoi(state_.lists.download.Cell(row, 5)); }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    AppState state_;
    CookieStore cookies_;
    DownloadTaskTable table_;
    MultiTaskDownloader engine_;
    std::unique_ptr<DownloadPipeline> pipeline_;
    UserPrompts prompts_;
    QStringList told_;
    std::unique_ptr<DownloadController> controller_;
};

// Five quality choices in one burst with three at a time: never more than three rows run or
// more than three engine tasks download, at any tick; pause all pauses every engine task.
TEST_F(DownloadAreaSurvives, BurstKeepsTheLimitAndPauseAllReachesTheEngine) {
    int finished = 0;
    QObject::connect(controller_.get(), &DownloadController::requestFinished,
                     [&](int taskNumber) { finished += taskNumber > 0 ? 1 : 0; });
    for (int i = 0; i < 5; ++i) {
        controller_->QualityChosen(1);
    }
    QElapsedTimer clock;
    clock.start();
    int ticksAfterAll = 0;
    while (ticksAfterAll < 3 && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        controller_->Tick();
        int runningTasks = 0;
        for (int row = 0; row < state_.lists.download.RowCount(); ++row) {
            runningTasks += engine_.GetTaskState(TaskOfRow(row)) == EngineTaskState::Run ? 1 : 0;
        }
        ASSERT_LE(CountState(kStateRunning), 3);
        ASSERT_LE(runningTasks, 3);
        ticksAfterAll += finished == 5 ? 1 : 0;
    }
    ASSERT_EQ(finished, 5) << told_.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(state_.lists.download.RowCount(), 5);
    EXPECT_EQ(CountState(kStateRunning), 3);
    EXPECT_EQ(CountState(kStateWaiting), 2);

    controller_->PauseAll();
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(engine_.GetTaskState(TaskOfRow(row)), EngineTaskState::Pause) << row;
    }
}

// A deleted row ends its engine task, and the name it held is free for the next download.
TEST_F(DownloadAreaSurvives, DeletedRowEndsItsTask) {
    int created = 0;
    QObject::connect(controller_.get(), &DownloadController::requestFinished,
                     [&](int taskNumber) { created = taskNumber; });
    controller_->QualityChosen(1);
    QElapsedTimer clock;
    clock.start();
    while (created == 0 && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_GT(created, 0) << told_.join(QStringLiteral(" | ")).toStdString();
    const std::string path = table_.Find(created)->path;
    ASSERT_EQ(FindUnfinishedDownloads(state_.settings.Get().setdir).size(), 1u);
    state_.lists.download.SelectRow(0);
    controller_->DeleteSelected();
    EXPECT_EQ(state_.lists.download.RowCount(), 0);
    EXPECT_EQ(engine_.GetTaskState(created), EngineTaskState::Stop);
    EXPECT_EQ(table_.ClaimPath(path), path);
    // Nothing of it is left to come back at the next start.
    EXPECT_TRUE(FindUnfinishedDownloads(state_.settings.Get().setdir).empty());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path())) {
        EXPECT_FALSE(entry.is_regular_file() && entry.path().parent_path() != folder_.Path() &&
                     entry.path().filename() != "musicsetting.ini")
            << entry.path();
    }
    EXPECT_FALSE(std::filesystem::exists(NativePath(path)));
}

// One run of the download area: what the program builds at start-up, in its order, so that the
// engine's threads end before the table they report into goes.
struct DownloadRun {
    DownloadRun(testing::SimulatedService& service, CookieStore& cookies,
                const MusicSettings& settings, const std::vector<SongRecord>& songs)
        : pipeline(engine, table, cookies, service.hosts) {
        state.settings.Set(settings);
        state.account.Set(service.SignIn(cookies));
        state.loggedIn = true;
        FillSongList(state.lists.search, songs);
        state.SongMenuSource = SongMenuList::Search;
        UserPrompts prompts;
        prompts.tell = [this](const QString&, const QString& text) { told << text; };
        prompts.ask = [](const QString&, const QString&) { return true; };
        controller.emplace(
            state, engine, table, pipeline, [](int, const QString&) {}, prompts, nullptr);
    }

    std::string State(int row) const { return GbkToUtf8(state.lists.download.Cell(row, 2)); }
    std::string Name(int row) const { return GbkToUtf8(state.lists.download.Cell(row, 1)); }
    int RowNamed(const std::string& name) const {
        for (int row = 0; row < state.lists.download.RowCount(); ++row) {
            if (Name(row) == name) {
                return row;
            }
        }
        return -1;
    }

    AppState state;
    DownloadTaskTable table;
    MultiTaskDownloader engine;
    DownloadPipeline pipeline;
    QStringList told;
    std::optional<DownloadController> controller;
};

class RestoreAtStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        options.streamSize = 1048576 + 4099;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        settings_.setdir = InternalPath(folder_.Path() / "songs");
        std::filesystem::create_directories(folder_.Path() / "songs");
        settings_.downnum = 3;
        settings_.downth = 2;
        settings_.nametype = 1;
        settings_.writetags = false;  // the files are compared with the served bytes
        for (const vesk_sim::Song& song : service_.sim->GetCatalogue().Songs()) {
            if (song.size128 == 0 || songs_.size() == 4) {
                continue;
            }
            SongRecord record;
            record.title = "Song" + std::to_string(songs_.size());
            record.singer = "Singer";
            record.mid = song.mid;
            record.size128 = "1";
            record.size320 = record.sizeApe = record.sizeFlac = "0";
            SetQualityFlags(record);
            songs_.push_back(record);
        }
        ASSERT_EQ(songs_.size(), 4u);
    }

    std::string Stream(size_t song) const { return "M500" + songs_[song].mid + ".mp3"; }

    // Every file the completed list shows is whole: a song of the test, byte for byte.
    void ExpectCompletedListWhole(const DownloadRun& run) {
        const ListModel& completed = run.state.lists.completed;
        for (int row = 0; row < completed.RowCount(); ++row) {
            const std::string name = GbkToUtf8(completed.Cell(row, 1));
            ASSERT_TRUE(expected_.contains(name)) << name;
            EXPECT_EQ(testing::FileSha256(NativePath(completed.Cell(row, kSongPathColumn))),
                      expected_[name])
                << name;
        }
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    CookieStore cookies_;
    MusicSettings settings_;
    std::vector<SongRecord> songs_;
    std::map<std::string, std::string> expected_;  // SHA-256 by shown name
};

// A run ends with one row in each state; the next start brings each back as its state says, and
// they all finish there, while the completed list shows only whole songs.
TEST_F(RestoreAtStartUp, RowsComeBackInTheirStatesAndFinish) {
    vesk_sim::StreamFaults slow;
    slow.rateLimitBytesPerSecond = 24 * 1024;
    service_.sim->SetAllStreamFaults(slow);
    vesk_sim::StreamFaults cut = slow;
    cut.cutAfterBytes = 3000;
    service_.sim->SetStreamFaults(Stream(2), cut);
    for (size_t i = 0; i < songs_.size(); ++i) {
        expected_[songs_[i].title] = vesk_sim::StreamSha256(Stream(i), service_.sim->StreamSize());
    }

    {
        DownloadRun run(service_, cookies_, settings_, songs_);
        int created = 0;
        QObject::connect(&*run.controller, &DownloadController::requestFinished,
                         [&](int taskNumber) { created += taskNumber > 0 ? 1 : 0; });
        // One at a time, so that the rows are in the order of the songs.
        for (int i = 0; i < 4; ++i) {
            run.state.lists.search.SelectRow(i);
            run.controller->QualityChosen(1);
            ASSERT_TRUE(testing::WaitFor([&] { return created == i + 1; }, 20000))
                << run.told.join(QStringLiteral(" | ")).toStdString();
        }
        // Song0 runs, Song1 is paused by the user, Song2 fails, Song3 waits.
        MusicSettings one = settings_;
        one.downnum = 1;
        run.state.settings.Set(one);
        run.state.lists.download.SelectRow(1);
        run.controller->PauseSelected();
        ASSERT_TRUE(testing::WaitFor(
            [&] {
                run.controller->Tick();
                return run.State(2) == "下载失败";
            },
            20000));
        run.controller->Tick();
        EXPECT_EQ(run.State(0), "正在下载");
        EXPECT_EQ(run.State(1), "已暂停");
        EXPECT_EQ(run.State(3), "等待下载");
        // Nothing under way lies under its final name.
        for (const SongRecord& song : songs_) {
            EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "songs" / (song.title + ".mp3")));
        }
        run.controller->ScanLibrary();
        EXPECT_EQ(run.state.lists.completed.RowCount(), 0);
    }  // the program ends: its engine stops every task

    service_.sim->SetAllStreamFaults(slow);
    DownloadRun run(service_, cookies_, settings_, songs_);
    run.controller->ScanLibrary();
    run.controller->RestoreUnfinished();
    ASSERT_EQ(run.state.lists.download.RowCount(), 4);
    const std::map<std::string, std::string> states = {
        {"Song0", "等待下载"}, {"Song1", "已暂停"}, {"Song2", "下载失败"}, {"Song3", "等待下载"}};
    for (const auto& [name, state] : states) {
        const int row = run.RowNamed(name);
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(run.State(row), state) << name;
    }
    EXPECT_EQ(run.state.lists.completed.RowCount(), 0);

    // The waiting rows start with the ticks, the paused one with start all, the failed one with
    // "开始下载"; each finishes whole, and the completed list never shows a partial download.
    service_.sim->ClearFaults();
    run.controller->StartAll();
    run.state.lists.download.SelectRow(run.RowNamed("Song2"));
    run.controller->StartSelected();
    ASSERT_TRUE(testing::WaitFor(
        [&] {
            run.controller->Tick();
            ExpectCompletedListWhole(run);
            return run.state.lists.download.RowCount() == 0;
        },
        60000))
        << run.told.join(QStringLiteral(" | ")).toStdString();
    run.controller->ScanLibrary();
    EXPECT_EQ(run.state.lists.completed.RowCount(), 4);
    ExpectCompletedListWhole(run);
    EXPECT_TRUE(FindUnfinishedDownloads(settings_.setdir).empty());
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
