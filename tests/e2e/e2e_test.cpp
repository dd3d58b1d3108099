// The whole program against the simulator: the real main window, the embedded browser signing in
// on the simulator's login page, search, playlists and downloads, driven as a user would.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <fstream>
#include <set>

#include "download/local_library.h"
#include "download/tag_reading.h"
#include "gui_signin/login_robot.h"
#include "gui_signin/wait_for.h"
#include "platform/code_page.h"
#include "service/login_values.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/song_menu_window.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"
#include "ui_main_window.h"
#include "web/text_search.h"

namespace corvane {
namespace {

using testing::LoginRobot;
using testing::WaitFor;

using testing::FileSha256;

// Display text of a cell. A row or column outside the model gives an invalid index, whose data
// converts to an empty string, so checks on a missing row compare against "".
QString Cell(QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

// True when column 0 carries any decoration for the row. The search test expects this exactly for
// songs offered in 320k, ape or flac.
bool HasBadge(QTreeView* view, int row) {
    return !view->model()->index(row, 0).data(Qt::DecorationRole).isNull();
}

// Returns the first row whose column 4 holds the given mid, the column the tests look songs up by.
// Returns -1 when no row matches, which callers assert against.
int RowOfMid(QTreeView* view, const std::string& mid) {
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (Cell(view, row, 4).toStdString() == mid) {
            return row;
        }
    }
    return -1;
}

// Builds the quality text the search list should show: the offered qualities joined with no
// separator, in the fixed order 128mp3, 320mp3, ape, flac. A song with only 128k and flac gives
// "128mp3flac", and one with none gives an empty string.
std::string ExpectedTags(const vesk_sim::Song& song) {
    std::string tags;
    if (song.size128 != 0)
        tags += "128mp3";
    if (song.size320 != 0)
        tags += "320mp3";
    if (song.sizeApe != 0)
        tags += "ape";
    if (song.sizeFlac != 0)
        tags += "flac";
    return tags;
}

// Each test gets a new temporary folder with the simulator started on it, so tests share no files
// and no recorded requests.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        // 1536 KiB plus 321 bytes, that is 1,573,185 bytes, so no stream ends on a KiB boundary.
        options.streamSize = 1536 * 1024 + 321;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        // Any message box that opens is a failure of the flow; note it and close it, so that the
        // test reports instead of hanging.
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] {
            // Only a modal message box counts. done(No) closes it, so a script blocked by the box
            // can go on.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages_ << box->text();
                box->done(QMessageBox::No);
            }
        });
        boxWatch_.start(100);
    }

    // Valid only after Start in SetUp has succeeded.
    vesk_sim::Simulator& Sim() { return *service_.sim; }

    // Runs the program with script acting on its main window, then leaves.
    void RunWithWindow(const std::function<void(MainWindow&)>& script) {
        // The exit is queued after script returns, also when a failed ASSERT inside script
        // returned early. A failing step therefore still ends the run instead of leaving the event
        // loop running.
        RunProgram(InternalPath(folder_.Path()), [&](MainWindow& window) {
            script(window);
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
        // Checked once the program has ended, so every box closed during the run is reported,
        // joined by " | ".
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QStringLiteral(" | ")).toStdString();
    }

    void SignIn(MainWindow& window) {
        // The robot is kept alive until the signed-in status shows. GaveUp is checked afterwards,
        // so a robot that stopped does not pass unnoticed.
        LoginRobot robot(LoginRobot::Action::SignIn);
        // The avatar's signal is emitted directly; no mouse event is sent.
        emit window.avatarClicked();
        ASSERT_TRUE(
            WaitFor([&] { return window.StatusText(2) == QStringLiteral("状态：已登录"); }));
        ASSERT_FALSE(robot.GaveUp());
    }

    void Search(MainWindow& window, const QString& keyword) {
        Ui::MainWindowForm& f = window.Form();
        f.编辑框_搜索歌曲->setText(keyword);
        f.按钮_搜索->click();
        // Both must hold together: the search button is enabled again and status field 0 reports
        // the search as done.
        ASSERT_TRUE(WaitFor([&] {
            return f.按钮_搜索->isEnabled() && window.StatusText(0) == QStringLiteral("搜索完毕");
        }));
    }

    // Chooses a quality in the song menu opened on a row of the search list.
    void ChooseQuality(MainWindow& window, int row, int quality) {
        QTreeView* list = window.Form().超级列表框_搜索列表;
        // Column 1 of the row is made current before the right-click handler runs. The quality
        // signal is then emitted on the song menu without a click. The download test maps quality
        // 1 to 4 onto 128k mp3, 320k mp3, ape and flac.
        list->setCurrentIndex(list->model()->index(row, 1));
        window.SearchListRightClicked();
        emit window.SongMenu()->qualityChosen(quality);
    }

    void SaveScreenshot(MainWindow& window, const char* name) {
        // Runs only when CORVANE_SCREENSHOTS names a folder. The grab is saved there under name.
        if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
            window.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') +
                               QString::fromLatin1(name));
        }
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    QTimer boxWatch_;
    QStringList messages_;
};

