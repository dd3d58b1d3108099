// The download area's controller over the real engine and the simulator: choices made in a burst
// keep the simultaneous limit, pause all reaches the engine, and a deleted row ends its task.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "app/app_state.h"
#include "download/download_queue.h"
#include "download/engine/multi_task_downloader.h"
#include "pipeline_ui/download_controller.h"
#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "service/song_record.h"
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
        SongRecord record;
        record.title = "Title";
        record.singer = "Singer";
        record.mid = song->mid;
        record.size128 = "1";
        record.size320 = record.sizeApe = record.sizeFlac = "0";
        SetQualityFlags(record);
        FillSongList(state_.lists.search, {record});
        state_.lists.search.SelectRow(0);
        state_.SongMenuSource = SongMenuList::Search;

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
    state_.lists.download.SelectRow(0);
    controller_->DeleteSelected();
    EXPECT_EQ(state_.lists.download.RowCount(), 0);
    EXPECT_EQ(engine_.GetTaskState(created), EngineTaskState::Stop);
    EXPECT_EQ(table_.ClaimPath(path), path);
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
