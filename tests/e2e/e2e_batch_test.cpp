// Many songs in one choice, through the real main window against the simulator, driven only by
// clicks at screen positions: several search rows chosen with Ctrl, and a whole playlist.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "download/file_naming.h"
#include "e2e/real_input.h"
#include "gui_signin/login_robot.h"
#include "gui_signin/wait_for.h"
#include "pipeline_ui/download_controller.h"
#include "pipeline_ui/progress_delegate.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"
#include "shell/main_menu_window.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/song_menu_window.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"
#include "ui_main_window.h"
#include "ui_song_menu_window.h"

namespace corvane {
namespace {

using testing::Click;
using testing::ClickAt;
using testing::ClickRow;
using testing::FileSha256;
using testing::LoginRobot;
using testing::WaitFor;

QString Cell(QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

int RowOfMid(QTreeView* view, const std::string& mid) {
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (Cell(view, row, 4).toStdString() == mid) {
            return row;
        }
    }
    return -1;
}

// The largest number of download rows that read "正在下载" at one time, looked at often.
class RunningWatch {
public:
    explicit RunningWatch(QTreeView* downloads, int everyMs = 20) {
        QObject::connect(&timer_, &QTimer::timeout, [this, downloads] {
            int running = 0;
            for (int row = 0; row < downloads->model()->rowCount(); ++row) {
                running += Cell(downloads, row, 2) == QStringLiteral("正在下载") ? 1 : 0;
            }
            most_ = std::max(most_, running);
        });
        timer_.start(everyMs);
    }
    [[nodiscard]] int Most() const { return most_; }

private:
    QTimer timer_;
    int most_ = 0;
};

// Ticks of a fast timer on the UI thread: the longest time between two of them, and the most
// processor time the UI thread used between two of them. The first includes waits for a processor
// on a busy machine; the second is the thread's own work, which is what keeps the window from
// answering.
class StallWatch {
public:
    StallWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 busy = ThreadCpuMs();
            if (clock_.isValid()) {
                longestGap_ = std::max(longestGap_, clock_.restart());
                longestBusy_ = std::max(longestBusy_, busy - lastBusy_);
            } else {
                clock_.start();
            }
            lastBusy_ = busy;
        });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(5);
    }
    void Stop() { timer_.stop(); }
    [[nodiscard]] qint64 LongestGapMs() const { return longestGap_; }
    [[nodiscard]] qint64 LongestBusyMs() const { return longestBusy_; }

private:
    static qint64 ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestGap_ = 0;
    qint64 longestBusy_ = 0;
    qint64 lastBusy_ = 0;
};

class EndToEndBatch : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        options.streamSize = 300 * 1024 + 77;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        // Songs untagged, so that each file is the served stream, byte for byte.
        ASSERT_TRUE(WriteProfileString(InternalPath(folder_.Path() / "data" / "musicsetting.ini"),
                                       "musicset", "writetags", "0"));
        // Message boxes: a batch's summary is expected and kept; any other one is a failure.
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages_ << box->text();
                box->done(box->button(QMessageBox::Yes) != nullptr ? QMessageBox::Yes
                                                                   : QMessageBox::Ok);
            }
        });
        boxWatch_.start(100);
    }

    vesk_sim::Simulator& Sim() { return *service_.sim; }

    void RunWithWindow(const std::function<void(MainWindow&)>& script) {
        RunProgram(InternalPath(folder_.Path()), [&](MainWindow& window) {
            window.move(0, 0);
            script(window);
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
    }

    void SignIn(MainWindow& window) {
        LoginRobot robot(LoginRobot::Action::SignIn);
        ASSERT_TRUE(Click(window.Form().图片框_头像));
        ASSERT_TRUE(
            WaitFor([&] { return window.StatusText(2) == QStringLiteral("状态：已登录"); }));
        ASSERT_FALSE(robot.GaveUp());
    }

    // Opens the song menu with a right click on a row and chooses a quality item by its label.
    void ChooseInSongMenu(MainWindow& window, QLabel* item) {
        SongMenuWindow* menu = window.SongMenu();
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
        ASSERT_TRUE(Click(item));
        ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }, 5000));
    }

    void SaveScreenshot(MainWindow& window, const char* name) {
        if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
            window.grab().save(QString::fromUtf8(folder) + QLatin1Char('/') +
                               QString::fromLatin1(name));
        }
    }

    // The file a finished song was saved to, by the default naming rule (singer-title).
    std::filesystem::path SongFile(QTreeView* songs, int row, const char* extension) {
        const SongNameParts parts{ToInternal(Cell(songs, row, 1)), ToInternal(Cell(songs, row, 2)),
                                  ToInternal(Cell(songs, row, 3))};
        return NativePath(InternalPath(folder_.Path() / "downsong") + "\\" +
                          BuildFileName(2, "", parts, ToInternal(Cell(songs, row, 4)), extension) +
                          extension);
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    QTimer boxWatch_;
    QStringList messages_;
};