TEST_F(EndToEnd, SignInSearchAndPlaylists) {
    // A Chinese keyword: the first two characters of a Chinese title of the catalogue.
    QString keyword;
    // Takes the first catalogue song whose title begins with two Han characters; the test stops at
    // once if there is none.
    for (const vesk_sim::Song& song : Sim().GetCatalogue().Songs()) {
        const QString title = QString::fromStdString(song.title);
        if (title.size() >= 2 && title[0].script() == QChar::Script_Han &&
            title[1].script() == QChar::Script_Han) {
            keyword = title.left(2);
            break;
        }
    }
    ASSERT_FALSE(keyword.isEmpty());

    RunWithWindow([&](MainWindow& window) {
        Ui::MainWindowForm& f = window.Form();
        ASSERT_NO_FATAL_FAILURE(SignIn(window));
        // The account's own picture, cut to a circle: its corners are see-through.
        ASSERT_TRUE(WaitFor([&] {
            // The top-left pixel must be fully transparent and the centre pixel fully opaque. Both
            // are read again on each poll until the picture has arrived.
            const QImage shown = f.图片框_头像->pixmap().toImage();
            return !shown.isNull() && qAlpha(shown.pixel(0, 0)) == 0 &&
                   qAlpha(shown.pixel(shown.width() / 2, shown.height() / 2)) == 255;
        }));

        ASSERT_NO_FATAL_FAILURE(Search(window, keyword));
        QTreeView* results = f.超级列表框_搜索列表;
        ASSERT_GT(results->model()->rowCount(), 0);
        for (int row = 0; row < results->model()->rowCount(); ++row) {
            const vesk_sim::Song* song =
                Sim().GetCatalogue().FindSong(Cell(results, row, 4).toStdString());
            ASSERT_NE(song, nullptr);
            QString title = QString::fromStdString(song->title);
            // Question marks are dropped from the catalogue title before it is compared with the
            // shown title.
            title.remove(QLatin1Char('?'));
            EXPECT_EQ(Cell(results, row, 1), title);
            // The keyword must appear in at least one of columns 1 to 3, not necessarily in the
            // title.
            EXPECT_TRUE(Cell(results, row, 1).contains(keyword) ||
                        Cell(results, row, 2).contains(keyword) ||
                        Cell(results, row, 3).contains(keyword));
            EXPECT_EQ(Cell(results, row, 5).toStdString(), ExpectedTags(*song));
            // A badge appears exactly for songs offered in 320k, ape or flac; a song offered only
            // in 128k gets none.
            EXPECT_EQ(HasBadge(results, row),
                      song->sizeApe != 0 || song->sizeFlac != 0 || song->size320 != 0);
        }
        SaveScreenshot(window, "search.png");

        // The playlists: the second, then the first.
        window.ChooseSideItem(MainWindow::SideItem::Playlists);
        f.按钮_获取歌单列表->click();
        // Waits for more than one entry so that positions 1 and 0 both exist. The count must then
        // equal the catalogue's playlists, with the first one current.
        ASSERT_TRUE(WaitFor(
            [&] { return f.按钮_获取歌单列表->isEnabled() && f.组合框_歌单列表->count() > 1; }));
        const auto& playlists = Sim().GetCatalogue().Playlists();
        ASSERT_EQ(f.组合框_歌单列表->count(), static_cast<int>(playlists.size()));
        EXPECT_EQ(f.组合框_歌单列表->currentText(), QString::fromStdString(playlists[0].name));
        QTreeView* songs = f.超级列表框_歌单列表;
        // Position 1 comes first, then back to 0, so returning to the default entry must fetch
        // that list again. activated is emitted by hand because setCurrentIndex does not emit it.
        for (const int position : {1, 0}) {
            f.组合框_歌单列表->setCurrentIndex(position);
            emit f.组合框_歌单列表->activated(position);
            const auto& wanted = playlists[static_cast<size_t>(position)];
            // The first song's mid tells the two playlists apart, so rows left over from the other
            // playlist do not satisfy the wait.
            ASSERT_TRUE(WaitFor([&] {
                return window.StatusText(0) == QStringLiteral("获取歌单完毕") &&
                       songs->model()->rowCount() == static_cast<int>(wanted.songs.size()) &&
                       Cell(songs, 0, 4).toStdString() ==
                           Sim().GetCatalogue().Songs()[wanted.songs[0]].mid;
            })) << "playlist "
                << position;
            EXPECT_TRUE(Cell(songs, 0, 5).startsWith(QStringLiteral("128mp3")));
        }

        // The captured uin and g_tk went out with the playlist request; its token is the one of
        // the key in the captured cookie.
        bool checked = false;
        for (const auto& request : Sim().Requests()) {
            if (request.path != "/rsc/fcgi-bin/fcg_user_created_diss") {
                continue;
            }
            // A ";" is appended so that an skey at the end of the cookie still has a terminator
            // for TextBetween.
            const std::string cookie = request.Header("Cookie") + ";";
            const std::string key = TextBetween(cookie, "skey=@", ";");
            EXPECT_FALSE(key.empty());
            // The "&" on each side keeps a longer value that merely starts with the expected one
            // from matching.
            EXPECT_NE(request.target.find("hostuin=" + std::string(vesk_sim::kDemoAccount) + "&"),
                      std::string::npos);
            // The token is computed from the whole skey value, "@" included.
            EXPECT_NE(request.target.find("&g_tk=" + ComputeGtk("@" + key) + "&"),
                      std::string::npos);
            checked = true;
        }
        // Fails unless at least one playlist request was recorded.
        EXPECT_TRUE(checked);
    });
}

