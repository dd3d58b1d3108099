// Downloads that outlive the program: three downloads under way when the user leaves through the
// close button come back as rows at the next start and finish there, byte for byte. The window is
// driven by mouse events at screen positions, sent to whatever lies there.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "gui_input/real_input.h"
#include "gui_signin/login_robot.h"
#include "gui_signin/wait_for.h"
#include "platform/ini_profile.h"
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
using testing::WaitFor;

QString Cell(QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

int Percent(QTreeView* view, int row) {
    QString text = Cell(view, row, 4);
    text.chop(1);
    return text.toInt();
}

class SurviveJourney : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        options.streamSize = 1536 * 1024 + 321;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        // The files are compared with the served bytes: no tags written into them.
        ASSERT_TRUE(WriteProfileString(InternalPath(folder_.Path() / "data" / "musicsetting.ini"),
                                       "musicset", "writetags", "0"));
        // Message boxes: the exit question is answered Yes with a click on its button; any other
        // box is a failure of the journey, noted and closed so that the test reports.
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            if (box->text() == QStringLiteral("还有下载任务没有完成，是否要继续退出？")) {
                exitAnswered_ = Click(box->button(QMessageBox::Yes));
            } else {
                messages_ << box->text();
                box->done(QMessageBox::No);
            }
        });
        boxWatch_.start(100);
    }

    // Runs the program on the test's folder with script acting on its main window. Leaving (the
    // close button, the exit item) ends the run as it ends the program.
    void RunWithWindow(const std::function<void(MainWindow&)>& script) {
        left_ = false;
        RunProgram(
            InternalPath(folder_.Path()),
            [&](MainWindow& window) {
                script(window);
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            },
            [this] { left_ = true; });
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join(QStringLiteral(" | ")).toStdString();
    }

    void SignInAndSearch(MainWindow& window) {
        testing::LoginRobot robot(testing::LoginRobot::Action::SignIn);
        ASSERT_TRUE(Click(window.Form().图片框_头像));
        ASSERT_TRUE(
            WaitFor([&] { return window.StatusText(2) == QStringLiteral("状态：已登录"); }));
        Ui::MainWindowForm& f = window.Form();
        // A click into the search box takes its hint away; an empty keyword lists the catalogue.
        ASSERT_TRUE(Click(f.编辑框_搜索歌曲));
        ASSERT_TRUE(f.编辑框_搜索歌曲->text().isEmpty()) << f.编辑框_搜索歌曲->text().toStdString();
        ASSERT_TRUE(Click(f.按钮_搜索));
        ASSERT_TRUE(WaitFor([&] {
            return f.按钮_搜索->isEnabled() && window.StatusText(0) == QStringLiteral("搜索完毕");
        }));
    }

    // A right click on a row of the search list, then "立即下载128K mp3" in the song menu.
    void Download128(MainWindow& window, int row) {
        QTreeView* results = window.Form().超级列表框_搜索列表;
        const QRect cell = results->visualRect(results->model()->index(row, 1));
        ASSERT_TRUE(Click(results->viewport(), Qt::RightButton, cell.center()));
        SongMenuWindow* menu = window.SongMenu();
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
        ASSERT_TRUE(Click(menu->Form().标签4));
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    QTimer boxWatch_;
    QStringList messages_;
    bool exitAnswered_ = false;
    bool left_ = false;
};

TEST_F(SurviveJourney, DownloadsUnderWayComeBackAfterLeaving) {
    const std::filesystem::path downsong = folder_.Path() / "downsong";
    vesk_sim::StreamFaults slow;  // three connections of 48 KiB/s: a few seconds are mid-way
    slow.rateLimitBytesPerSecond = 48 * 1024;
    service_.sim->SetAllStreamFaults(slow);

    QStringList names;
    std::vector<std::string> streams;
    RunWithWindow([&](MainWindow& window) {
        ASSERT_NO_FATAL_FAILURE(SignInAndSearch(window));
        Ui::MainWindowForm& f = window.Form();
        QTreeView* results = f.超级列表框_搜索列表;
        QTreeView* downloads = f.超级列表框_下载列表;
        std::set<QString> titles;
        for (int row = 0; row < results->model()->rowCount() && names.size() < 3; ++row) {
            // Three songs of different titles, offered as 128k mp3.
            if (!Cell(results, row, 5).contains(QStringLiteral("128mp3")) ||
                !titles.insert(Cell(results, row, 1)).second) {
                continue;
            }
            const int before = downloads->model()->rowCount();
            ASSERT_NO_FATAL_FAILURE(Download128(window, row));
            ASSERT_TRUE(WaitFor([&] { return downloads->model()->rowCount() == before + 1; }));
            names << Cell(downloads, before, 1);
            streams.push_back("M500" + Cell(results, row, 4).toStdString() + ".mp3");
        }
        ASSERT_EQ(names.size(), 3);
        // Mid-way: every row has shown some progress, none has finished.
        ASSERT_TRUE(WaitFor([&] {
            for (int row = 0; row < 3; ++row) {
                if (Percent(downloads, row) < 10) {
                    return false;
                }
            }
            return true;
        }));
        for (int row = 0; row < 3; ++row) {
            EXPECT_LT(Percent(downloads, row), 100);
        }
        WaitFor([] { return false; }, 2500);  // the downloads' records catch up

        // Leaving through the close button, as the user does; the question is answered Yes.
        ASSERT_TRUE(Click(f.图形按钮_关闭));
        ASSERT_TRUE(WaitFor([&] { return left_; }, 5000));
        EXPECT_TRUE(exitAnswered_);
    });
    ASSERT_EQ(names.size(), 3);
    // What is left in the download folder is no song: the completed list of a fresh scan shows
    // none of the three.
    for (const auto& entry : std::filesystem::directory_iterator(downsong)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(entry.is_directory() || name.find(".mp3") == std::string::npos) << name;
    }

    service_.sim->ClearFaults();
    RunWithWindow([&](MainWindow& window) {
        Ui::MainWindowForm& f = window.Form();
        QTreeView* downloads = f.超级列表框_下载列表;
        QTreeView* completed = f.超级列表框_已完成列表;
        // The rows are back, waiting for their turn, under the names they showed.
        ASSERT_EQ(downloads->model()->rowCount(), 3);
        EXPECT_EQ(completed->model()->rowCount(), 0);
        QStringList shown;
        for (int row = 0; row < 3; ++row) {
            shown << Cell(downloads, row, 1);
            EXPECT_EQ(Cell(downloads, row, 2), QStringLiteral("等待下载")) << row;
        }
        shown.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(shown, expected);

        ASSERT_TRUE(Click(f.标签_本地和下载));
        if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
            window.grab().save(QString::fromUtf8(folder) + QStringLiteral("/restored.png"));
        }
        ASSERT_TRUE(Click(f.按钮_下载_全部开始));
        ASSERT_TRUE(WaitFor([&] { return downloads->model()->rowCount() == 0; }, 60000));
        ASSERT_TRUE(WaitFor([&] { return completed->model()->rowCount() == 3; }, 5000));
    });
    for (int i = 0; i < 3; ++i) {
        const auto file = downsong / (names[i].toStdString() + ".mp3");
        EXPECT_EQ(testing::FileSha256(file), vesk_sim::StreamSha256(streams[static_cast<size_t>(i)],
                                                                    service_.sim->StreamSize()))
            << names[i].toStdString();
    }
}

}  // namespace
}  // namespace corvane