TEST_F(EndToEndBatch, FiveSearchRowsInFlacFallBackAsOffered) {
    // In catalogue order the songs offer: 0 all four, 8 no FLAC (APE), 12 only mp3 (320K),
    // 14 only 128K, 15 nothing.
    struct Pick {
        size_t song;
        const char* prefix;
        const char* extension;
        const char* named;  // in the summary, after the song's name
    };
    const Pick picks[] = {{0, "F000", ".flac", nullptr},
                          {8, "A000", ".ape", "（APE）"},
                          {12, "M800", ".mp3", "（320K mp3）"},
                          {14, "M500", ".mp3", "（128K mp3）"},
                          {15, nullptr, nullptr, nullptr}};
    const auto& catalogue = Sim().GetCatalogue().Songs();

    RunWithWindow([&](MainWindow& window) {
        Ui::MainWindowForm& f = window.Form();
        ASSERT_NO_FATAL_FAILURE(SignIn(window));
        // An empty keyword lists the catalogue from its start.
        ASSERT_TRUE(Click(f.编辑框_搜索歌曲));
        ASSERT_TRUE(f.编辑框_搜索歌曲->text().isEmpty());
        ASSERT_TRUE(Click(f.按钮_搜索));
        ASSERT_TRUE(WaitFor([&] {
            return f.按钮_搜索->isEnabled() && window.StatusText(0) == QStringLiteral("搜索完毕");
        }));
        QTreeView* results = f.超级列表框_搜索列表;
        std::vector<int> rows;
        for (const Pick& pick : picks) {
            rows.push_back(RowOfMid(results, catalogue[pick.song].mid));
            ASSERT_GE(rows.back(), 0) << pick.song;
        }
        EXPECT_TRUE(Cell(results, rows[4], 5).isEmpty());  // the song that offers nothing
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(ClickRow(results, rows[i], 1, Qt::LeftButton,
                                 i == 0 ? Qt::NoModifier : Qt::ControlModifier));
        }
        ASSERT_EQ(results->selectionModel()->selectedRows().size(), 5);

        auto* downloads = window.findChild<DownloadController*>();
        ASSERT_NE(downloads, nullptr);
        bool batchDone = false;
        QObject::connect(downloads, &DownloadController::batchFinished, [&] { batchDone = true; });
        RunningWatch running(f.超级列表框_下载列表);
        // A right click on one of the chosen rows keeps all five chosen.
        ASSERT_TRUE(ClickRow(results, rows[2], 1, Qt::RightButton));
        ASSERT_EQ(results->selectionModel()->selectedRows().size(), 5);
        ASSERT_NO_FATAL_FAILURE(ChooseInSongMenu(window, window.SongMenu()->Form().标签2));  // FLAC
        ASSERT_TRUE(WaitFor([&] { return batchDone; }));

        // One summary: the three that fell back, with their quality, and the one without any.
        ASSERT_EQ(messages_.size(), 1) << messages_.join(QStringLiteral(" | ")).toStdString();
        const QString summary = messages_.front();
        for (size_t i = 0; i < std::size(picks); ++i) {
            const QString name =
                Cell(results, rows[i], 1) + QStringLiteral(" - ") + Cell(results, rows[i], 2);
            if (picks[i].named != nullptr) {
                EXPECT_TRUE(summary.contains(name + QString::fromUtf8(picks[i].named)))
                    << summary.toStdString();
            } else {
                EXPECT_EQ(summary.contains(name), picks[i].prefix == nullptr)
                    << summary.toStdString();
            }
        }
        EXPECT_TRUE(summary.contains(QStringLiteral("没有可以下载的格式")));

        ASSERT_TRUE(
            WaitFor([&] { return f.超级列表框_下载列表->model()->rowCount() == 0; }, 60000));
        EXPECT_LE(running.Most(), 3);  // downnum
        for (size_t i = 0; i < 4; ++i) {
            const Pick& pick = picks[i];
            const std::string stream =
                std::string(pick.prefix) + catalogue[pick.song].mid + pick.extension;
            EXPECT_EQ(FileSha256(SongFile(results, rows[i], pick.extension)),
                      vesk_sim::StreamSha256(stream, Sim().StreamSize()))
                << stream;
        }
        // The end of the batch in the status bar; without a system tray nothing else is shown.
        EXPECT_TRUE(WaitFor(
            [&] { return window.StatusText(0) == QStringLiteral("下载完成4首，失败0首"); }, 3000));
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
        EXPECT_TRUE(window.findChildren<QSystemTrayIcon*>().isEmpty());

        // Shift extends the choice over a range, Ctrl+A chooses every row.
        ASSERT_TRUE(ClickRow(results, 0, 1));
        ASSERT_TRUE(ClickRow(results, 3, 1, Qt::LeftButton, Qt::ShiftModifier));
        EXPECT_EQ(results->selectionModel()->selectedRows().size(), 4);
        QTest::keyClick(window.windowHandle(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(results->selectionModel()->selectedRows().size(), results->model()->rowCount());

        // One song alone, whose server answers with the wrong part of the file: the row fails,
        // its tooltip says why, and deleting it ends the list with one failure.
        const std::string broken = "M500" + catalogue[0].mid + ".mp3";
        vesk_sim::StreamFaults wrongPart;
        wrongPart.wrongContentRange = true;
        Sim().SetStreamFaults(broken, wrongPart);
        ASSERT_TRUE(ClickRow(results, rows[0], 1));
        ASSERT_TRUE(ClickRow(results, rows[0], 1, Qt::RightButton));
        ASSERT_NO_FATAL_FAILURE(ChooseInSongMenu(window, window.SongMenu()->Form().标签4));
        QTreeView* list = f.超级列表框_下载列表;
        ASSERT_TRUE(Click(f.标签_本地和下载));
        ASSERT_TRUE(WaitFor(
            [&] {
                return list->model()->rowCount() == 1 &&
                       Cell(list, 0, 2) == QStringLiteral("下载失败");
            },
            60000));
        const QPoint onRow = list->visualRect(list->model()->index(0, 4)).center();
        QHelpEvent help(QEvent::ToolTip, onRow, list->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("下载失败：服务器的回复不是这个文件"));
        ASSERT_TRUE(ClickRow(list, 0, 1, Qt::RightButton));
        QMenu* menu = window.MainMenu()->DownloadMenu();
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
        ASSERT_TRUE(
            ClickAt(menu, menu->actionGeometry(window.MainMenu()->DeleteTaskAction()).center()));
        EXPECT_TRUE(WaitFor(
            [&] { return window.StatusText(0) == QStringLiteral("下载完成0首，失败1首"); }, 5000));
        EXPECT_TRUE(messages_.contains(QStringLiteral("确定删除本下载任务吗？")));
    });
}

TEST_F(EndToEndBatch, WholePlaylistOf1100SongsResolvesWithoutStallingTheWindow) {
    const vesk_sim::Playlist& favourites = Sim().GetCatalogue().Playlists().front();
    ASSERT_EQ(favourites.songs.size(), 1100u);
    // Slow enough that a batch in progress can be seen, fast enough to finish twenty soon.
    vesk_sim::StreamFaults pace;
    pace.rateLimitBytesPerSecond = 100 * 1024;
    Sim().SetAllStreamFaults(pace);

    RunWithWindow([&](MainWindow& window) {
        Ui::MainWindowForm& f = window.Form();
        ASSERT_NO_FATAL_FAILURE(SignIn(window));
        ASSERT_TRUE(Click(f.标签_我喜欢的音乐));
        ASSERT_TRUE(Click(f.按钮_获取歌单列表));
        QComboBox* box = f.组合框_歌单列表;
        ASSERT_TRUE(WaitFor([&] { return f.按钮_获取歌单列表->isEnabled() && box->count() > 1; }));
        // The first entry, chosen in the box's own drop-down.
        ASSERT_TRUE(Click(box));
        ASSERT_TRUE(WaitFor([&] { return box->view()->isVisible(); }, 5000));
        ASSERT_TRUE(ClickAt(box->view()->viewport(),
                            box->view()->visualRect(box->model()->index(0, 0)).center()));
        QTreeView* songs = f.超级列表框_歌单列表;
        ASSERT_TRUE(WaitFor([&] { return songs->model()->rowCount() == 1100; }));

        auto* downloads = window.findChild<DownloadController*>();
        ASSERT_NE(downloads, nullptr);
        bool batchDone = false;
        int resolved = 0;
        QObject::connect(downloads, &DownloadController::batchFinished, [&] { batchDone = true; });
        QObject::connect(downloads, &DownloadController::requestFinished,
                         [&](int task) { resolved += task > 0 ? 1 : 0; });
        QPushButton* downloadAll = window.findChild<QPushButton*>(QStringLiteral("按钮_下载全部"));
        ASSERT_NE(downloadAll, nullptr);
        EXPECT_EQ(downloadAll->text(), QStringLiteral("下载全部"));
        ASSERT_TRUE(Click(downloadAll));
        // The names of the first twenty rows as they appear: the first songs of the list.
        QStringList firstRows;
        QObject::connect(f.超级列表框_下载列表->model(), &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int) {
                             if (firstRows.size() < 20) {
                                 firstRows << Cell(f.超级列表框_下载列表, first, 1);
                             }
                         });
        RunningWatch running(f.超级列表框_下载列表, 250);  // seldom: a long list to count
        StallWatch stalls;
        ASSERT_NO_FATAL_FAILURE(ChooseInSongMenu(window, window.SongMenu()->Form().标签4));  // 128K
        QTreeView* list = f.超级列表框_下载列表;
        ASSERT_TRUE(WaitFor([&] { return batchDone; }, 120000));
        stalls.Stop();
        double load[1] = {0};
        (void)getloadavg(load, 1);
        std::cout << "longest pause of the UI thread: " << stalls.LongestGapMs()
                  << " ms, of its own "
                  << "work: " << stalls.LongestBusyMs() << " ms (load " << load[0] << ")\n";
        EXPECT_LT(stalls.LongestBusyMs(), 50);
        // On a machine with a processor to spare, the window answers within the same time; a
        // loaded machine adds waits for a processor, which only a gross freeze would exceed.
        EXPECT_LT(stalls.LongestGapMs(), load[0] < QThread::idealThreadCount() ? 50 : 500);
        // A playlist reply carries no 128K size, so every row offers 128K; the service has no
        // such stream for some songs, whose tasks cannot be made. Every song is accounted for:
        // a row, or a line of the one summary.
        std::vector<int> offered;  // playlist positions with a 128K stream
        for (size_t i = 0; i < favourites.songs.size(); ++i) {
            if (Sim().GetCatalogue().Songs()[favourites.songs[i]].size128 != 0) {
                offered.push_back(static_cast<int>(i));
            }
        }
        ASSERT_GT(offered.size(), 20u);
        EXPECT_EQ(resolved, static_cast<int>(offered.size()));
        ASSERT_EQ(messages_.size(), 1) << messages_.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(messages_.front().startsWith(QStringLiteral("以下歌曲创建下载任务失败：")));
        EXPECT_TRUE(messages_.front().endsWith(
            QStringLiteral("……等%1首").arg(1100 - static_cast<int>(offered.size()))));
        // A running row shows its speed and time left in its bar once it has run two ticks, and
        // the side bar shows the total.
        ASSERT_TRUE(Click(f.标签_本地和下载));
        auto* bars = qobject_cast<ProgressDelegate*>(list->itemDelegate());
        ASSERT_NE(bars, nullptr);
        const QRegularExpression rateAndTimeLeft(QStringLiteral("^\\d+% \\d+K/s \\d+:\\d\\d$"));
        EXPECT_TRUE(WaitFor(
            [&] {
                for (int row = 0; row < 3; ++row) {
                    if (rateAndTimeLeft.match(bars->BarText(list->model()->index(row, 4)))
                            .hasMatch()) {
                        return true;
                    }
                }
                return false;
            },
            10000));
        auto* totalSpeed = window.findChild<QLabel*>(QStringLiteral("标签_下载速度"));
        ASSERT_NE(totalSpeed, nullptr);
        EXPECT_TRUE(totalSpeed->isVisible());
        EXPECT_TRUE(totalSpeed->text().startsWith(QStringLiteral("下载速度：")));
        SaveScreenshot(window, "batch.png");

        // Rows come in list order and start in turn: the first twenty finish, byte for byte;
        // then the rest are paused.
        ASSERT_EQ(firstRows.size(), 20);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(firstRows[i] + QStringLiteral(".mp3"),
                      QString::fromStdString(
                          SongFile(songs, offered[static_cast<size_t>(i)], ".mp3").filename()))
                << i;
        }
        ASSERT_TRUE(WaitFor(
            [&] {
                for (int row = 0; row < list->model()->rowCount(); ++row) {
                    if (firstRows.contains(Cell(list, row, 1))) {
                        return false;
                    }
                }
                return true;
            },
            90000));
        ASSERT_TRUE(Click(f.按钮_下载_全部暂停));
        for (int i = 0; i < 20; ++i) {
            const int row = offered[static_cast<size_t>(i)];
            const std::string stream =
                "M500" + Sim().GetCatalogue().Songs()[favourites.songs[row]].mid + ".mp3";
            EXPECT_EQ(FileSha256(SongFile(songs, row, ".mp3")),
                      vesk_sim::StreamSha256(stream, Sim().StreamSize()))
                << row;
        }
        EXPECT_LE(running.Most(), 3);  // downnum, through the whole list
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            EXPECT_EQ(Cell(list, row, 2), QStringLiteral("已暂停"));
        }
    });
}

}  // namespace
}  // namespace corvane
