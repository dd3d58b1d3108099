/*
 * Drives the main window's search, playlist and download controllers against a simulated music
 * service and checks what a user would see: list rows, status texts, message boxes, the clipboard
 * and files in the download folder. The fixture starts the simulator in a temporary folder, points
 * the download-folder setting at it and replaces both prompt callbacks so each told or asked text
 * is recorded and each question answers with answer_. Status reports are flattened to the part
 * number followed by the text. Tests call SignIn before anything that needs an account, and the
 * Downloads rig builds the download side in the order the program does.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>

#include "app/app_state.h"
#include "download/engine/multi_task_downloader.h"
#include "gui_pipeline/one_song_row.h"
#include "gui_signin/wait_for.h"
#include "pipeline_ui/download_controller.h"
#include "pipeline_ui/playlist_controller.h"
#include "pipeline_ui/search_controller.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "service/song_record.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using testing::WaitFor;

// The window's controllers against the simulator, with the message boxes recorded.
class PipelineUi : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        options.streamSize = 1048576 + 7;
        // A fatal failure here stops SetUp, so sim_ and hosts_ are read only after the simulator
        // has started.
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        sim_ = service_.sim.get();
        hosts_ = service_.hosts;
        MusicSettings settings;
        settings.setdir = InternalPath(folder_.Path());
        state_.settings.Set(settings);
        // tell only records the text; ask records it and returns answer_, so a test sets answer_
        // before an action to pick the user's Yes or No.
        prompts_.tell = [this](const QString&, const QString& text) { told_ << text; };
        prompts_.ask = [this](const QString&, const QString& text) {
            asked_ << text;
            return answer_;
        };
    }

    // Sets both the account and the loggedIn flag; the search test shows that a Search before this
    // call is refused without any request reaching the simulator.
    void SignIn() {
        state_.account.Set(service_.SignIn(cookies_));
        state_.loggedIn = true;
    }

    // Joins part and text with no separator, so part 3 with a download count becomes "3" followed
    // by the text the download test expects last.
    void Status(int part, const QString& text) { statuses_ << QString::number(part) + text; }

    // The download side of the window, wired as the program wires it, its status texts recorded.
    struct Downloads {
        // Members are built in declaration order, not initializer order, so table and engine exist
        // before pipeline receives them, and all three before controller; reordering the fields
        // below would hand unbuilt objects to these constructors.
        explicit Downloads(PipelineUi& test)
            : pipeline(engine, table, test.cookies_, test.hosts_),
              controller(
                  test.state_, engine, table, pipeline,
                  [&test](int part, const QString& text) { test.Status(part, text); },
                  test.prompts_, nullptr) {}
        DownloadTaskTable table;
        MultiTaskDownloader engine;
        DownloadPipeline pipeline;
        DownloadController controller;
    };

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    vesk_sim::Simulator* sim_ = nullptr;
    ServiceHosts hosts_;
    AppState state_;
    CookieStore cookies_;
    UserPrompts prompts_;
    QStringList told_;
    QStringList asked_;
    QStringList statuses_;
    bool answer_ = true;
};

// Without sign-in a search shows one message and sends nothing; after sign-in the button is off
// while the request runs and back on when searchFinished fires, the reply fills 40 rows, and the
// clipboard then holds text containing the quoted word list.
TEST_F(PipelineUi, SearchNeedsSignInThenFillsTheList) {
    QLineEdit keyword;
    QPushButton button;
    SearchController search(
        state_, hosts_, &keyword, &button,
        [this](int part, const QString& text) { Status(part, text); }, prompts_, nullptr);
    keyword.setText(QStringLiteral("a"));
    search.Search();
    EXPECT_EQ(told_, QStringList{QStringLiteral("请点击头像登录后使用")});
    EXPECT_TRUE(sim_->Requests().empty());

    SignIn();
    bool finished = false;
    // searchFinished arrives later through the event loop, so the test waits on this flag rather
    // than on the row count.
    QObject::connect(&search, &SearchController::searchFinished, [&] { finished = true; });
    search.Search();
    // Checked right after Search returns: the button is disabled before any reply has come back.
    EXPECT_FALSE(button.isEnabled());
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(state_.lists.search.RowCount(), 40);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("\"list\"")));
    EXPECT_EQ(statuses_,
              (QStringList{QStringLiteral("0正在搜索，请稍后"), QStringLiteral("0搜索完毕")}));

    // A failed search keeps the rows and the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // An empty reply from the search endpoint makes the next search fail; searchFinished still
    // fires, so the wait below ends.
    vesk_sim::EndpointFaults empty;
    empty.emptyReply = true;
    sim_->SetEndpointFaults(vesk_sim::Endpoint::kSearch, empty);
    finished = false;
    search.Search();
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_EQ(state_.lists.search.RowCount(), 40);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

// The fetch fills the box with its first entry current; a second fetch replaces rather than
// appends entries; choosing entry 0 loads its songs once, and choosing the entry already shown
// loads nothing.
TEST_F(PipelineUi, PlaylistsFillTheBoxAndTheFirstCanBeShown) {
    SignIn();
    QPushButton button;
    QComboBox box;
    PlaylistController playlists(
        state_, hosts_, &button, &box,
        [this](int part, const QString& text) { Status(part, text); }, nullptr);
    bool fetched = false;
    int songFetches = 0;
    QObject::connect(&playlists, &PlaylistController::playlistsFetched, [&] { fetched = true; });
    QObject::connect(&playlists, &PlaylistController::songsFetched, [&] { ++songFetches; });
    playlists.FetchPlaylists();
    ASSERT_TRUE(WaitFor([&] { return fetched; }));
    // Kept so the second fetch can be compared against the first.
    const int entries = box.count();
    ASSERT_GE(entries, 2);
    EXPECT_EQ(box.currentIndex(), 0);

    fetched = false;
    playlists.FetchPlaylists();  // a second fetch lists each playlist once
    ASSERT_TRUE(WaitFor([&] { return fetched; }));
    EXPECT_EQ(box.count(), entries);

    playlists.PlaylistChosen(0);  // the first entry can be shown at once
    ASSERT_TRUE(WaitFor([&] { return songFetches == 1; }));
    EXPECT_GT(state_.lists.playlist.RowCount(), 0);
    EXPECT_EQ(playlists.ShownPlaylistIndex(), 0);
    playlists.PlaylistChosen(0);  // choosing the shown one again fetches nothing
    // Lets any queued songsFetched emission run before the count is checked, so a second fetch
    // would show up as 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(songFetches, 1);
    EXPECT_EQ(statuses_.last(), QStringLiteral("0获取歌单完毕"));
}

// A search-list song offered only as 128k is refused at quality 4 with one message, downloaded at
// quality 1, moved from the download list to the completed list as mp3, and deleted from disk only
// after the user answers Yes.
TEST_F(PipelineUi, DownloadRunsFromMenuToCompletedList) {
    SignIn();
    Downloads rig(*this);
    DownloadController& downloads = rig.controller;

    // A song offered as 128k mp3 only, selected in the search list.
    const vesk_sim::Song* song = nullptr;
    for (const vesk_sim::Song& candidate : sim_->GetCatalogue().Songs()) {
        if (candidate.size128 != 0 && candidate.sizeFlac == 0 && candidate.sizeApe == 0 &&
            candidate.title.find_first_of("?/\\\"") == std::string::npos) {
            song = &candidate;
            break;
        }
    }
    ASSERT_NE(song, nullptr);
    SongRecord record;
    record.title = "Title";
    record.singer = "Singer";
    record.mid = song->mid;
    // The record, not the catalogue, decides which qualities the menu offers: SetQualityFlags
    // derives them from these size strings, "0" for no APE or FLAC and "1" for a 128k file.
    record.sizeApe = record.sizeFlac = "0";
    record.size320 = std::to_string(song->size320);
    record.size128 = "1";
    SetQualityFlags(record);
    FillSongList(state_.lists.search, {record});
    state_.lists.search.SelectRow(0);
    // Marks the song menu as opened on the search list, so QualityChosen acts on that list's
    // selected row.
    state_.SongMenuSource = SongMenuList::Search;

    downloads.QualityChosen(4);
    EXPECT_EQ(told_,
              QStringList{QStringLiteral("你要下载的音乐没有你选择的格式哟，请选择其他格式下载")});

    int created = 0;
    QObject::connect(&downloads, &DownloadController::requestFinished,
                     [&](int taskNumber) { created = taskNumber; });
    // requestFinished carries the new task's number; the wait ends on any non-zero value, and the
    // next assertion treats a negative one as failure and prints every recorded message.
    downloads.QualityChosen(1);
    ASSERT_TRUE(WaitFor([&] { return created != 0; }));
    ASSERT_GT(created, 0) << told_.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(state_.lists.download.RowCount(), 1);
    // Column 1 joins the record's singer and title with a hyphen, not the catalogue title.
    EXPECT_EQ(state_.lists.download.Cell(0, 1), "Singer-Title");

    // Tick is what moves finished tasks off the download list, so the wait calls it on each poll.
    ASSERT_TRUE(WaitFor([&] {
        downloads.Tick();
        return state_.lists.download.RowCount() == 0;
    }));
    ASSERT_EQ(state_.lists.completed.RowCount(), 1);
    EXPECT_EQ(state_.lists.completed.Cell(0, 1), "Singer-Title");
    EXPECT_EQ(state_.lists.completed.Cell(0, 3), "mp3");
    // The row may have left as soon as the task ended, between ticks; the next tick counts none.
    downloads.Tick();
    // Part 3 carries the running-task count, 0 once the only task has ended.
    EXPECT_EQ(statuses_.last(), QStringLiteral("3下载状态：当前下载任务0"));

    // Deleting the song asks first; No keeps it, Yes removes file and row.
    state_.lists.completed.SelectRow(0);
    // With answer_ false the question is answered No and the row stays; the file check at the end
    // shows that Yes also removes Singer-Title.mp3 from the download folder.
    answer_ = false;
    downloads.DeleteSelectedSong();
    EXPECT_EQ(state_.lists.completed.RowCount(), 1);
    answer_ = true;
    downloads.DeleteSelectedSong();
    EXPECT_EQ(asked_.last(), QStringLiteral("确定从硬盘中删除歌曲 Singer-Title 吗？"));
    EXPECT_EQ(state_.lists.completed.RowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "Singer-Title.mp3"));
}

// What the completed list tells a view: one insertion for a finished download, a rebuild for a
// full scan.
struct ListChanges : ListObserver {
    // Only insertions and removals are recorded, as "insert first+count" or "remove first+count";
    // the After, cell and selection notifications are ignored.
    void BeforeInsertRows(int first, int count) override {
        seen << QStringLiteral("insert %1+%2").arg(first).arg(count);
    }
    void AfterInsertRows() override {}
    void BeforeRemoveRows(int first, int count) override {
        seen << QStringLiteral("remove %1+%2").arg(first).arg(count);
    }
    void AfterRemoveRows() override {}
    void CellsChanged(int) override {}
    void SelectionChanged(int) override {}
    QStringList seen;
};

// The completed list follows its folder without scanning it for every download: a finished
// download adds its one row, a file put there by hand is seen through the folder watcher, and a
// new folder is scanned whole and watched instead of the old one.
TEST_F(PipelineUi, CompletedListFollowsItsFolder) {
    SignIn();
    Downloads rig(*this);
    DownloadController& downloads = rig.controller;
    // Writes a four-byte file, which the first scan below already lists as one row.
    const auto put = [](const std::filesystem::path& file) {
        std::ofstream(file, std::ios::binary) << "song";
    };
    put(folder_.Path() / "old.mp3");
    downloads.ScanLibrary();
    ASSERT_EQ(state_.lists.completed.RowCount(), 1);
    ListChanges changes;
    state_.lists.completed.SetObserver(&changes);
    // WaitFor with a predicate that never holds just runs the event loop for 3000 ms, giving a
    // watcher notification time to arrive.
    const auto settle = [] { WaitFor([] { return false; }, 3000); };  // longer than a burst

    const vesk_sim::Song* song = nullptr;
    // Keeps the last catalogue song that has a 128k size.
    for (const vesk_sim::Song& candidate : sim_->GetCatalogue().Songs()) {
        song = candidate.size128 != 0 ? &candidate : song;
    }
    ASSERT_NE(song, nullptr);
    testing::ShowOne128Song(state_, *song);
    downloads.QualityChosen(1);
    ASSERT_TRUE(WaitFor([&] {
        downloads.Tick();
        return state_.lists.completed.RowCount() == 2;
    })) << told_.join(QStringLiteral(" | ")).toStdString();
    settle();  // the program's own move into the folder is no reason to scan it
    // A single insertion at index 1, after the old.mp3 row, with no remove-all-then-insert
    // rebuild, shows the download did not trigger a folder scan.
    EXPECT_EQ(changes.seen, QStringList{QStringLiteral("insert 1+1")});
    EXPECT_EQ(state_.lists.completed.Cell(1, 1), "Singer-Title");

    changes.seen.clear();
    put(folder_.Path() / "by hand.flac");
    // Allows up to 10 s for the watcher; a hand-placed file causes a full rebuild, seen as
    // removing both rows and then inserting three.
    ASSERT_TRUE(WaitFor([&] { return state_.lists.completed.RowCount() == 3; }, 10000));
    EXPECT_EQ(changes.seen,
              (QStringList{QStringLiteral("remove 0+2"), QStringLiteral("insert 0+3")}));

    // Another folder: scanned whole when the settings change, and watched from then on.
    const std::filesystem::path other = folder_.Path() / "other";
    std::filesystem::create_directories(other);
    put(other / "x.ape");
    MusicSettings settings = state_.settings.Get();
    settings.setdir = InternalPath(other);
    state_.settings.Set(settings);
    changes.seen.clear();
    // ScanLibrary reads the new setdir, so the rebuild drops the three old rows and lists x.ape
    // alone.
    downloads.ScanLibrary();
    EXPECT_EQ(changes.seen,
              (QStringList{QStringLiteral("remove 0+3"), QStringLiteral("insert 0+1")}));
    // A file in the old folder must not reach the list, showing the old folder is no longer
    // watched.
    put(folder_.Path() / "not shown.mp3");
    settle();
    EXPECT_EQ(state_.lists.completed.RowCount(), 1);
    put(other / "y.mp3");
    ASSERT_TRUE(WaitFor([&] { return state_.lists.completed.RowCount() == 2; }, 10000));
    // Detaches the observer before changes, a local, is destroyed, since state_ lives on in the
    // fixture.
    state_.lists.completed.SetObserver(nullptr);
}

// "下载全部" on a playlist: the batch rules (a lower quality instead, one summary) hold for
// several songs; a playlist of one song answers as a single row does.
TEST_F(PipelineUi, WholePlaylistFallsBackOnlyForSeveralSongs) {
    // With a one-song playlist, an unoffered quality 4 gets the same refusal as a single row and
    // sends no request; with two songs, the one lacking it is downloaded in another quality,
    // batchFinished ends the batch with one summary naming it, and both rows enter the download
    // list in playlist order.
    SignIn();
    Downloads rig(*this);
    DownloadController& downloads = rig.controller;
    // Finds the first catalogue song with APE and 128k sizes that has a FLAC size or lacks one, as
    // flac asks.
    const auto offered = [&](bool flac) -> const vesk_sim::Song* {
        for (const vesk_sim::Song& song : sim_->GetCatalogue().Songs()) {
            if (song.sizeApe != 0 && (song.sizeFlac != 0) == flac && song.size128 != 0) {
                return &song;
            }
        }
        return nullptr;
    };
    const vesk_sim::Song* apeOnly = offered(false);
    const vesk_sim::Song* withFlac = offered(true);
    ASSERT_NE(apeOnly, nullptr);
    ASSERT_NE(withFlac, nullptr);
    // Copies the catalogue sizes into a playlist row; size128 is left unset, so the qualities
    // offered come from the APE, FLAC and 320 sizes.
    const auto record = [](const vesk_sim::Song& song, const char* title) {
        SongRecord row;
        row.title = title;
        row.singer = "Singer";
        row.mid = song.mid;
        row.sizeApe = std::to_string(song.sizeApe);
        row.sizeFlac = std::to_string(song.sizeFlac);
        row.size320 = std::to_string(song.size320);
        SetQualityFlags(row);
        return row;
    };
    // Makes QualityChosen act on every row of the playlist list; no row is selected in this test.
    state_.SongMenuSource = SongMenuList::PlaylistAll;

    FillSongList(state_.lists.playlist, {record(*apeOnly, "One")});
    downloads.QualityChosen(4);
    EXPECT_EQ(told_,
              QStringList{QStringLiteral("你要下载的音乐没有你选择的格式哟，请选择其他格式下载")});
    EXPECT_TRUE(sim_->Requests().empty());

    told_.clear();
    bool finished = false;
    QObject::connect(&downloads, &DownloadController::batchFinished, [&] { finished = true; });
    FillSongList(state_.lists.playlist, {record(*withFlac, "Two"), record(*apeOnly, "Three")});
    downloads.QualityChosen(4);
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    // Only Three lacks the chosen quality, and the summary gives its replacement as APE.
    EXPECT_EQ(told_, QStringList{QStringLiteral(
                         "以下歌曲没有你选择的格式，已改用其他格式下载：\nThree - Singer（APE）")});
    ASSERT_EQ(state_.lists.download.RowCount(), 2);
    EXPECT_EQ(state_.lists.download.Cell(0, 1), "Singer-Two");
    EXPECT_EQ(state_.lists.download.Cell(1, 1), "Singer-Three");
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    // QApplication must exist before any test builds a widget or reads the clipboard.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
