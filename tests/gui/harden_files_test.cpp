// What the user is told when the sign-in or the settings cannot be saved, and that nothing
// already stored is lost on the way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <thread>

#include "app/app_state.h"
#include "app/settings_store.h"
#include "platform/atomic_file.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"
#include "qt_common/save_failure_notice.h"
#include "settings_ui/settings_dialog.h"
#include "shell_fixture.h"
#include "support/temp_folder.h"
#include "support/without_root.h"
#include "ui_settings_window.h"

namespace corvane::testing {
namespace {

TEST(HardenSaveFailure, ReadOnlyDataFolderIsToldOnceAndTheOldFileStays) {
    TempFolder folder;
    const std::filesystem::path data = folder.Path() / "data";
    const std::filesystem::path file = data / "cookies.txt";
    {
        // The first store writes the old file and is closed before the store under test opens it.
        CookieStore first(file);
        ASSERT_TRUE(first.SetCookie("http://a.example/", "skey", "@old; max-age=600"));
    }
    const std::optional<std::string> before = ReadWholeFile(file);
    ASSERT_TRUE(before.has_value());

    ScriptedDesktop desktop;
    CookieStore store(file);
    const SaveFailureNotice notice(desktop.Prompts().tell, QStringLiteral("登录信息"), data);
    // The store reports its save failures through the notice's reporter, which ends in
    // desktop.told.
    store.OnSaveFailure(notice.Reporter());
    ::chmod(data.c_str(), 0500);
    {
        // Permission bits are not enforced against root, so the writes run with root dropped, and
        // Effective confirms the drop took hold before anything is tested.
        WithoutRoot unprivileged;
        ASSERT_TRUE(unprivileged.Effective());
        // One change from a worker thread, one from this one: one message.
        std::thread([&] { (void)store.SetCookie("http://a.example/", "skey", "@new"); }).join();
        (void)store.SetCookie("http://a.example/", "uin", "o1");
    }
    ::chmod(data.c_str(), 0700);
    EXPECT_FALSE(store.LastSaveSucceeded());
    // The message may be posted from the worker thread, so the test waits for it and then
    // processes events once more so that a second message, if any, would be counted.
    ASSERT_TRUE(WaitFor([&] { return !desktop.told.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(desktop.told.size(), 1);
    // Each told entry is the title and the text joined by '|'; the text names the system error and
    // the folder.
    const QString told = desktop.told[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("提示|无法保存登录信息"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Permission denied"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(data.string()))) << told.toStdString();
    EXPECT_EQ(ReadWholeFile(file), before);
    // Nothing is thrown away: this run goes on with the new sign-in.
    EXPECT_EQ(store.CookieTextFor("http://a.example/", true), "skey=@new; uin=o1");
}

class HardenSettingsWindow : public ::testing::Test {
protected:
    std::filesystem::path Ini() const { return folder_.Path() / "data" / "musicsetting.ini"; }

    TempFolder folder_;
    AppState state_;
    // store_ is declared after folder_ and so built after it, since members are set up in
    // declaration order; reordering them would read the path of a folder not yet made.
    SettingsStore store_{InternalPath(folder_.Path())};
    ScriptedDesktop desktop_;
};

TEST_F(HardenSettingsWindow, FailedWriteKeepsTheWindowOpenAndSaysSo) {
    std::filesystem::create_directories(Ini().parent_path());
    // An existing file with CRLF lines, an unrelated [hosts] key and downth 7.
    const std::string before = "[hosts]\r\nsearch=real.example\r\n[musicset]\r\ndownth=7\r\n";
    std::ofstream(Ini(), std::ios::binary) << before;
    SettingsDialog dialog(state_, store_, desktop_.Prompts(), desktop_.Chooser(), nullptr);
    dialog.show();
    dialog.Form().编辑框_下载线程数量->setText(QStringLiteral("9"));
    ::chmod(Ini().parent_path().c_str(), 0500);
    {
        WithoutRoot unprivileged;
        ASSERT_TRUE(unprivileged.Effective());
        QTest::mouseClick(dialog.Form().按钮_确定, Qt::LeftButton);
    }
    ::chmod(Ini().parent_path().c_str(), 0755);
    // A failed write leaves everything as it was: the window stays open with 9 still typed, one
    // message names the folder, the file is unchanged and the in-memory setting still reads 7.
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(desktop_.told.size(), 1);
    EXPECT_TRUE(desktop_.told[0].startsWith(QStringLiteral("提示|无法保存设置")))
        << desktop_.told[0].toStdString();
    EXPECT_TRUE(desktop_.told[0].contains(QString::fromStdString(Ini().parent_path().string())));
    EXPECT_EQ(dialog.Form().编辑框_下载线程数量->text(), QStringLiteral("9"));
    EXPECT_EQ(ReadWholeFile(Ini()), before);
    EXPECT_EQ(state_.settings.Get().downth, 7);

    // Once the folder can be written again, OK stores and closes.
    QTest::mouseClick(dialog.Form().按钮_确定, Qt::LeftButton);
    // With the folder writable again the same OK saves 9, closes the window and keeps the [hosts]
    // line, so other keys survive the rewrite.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(store_.ReadSetting("downth", ""), "9");
    EXPECT_NE(ReadWholeFile(Ini()).value_or("").find("search=real.example\r\n"), std::string::npos);
}

TEST_F(HardenSettingsWindow, LineBreakInAFieldIsRefusedWithAClearMessage) {
    std::filesystem::create_directories(Ini().parent_path());
    const std::string before = "[hosts]\r\nsearch=real.example\r\n";
    std::ofstream(Ini(), std::ios::binary) << before;
    SettingsDialog dialog(state_, store_, desktop_.Prompts(), desktop_.Chooser(), nullptr);
    dialog.show();
    // A folder name may hold a line break; the folder dialog hands it over as it is.
    desktop_.folders = {QStringLiteral("D:\\a\n[hosts]\nsearch=evil.example")};
    QTest::mouseClick(dialog.Form().按钮_浏览, Qt::LeftButton);
    ASSERT_TRUE(dialog.Form().编辑框_歌曲保存目录->text().contains(QLatin1Char('\n')));
    QTest::mouseClick(dialog.Form().按钮_确定, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(
        desktop_.told,
        QStringList{QStringLiteral("提示|“歌曲下载目录”中含有换行或其他控制字符，设置没有保存。")});
    EXPECT_EQ(ReadWholeFile(Ini()), before);
}

// The real message box over the settings window, as the user meets it.
TEST_F(HardenSettingsWindow, RefusalShowsAMessageBoxOverTheWindow) {
    // Real message boxes replace the scripted prompts, so the refusal appears as a modal box.
    SettingsDialog dialog(state_, store_, UserPrompts::MessageBoxes(nullptr), desktop_.Chooser(),
                          nullptr);
    dialog.show();
    // A tab is a control character, enough to be refused.
    dialog.Form().编辑框_自定义类型->setText(QStringLiteral("%歌曲名%\t"));
    QString title;
    QString text;
    QImage picture;
    // The box runs its own event loop; it is read, pictured and closed from inside it.
    std::function<void()> closeBox = [&] {
        // mouseClick below does not return until the box closes, so this runs from a timer inside
        // the box's loop and reschedules itself every 20 ms until the box is active.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(20, closeBox);
            return;
        }
        title = box->windowTitle();
        text = box->text();
        picture = box->grab().toImage();
        box->accept();
    };
    QTimer::singleShot(20, closeBox);
    QTest::mouseClick(dialog.Form().按钮_保存, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("“自定义命名”中含有换行或其他控制字符，设置没有保存。"));
    EXPECT_FALSE(picture.isNull());
    // CORVANE_SCREENSHOTS names a folder to keep the picture in.
    if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
        picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/settings-refused.png"));
    }
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace corvane::testing
