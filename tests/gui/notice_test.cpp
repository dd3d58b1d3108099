/*
 * Tests the main window's notice check end to end against a simulated service whose notice page
 * names a chosen version. CheckWith builds a window whose notice thread fetches through
 * LightHttpGet with the service's extra CA file, then blocks until noticeApplied fires. Only after
 * that do the tests compare status-bar field 1, the notice record in state_ and the address a
 * click on 状态条1 opens. The last test runs the whole program through RunProgram and polls the
 * status text on a timer instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "platform/light_http_get.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "support/simulated_service.h"
#include "ui_main_window.h"

namespace corvane::testing {
namespace {

const QString kChecking = "版本：1.6 最新：检查中";
const QString kSame = "版本：1.7 最新：1.7";
const QString kUpdate = "版本：1.7 最新：点击更新";

class NoticeTest : public ShellFixture {
protected:
    // A window whose notice thread reads url as the program does; waits for its report.
    void CheckWith(const std::string& url, const ServiceHosts& hosts) {
        // Copied into the lambda by value because the window keeps the getter and may call it
        // after CheckWith returns, when hosts may be gone.
        const std::string caFile = hosts.extraCaFile;
        reported_ = false;
        MakeWindow([caFile](const std::string& address) { return LightHttpGet(address, caFile); },
                   url);
        QObject::connect(window_.get(), &MainWindow::noticeApplied, [this] { reported_ = true; });
        // A failed ASSERT here only leaves CheckWith; the calling test goes on to its own checks.
        ASSERT_TRUE(WaitFor([this] { return reported_; })) << url;
    }

    bool reported_ = false;
};

TEST_F(NoticeTest, VersionOfTheServedPage) {
    struct Case {
        const char* version;  // as the simulator's page names it
        QString status;
        std::string latest;
    };
    // The version text is compared as given: " 1.7" keeps its space, is stored that way and so
    // counts as different from 1.7, giving kUpdate just like 1.8 and 1.6.
    const Case cases[] = {
        {"1.7", kSame, "1.7"},
        {"1.8", kUpdate, "1.8"},
        {"1.6", kUpdate, "1.6"},
        {" 1.7", kUpdate, " 1.7"},
        {"1.7[/软件版本][软件版本]2.0", kSame, "1.7"},  // doubled tags: the first pair wins
    };
    for (const Case& c : cases) {
        SimulatedService service;
        vesk_sim::SimulatorOptions options;
        options.noticeVersion = c.version;
        ASSERT_TRUE(service.Start(folder_.Path(), options));
        CheckWith(service.hosts.noticeUrl, service.hosts);
        EXPECT_EQ(window_->StatusText(1), c.status) << c.version;
        EXPECT_EQ(state_.notice.Get().latestVersion, c.latest) << c.version;
        EXPECT_FALSE(state_.notice.Get().updateUrl.empty()) << c.version;
        // A click now opens the address the page gave.
        desktop_.opened.clear();
        QTest::mouseClick(window_->Form().状态条1, Qt::LeftButton);
        ASSERT_EQ(desktop_.opened.size(), 1);
        EXPECT_EQ(desktop_.opened.front().toString().toStdString(), state_.notice.Get().updateUrl);
        // The window and the notice record are cleared so that the next case cannot pass on this
        // case's values.
        window_.reset();
        state_.notice.Set({});
    }
}

TEST_F(NoticeTest, PageWithoutTagsOrNoServerKeepsTheFirstText) {
    SimulatedService service;
    ASSERT_TRUE(service.Start(folder_.Path()));
    const std::string noTags = "https://" + service.hosts.home + "/";
    const std::string noServer = "http://127.0.0.1:1/notice.html";
    for (const std::string& url : {noTags, noServer}) {
        CheckWith(url, service.hosts);
        EXPECT_EQ(window_->StatusText(1), kChecking) << url;
        // Without a version nothing is recorded, so the click on the status field opens nothing.
        EXPECT_EQ(state_.notice.Get().latestVersion, "") << url;
        QTest::mouseClick(window_->Form().状态条1, Qt::LeftButton);
        EXPECT_TRUE(desktop_.opened.isEmpty()) << url;
        window_.reset();
    }
}

// The program as main runs it: configured hosts, every area wired, the window shown, the
// notice read, and the close box taking the one way out.
TEST(Program, StartsReadsTheNoticeAndCloses) {
    TempFolder folder;
    SimulatedService service;
    vesk_sim::SimulatorOptions options;
    options.noticeVersion = "1.9";
    ASSERT_TRUE(service.Start(folder.Path(), options));
    QString notice;
    bool shown = false;
    const int result = RunProgram(InternalPath(folder.Path()), [&](MainWindow& window) {
        shown = window.isVisible();
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, [&window, &notice, timer] {
            // Polled every 50 ms; the window is closed as soon as the text leaves kChecking.
            if (window.StatusText(1) != kChecking) {
                timer->stop();
                notice = window.StatusText(1);
                window.close();  // empty download list: no question
            }
        });
        timer->start(50);
        // After 20 s the event loop exits with 3, so a check that never ends fails result == 0
        // instead of hanging the run.
        QTimer::singleShot(20000, &window, [] { QCoreApplication::exit(3); });
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(notice, kUpdate);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "downsong"));
}

}  // namespace
}  // namespace corvane::testing
