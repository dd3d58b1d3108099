/*
 * Tests SettingsDialog against a SettingsStore in a temporary program folder. It covers what the
 * form shows from data/musicsetting.ini, how Browse trims a choice and asks about drive C, how the
 * naming menu fills the custom template, and what Apply and OK store. The fixture writes the ini
 * with WriteIni, opens dialogs through Open with ScriptedDesktop prompts and folder chooser, and
 * reads back single keys with Stored. Results are checked three ways: the form fields, the keys in
 * the file, and state_.settings, which the dialog reloads.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <fstream>

#include "app/app_state.h"
#include "app/settings_store.h"
#include "form_check.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"
#include "settings_ui/settings_dialog.h"
#include "shell_fixture.h"
#include "support/temp_folder.h"
#include "ui_settings_window.h"

namespace corvane::testing {
namespace {

// Asked when the custom choice's template has no %歌曲名%; the leading "|" stands for the empty title
// in ScriptedDesktop's "title|text" record.
const QString kTemplateQuestion =
    "|你没有设置%歌曲名%变量，这样做可能下载多首歌曲，都是同一个文件名，确定继续吗？";

class SettingsUiTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsDialog> Open() {
        return std::make_unique<SettingsDialog>(state_, store_, desktop_.Prompts(),
                                                desktop_.Chooser(), nullptr);
    }
    void WriteIni(const std::string& utf8) {
        std::filesystem::create_directories(folder_.Path() / "data");
        // Converted with ToInternal and written in binary mode, so the "\r\n" line ends reach the
        // file unchanged.
        std::ofstream(Ini(), std::ios::binary) << ToInternal(QString::fromStdString(utf8));
    }
    std::filesystem::path Ini() const { return folder_.Path() / "data" / "musicsetting.ini"; }
    // "<missing>" tells an absent key apart from one stored as empty.
    QString Stored(const char* key) { return ToQString(store_.ReadSetting(key, "<missing>")); }

    TempFolder folder_;
    // Members are initialized in declaration order, so folder_ must come before program_, and
    // program_ before store_.
    std::string program_ = InternalPath(folder_.Path());
    AppState state_;
    SettingsStore store_{program_};
    ScriptedDesktop desktop_;
};

TEST_F(SettingsUiTest, FormCarriesTheControls) {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "设置");
    EXPECT_EQ(dialog->size(), QSize(475, 391));
    ExpectControls(dialog.get(),
                   {
                       {"标签1", "QLabel", "歌曲下载目录：", {8, 8, 80, 32}},
                       {"编辑框_歌曲保存目录", "QLineEdit", nullptr, {96, 11, 288, 24}},
                       {"按钮_浏览", "QPushButton", "浏览(&L)", {390, 10, 72, 24}},
                       {"标签2", "QLabel", "下载线程数量：", {8, 40, 80, 32}},
                       {"编辑框_下载线程数量", "QLineEdit", nullptr, {96, 43, 56, 24}},
                       {"标签3",
                        "QLabel",
                        "默认为3，线程越多，下载速度越快，但是耗费的内存和CPU资源越多，请根据电脑资"
                        "源分配，一般不要超过10",
                        {160, 42, 310, 32}},
                       {"标签5", "QLabel", "允许同时下载任务：", {8, 80, 104, 32}},
                       {"编辑框_同时下载任务", "QLineEdit", nullptr, {120, 84, 56, 24}},
                       {"分组框1", "QGroupBox", "歌曲命名规则", {8, 123, 456, 112}},
                       {"单选框_命名_1", "QRadioButton", "歌曲名", {8, 21, 56, 24}},
                       {"单选框_命名_2", "QRadioButton", "歌手-歌曲名", {96, 21, 96, 24}},
                       {"单选框_命名_3", "QRadioButton", "歌曲名-歌手", {208, 21, 104, 24}},
                       {"单选框_命名_4", "QRadioButton", "歌曲名-歌手-专辑", {328, 21, 120, 24}},
                       {"单选框_命名_5", "QRadioButton", "自定义", {8, 53, 104, 27}},
                       {"编辑框_自定义类型", "QLineEdit", nullptr, {128, 53, 256, 24}},
                       {"按钮_命名菜单", "QPushButton", "。。。", {396, 53, 48, 24}},
                       {"标签4", "QLabel", "可用参数：%歌手% %歌曲名% %专辑名%", {16, 85, 408, 24}},
                       {"分组框2", "QGroupBox", "歌词下载", {8, 240, 456, 56}},
                       {"选择框_开启歌词菜单",
                        "QCheckBox",
                        "开启歌词下载（1.6版本没有此功能）",
                        {8, 23, 360, 24}},
                       {"选择框_写入歌曲标签", "QCheckBox", "写入歌曲标签", {16, 303, 232, 24}},
                       {"按钮_保存", "QPushButton", "应用", {264, 299, 88, 32}},
                       {"按钮_确定", "QPushButton", "确定", {368, 299, 88, 32}},
                   });
    QStringList items;
    for (QAction* action : dialog->NamingMenu()->actions()) {
        items << action->text();
    }
    EXPECT_EQ(items, QStringList({"%歌手%", "%歌曲名%", "%专辑名%"}));
}

TEST_F(SettingsUiTest, OpeningShowsWhatTheFileHolds) {
    struct Case {
        std::string ini;
        QString folder;  // as the settings hold it
        QString shown;   // as the window shows it: the system's own separators
        QString threads, tasks, customname;
        int checked;  // 0: none
        bool lyrics;
    };
    // The default folder when setdir is absent: the program path plus "\\downsong", which the
    // field shows as the native path.
    const QString downsong = ToQString(program_ + "\\downsong");
    const QString downsongShown = QString::fromStdString((folder_.Path() / "downsong").string());
    // In the first case "07" shows as "7" and "abc" as "0", and nametype 5 checks the fifth
    // choice. In the second, nametype 9 checks none, threads and tasks fall back to 3, and lyrics
    // fall back to on. In the third, "yes" for downlrc reads as off.
    const Case cases[] = {
        {"[musicset]\r\nsetdir=D:\\歌\r\ndownth=07\r\ndownnum=abc\r\ncustomname=%歌手%\r\n"
         "nametype=5\r\ndownlrc=0\r\n",
         "D:\\歌", QDir::toNativeSeparators("D:/歌"), "7", "0", "%歌手%", 5, false},
        {"[musicset]\r\nnametype=9\r\n", downsong, downsongShown, "3", "3", "", 0, true},
        {"[musicset]\r\nnametype=3\r\ndownlrc=yes\r\n", downsong, downsongShown, "3", "3", "", 3,
         false},
    };
    for (const Case& c : cases) {
        // Each case overwrites the one ini file, and each new dialog reads it anew.
        WriteIni(c.ini);
        auto dialog = Open();
        Ui::SettingsForm& f = dialog->Form();
        EXPECT_EQ(f.编辑框_歌曲保存目录->text(), c.shown);
        EXPECT_EQ(f.编辑框_下载线程数量->text(), c.threads);
        EXPECT_EQ(f.编辑框_同时下载任务->text(), c.tasks);
        EXPECT_EQ(f.编辑框_自定义类型->text(), c.customname);
        QRadioButton* const choices[] = {f.单选框_命名_1, f.单选框_命名_2, f.单选框_命名_3,
                                         f.单选框_命名_4, f.单选框_命名_5};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(choices[i]->isChecked(), i + 1 == c.checked) << c.ini << " choice " << i;
        }
        EXPECT_EQ(f.选择框_开启歌词菜单->isChecked(), c.lyrics);
        EXPECT_EQ(ToQString(state_.settings.Get().setdir), c.folder) << "settings reloaded";
    }
}

TEST_F(SettingsUiTest, BrowseTrimsAndAsksAboutDriveC) {
    struct Case {
        QString chosen;
        std::deque<bool> answers;
        QString shown;
        bool asked;
    };
    // An empty choice keeps the old text, and spaces are trimmed. A path on drive C, in either
    // letter case, is asked about: No keeps the old text, while Yes takes the choice.
    const Case cases[] = {
        {"", {}, "E:\\old", false},
        {"  D:\\Music  ", {}, "D:\\Music", false},
        {"C:\\Music", {false}, "E:\\old", true},
        {"c:\\x", {true}, "c:\\x", true},
    };
    for (const Case& c : cases) {
        auto dialog = Open();
        dialog->Form().编辑框_歌曲保存目录->setText("E:\\old");
        desktop_.asked.clear();
        desktop_.folders = {c.chosen};
        desktop_.answers = c.answers;
        QTest::mouseClick(dialog->Form().按钮_浏览, Qt::LeftButton);
        EXPECT_EQ(dialog->Form().编辑框_歌曲保存目录->text(), c.shown) << c.chosen.toStdString();
        EXPECT_EQ(desktop_.asked,
                  c.asked ? QStringList{"提示|提示，保存到C盘需要管理员权限，你确定放这儿吗"}
                          : QStringList{});
        // Browse only changes the field; nothing is written until Apply or OK.
        EXPECT_FALSE(std::filesystem::exists(Ini())) << "browse stores nothing";
    }
}

TEST_F(SettingsUiTest, NamingMenuAppendsAtTheEnd) {
    auto dialog = Open();
    QLineEdit* edit = dialog->Form().编辑框_自定义类型;
    edit->setText("ab");
    edit->setCursorPosition(0);
    for (QAction* action : dialog->NamingMenu()->actions()) {
        action->trigger();
    }
    // The tags are appended after "ab" even though the cursor sits at 0, and inserting them does
    // not select the custom choice.
    EXPECT_EQ(edit->text(), "ab%歌手%%歌曲名%%专辑名%");
    EXPECT_FALSE(dialog->Form().单选框_命名_5->isChecked());
}

TEST_F(SettingsUiTest, ApplyPaths) {
    struct Case {
        const char* name;
        int choice;  // 0: none checked
        QString customname;
        QString threads;
        QString folder;
        std::deque<bool> answers;
        bool asks;
        bool stores;
        QString templateAfter;
    };
    // Only the custom choice without %歌曲名% asks. No stores nothing and resets the field to
    // "%歌曲名%-%歌手%", while Yes stores the template as typed. Threads given as "abc" are stored as
    // typed, and an empty folder is stored empty.
    const Case cases[] = {
        {"custom without title, No",
         5,
         "%歌手%",
         "4",
         "D:\\m",
         {false},
         true,
         false,
         "%歌曲名%-%歌手%"},
        {"custom without title, Yes", 5, "%歌手%", "4", "D:\\m", {true}, true, true, "%歌手%"},
        {"custom with title", 5, "%歌曲名%", "4", "D:\\m", {}, false, true, "%歌曲名%"},
        {"other choice", 2, "%歌手%", "4", "D:\\m", {}, false, true, "%歌手%"},
        {"no choice", 0, "", "4", "D:\\m", {}, false, true, ""},
        {"letters as threads", 1, "", "abc", "D:\\m", {}, false, true, ""},
        {"empty folder", 1, "", "4", "", {}, false, true, ""},
    };
    for (const Case& c : cases) {
        TempFolder folder;  // each case in a program folder without data
        const SettingsStore store(InternalPath(folder.Path()));
        AppState state;
        SettingsDialog dialog(state, store, desktop_.Prompts(), desktop_.Chooser(), nullptr);
        Ui::SettingsForm& f = dialog.Form();
        QRadioButton* const choices[] = {f.单选框_命名_1, f.单选框_命名_2, f.单选框_命名_3,
                                         f.单选框_命名_4, f.单选框_命名_5};
        // An auto-exclusive radio button cannot be unchecked once it is checked, so exclusivity is
        // lifted while all five are cleared and restored afterwards.
        for (QRadioButton* choice : choices) {
            choice->setAutoExclusive(false);
            choice->setChecked(false);
            choice->setAutoExclusive(true);
        }
        if (c.choice > 0) {
            choices[c.choice - 1]->setChecked(true);
        }
        f.编辑框_自定义类型->setText(c.customname);
        f.编辑框_下载线程数量->setText(c.threads);
        f.编辑框_歌曲保存目录->setText(c.folder);
        // Unticked so that downlrc is expected as "0" in every case that stores.
        f.选择框_开启歌词菜单->setChecked(false);
        desktop_.asked.clear();
        desktop_.answers = c.answers;

        QTest::mouseClick(f.按钮_保存, Qt::LeftButton);

        EXPECT_EQ(desktop_.asked, c.asks ? QStringList{kTemplateQuestion} : QStringList{})
            << c.name;
        EXPECT_EQ(f.编辑框_自定义类型->text(), c.templateAfter) << c.name;
        const auto stored = [&](const char* key) {
            return ToQString(store.ReadSetting(key, "<missing>"));
        };
        if (!c.stores) {
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data")) << c.name;
            continue;
        }
        EXPECT_EQ(stored("setdir"), c.folder) << c.name;
        EXPECT_EQ(stored("downth"), c.threads) << c.name;
        // The case does not set downnum, so the fresh program folder gives "3".
        EXPECT_EQ(stored("downnum"), "3") << c.name;
        EXPECT_EQ(stored("customname"), c.customname) << c.name;
        // When no choice is checked, nametype is stored as 0.
        EXPECT_EQ(stored("nametype"), QString::number(c.choice)) << c.name;
        EXPECT_EQ(stored("downlrc"), "0") << c.name;
        // The record holds what the file gives back; the field keeps what was typed.
        const MusicSettings settings = state.settings.Get();
        // "abc" reads back from the file as 0 threads, while "4" reads back as 4.
        EXPECT_EQ(settings.downth, c.threads == "abc" ? 0 : c.threads.toInt()) << c.name;
        EXPECT_FALSE(settings.downlrc) << c.name;
        EXPECT_EQ(f.编辑框_下载线程数量->text(), c.threads) << c.name;
        // The song folder is made exactly when the stored folder is empty.
        EXPECT_EQ(std::filesystem::is_directory(folder.Path() / "song"), c.folder.isEmpty())
            << c.name;
    }
}

// The tag switch shows the file's value (on without one), and a click on it where it stands on
// the screen followed by Apply stores "1" or "0" with the other keys.
TEST_F(SettingsUiTest, TagSwitchIsShownClickedAndStored) {
    // The first ini is empty, so writetags is absent and the switch shows as on.
    for (const auto& [ini, shown] : {std::pair{"", true},
                                     {"[musicset]\r\nwritetags=0\r\n", false},
                                     {"[musicset]\r\nwritetags=1\r\n", true}}) {
        WriteIni(ini);
        auto dialog = Open();
        dialog->show();
        // Waits until the window is exposed so that geometry and childAt describe the laid-out
        // form.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        Ui::SettingsForm& f = dialog->Form();
        EXPECT_EQ(f.选择框_写入歌曲标签->isChecked(), shown) << ini;

        // A point 8 px right of and 12 px below the switch's top left; childAt proves that no
        // other control covers it, so the click lands where a user's would.
        const QPoint where = f.选择框_写入歌曲标签->geometry().topLeft() + QPoint(8, 12);
        QWidget* hit = dialog->childAt(where);
        ASSERT_EQ(hit, f.选择框_写入歌曲标签)
            << "the switch is covered at " << where.x() << "," << where.y();
        // The point is mapped into the switch's own coordinates for the click.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(dialog.get(), where));
        QTest::mouseClick(f.按钮_保存, Qt::LeftButton);
        // One click flips the shown value, so the stored key holds its opposite.
        EXPECT_EQ(Stored("writetags"), shown ? "0" : "1") << ini;
        EXPECT_EQ(state_.settings.Get().writetags, !shown) << ini;
        EXPECT_EQ(Stored("downlrc"), f.选择框_开启歌词菜单->isChecked() ? "1" : "0");
        // When CORVANE_SCREENSHOTS names a folder, the laid-out dialog is saved there as
        // settings.png.
        if (const char* folder = std::getenv("CORVANE_SCREENSHOTS")) {
            dialog->grab().save(QString::fromUtf8(folder) + "/settings.png");
        }
    }
}

// Each block has its own scope, so its dialog is destroyed before the next one opens. The first
// block shows that OK closes the dialog without storing even when the template question gets No.
// The second shows that the close box discards an edit, and the third that OK stores the edit and
// updates state_.
TEST_F(SettingsUiTest, OkClosesEvenAfterNoAndTheCloseBoxStoresNothing) {
    {
        auto dialog = Open();
        dialog->show();
        dialog->Form().单选框_命名_5->setChecked(true);
        dialog->Form().编辑框_自定义类型->setText("%专辑名%");
        desktop_.answers = {false};
        QTest::mouseClick(dialog->Form().按钮_确定, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(std::filesystem::exists(Ini()));
    }
    {
        auto dialog = Open();
        dialog->show();
        dialog->Form().编辑框_下载线程数量->setText("9");
        dialog->close();
        EXPECT_FALSE(std::filesystem::exists(Ini()));
    }
    {
        auto dialog = Open();
        dialog->show();
        dialog->Form().编辑框_下载线程数量->setText("9");
        QTest::mouseClick(dialog->Form().按钮_确定, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Stored("downth"), "9");
        EXPECT_EQ(state_.settings.Get().downth, 9);
    }
}

}  // namespace
}  // namespace corvane::testing