TEST_F(EndToEnd, DownloadsFromTheSongMenu) {
    // A song offered in all four qualities, with a plain title.
    const vesk_sim::Song* song = nullptr;
    for (const vesk_sim::Song& candidate : Sim().GetCatalogue().Songs()) {
        // All four sizes must be non-zero, and neither title nor singer may contain any of
        // ?/\"*:<>|, so singer-title can serve unchanged as the expected file name.
        if (candidate.size128 && candidate.size320 && candidate.sizeApe && candidate.sizeFlac &&
            candidate.title.find_first_of("?/\\\"*:<>|") == std::string::npos &&
            candidate.singer.find_first_of("?/\\\"*:<>|") == std::string::npos) {
            song = &candidate;
            break;
        }
    }
    ASSERT_NE(song, nullptr);
    const std::filesystem::path downsong = folder_.Path() / "downsong";
    const std::string base = song->singer + "-" + song->title;  // naming rule 2, UTF-8 on disk

    RunWithWindow([&](MainWindow& window) {
        Ui::MainWindowForm& f = window.Form();
        ASSERT_NO_FATAL_FAILURE(SignIn(window));
        ASSERT_NO_FATAL_FAILURE(Search(window, QString::fromStdString(song->title)));
        const int row = RowOfMid(f.超级列表框_搜索列表, song->mid);
        ASSERT_GE(row, 0);
        // A lyric file under the same base name, written before any download starts; every
        // completed row is later expected to show 有歌词.
        std::ofstream(downsong / (base + ".lrc")) << "[00:00.00]";

        struct Form {
            int quality;
            const char* prefix;
            const char* extension;
        };
        QTreeView* downloads = f.超级列表框_下载列表;
        QTreeView* completed = f.超级列表框_已完成列表;
        // Stream names are prefix + mid + extension. Quality 2 writes an mp3 under the same name
        // as quality 1.
        for (const Form form : {Form{1, "M500", "mp3"}, Form{2, "M800", "mp3"},
                                Form{3, "A000", "ape"}, Form{4, "F000", "flac"}}) {
            ChooseQuality(window, row, form.quality);
            // The single row must first show 正在下载, then the list must empty: the download ran and
            // its row left the download list.
            ASSERT_TRUE(WaitFor([&] {
                return downloads->model()->rowCount() == 1 &&
                       Cell(downloads, 0, 2) == QStringLiteral("正在下载");
            })) << form.quality;
            ASSERT_TRUE(WaitFor([&] { return downloads->model()->rowCount() == 0; }))
                << form.quality;
            // The file carries the row's title, singer and album, around the served audio.
            const auto file = downsong / (base + "." + form.extension);
            const SongFormat format = SongFormatOfName(std::string(".") + form.extension);
            const std::string stream = std::string(form.prefix) + song->mid + "." + form.extension;
            // The expected bytes are the whole stream from offset 0, as the simulator serves it.
            std::string served(Sim().StreamSize(), '\0');
            vesk_sim::FillServedBytes(stream, served.size(), 0, served.data(), served.size());
            const testing::StoredTags stored = testing::ReadStoredTags(file, format);
            EXPECT_EQ(stored.title, song->title) << form.quality;
            EXPECT_EQ(stored.artist, song->singer) << form.quality;
            EXPECT_EQ(stored.album, song->album) << form.quality;
            // Only the audio part must match; the whole-file hash must differ, which shows that
            // tags were written.
            EXPECT_TRUE(testing::AudioPart(testing::ReadBytes(file), format) ==
                        testing::AudioPart(served, format))
                << form.quality;
            EXPECT_NE(FileSha256(file), vesk_sim::StreamSha256(stream, Sim().StreamSize()));
        }
        // mp3 (the 320k one replaced the 128k one of the same name), ape and flac.
        ASSERT_EQ(completed->model()->rowCount(), 3);
        // Tags make each file a few KB larger than its stream; the sizes shown follow the files.
        std::multiset<QString> sizesOnDisk;
        std::multiset<QString> sizesShown;
        for (const char* extension : {".mp3", ".ape", ".flac"}) {
            // Each size is rounded up to whole KiB before it is formatted. A bare 1,573,185-byte
            // stream would give (1,573,185 + 1023) / 1024 = 1537. Multisets ignore row order and
            // allow equal sizes.
            const auto bytes = std::filesystem::file_size(downsong / (base + extension));
            EXPECT_GT(bytes, Sim().StreamSize());
            sizesOnDisk.insert(
                QString::fromStdString(SizeTextOfKb(static_cast<int64_t>((bytes + 1023) / 1024))));
        }
        for (int i = 0; i < 3; ++i) {
            sizesShown.insert(Cell(completed, i, 2));
        }
        EXPECT_EQ(sizesShown, sizesOnDisk);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Cell(completed, i, 1), QString::fromStdString(base));
            EXPECT_EQ(Cell(completed, i, 4), QStringLiteral("有歌词"));
        }

        // A stream that breaks off shows the failed state and stops counting as running.
        const std::string failing = "M500" + song->mid + ".mp3";
        // The 128k mp3 of the same song, cut after 4096 bytes. Its row must stay in the list
        // showing 下载失败, with up to 60 s allowed.
        vesk_sim::StreamFaults cut;
        cut.cutAfterBytes = 4096;
        Sim().SetStreamFaults(failing, cut);
        ChooseQuality(window, row, 1);
        ASSERT_TRUE(WaitFor(
            [&] {
                return downloads->model()->rowCount() == 1 &&
                       Cell(downloads, 0, 2) == QStringLiteral("下载失败");
            },
            60000));

        // Five more downloads with three at a time: three run, two wait.
        vesk_sim::StreamFaults slow;
        // 64 KiB/s on every stream keeps the five downloads in flight while they are counted.
        slow.rateLimitBytesPerSecond = 64 * 1024;
        Sim().SetAllStreamFaults(slow);
        QTreeView* results = f.超级列表框_搜索列表;
        // An empty keyword lists the catalogue. The song already used is skipped, and only songs
        // offered in 128k mp3 are taken.
        ASSERT_NO_FATAL_FAILURE(Search(window, QString()));
        int started = 0;
        for (int other = 0; other < results->model()->rowCount() && started < 5; ++other) {
            if (Cell(results, other, 4).toStdString() == song->mid ||
                !Cell(results, other, 5).contains(QStringLiteral("128mp3"))) {
                continue;
            }
            ChooseQuality(window, other, 1);
            ++started;
            // The 1 is the failed row, which stays at row 0.
            ASSERT_TRUE(WaitFor([&] { return downloads->model()->rowCount() == 1 + started; }));
        }
        int running = 0;
        int waiting = 0;
        // Counting starts at row 1 to leave the failed row out.
        for (int i = 1; i < downloads->model()->rowCount(); ++i) {
            running += Cell(downloads, i, 2) == QStringLiteral("正在下载") ? 1 : 0;
            waiting += Cell(downloads, i, 2) == QStringLiteral("等待下载") ? 1 : 0;
        }
        EXPECT_EQ(running, 3);
        EXPECT_EQ(waiting, 2);
        window.ChooseSideItem(MainWindow::SideItem::Local);
        // The predicate never holds, so this only waits 2.5 s with the event loop running.
        WaitFor([] { return false; }, 2500);  // two ticks, so that the sizes show
        SaveScreenshot(window, "downloads.png");
    });
}

}  // namespace
}  // namespace corvane
