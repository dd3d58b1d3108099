// An installed copy of the program: its folder holds nothing of the user's. The settings go to
// the desktop's configuration folder, the sign-in and the browser profile to its data folder,
// and songs to the music folder. The window is driven by mouse events at screen positions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui_input/real_input.h"
#include "gui_signin/login_robot.h"
#include "gui_signin/wait_for.h"
#include "platform/data_places.h"
#include "platform/paths.h"
#include "settings_ui/settings_dialog.h"
#include "shell/main_menu_window.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"
#include "ui_main_menu_window.h"
#include "ui_main_window.h"
#include "ui_settings_window.h"

namespace corvane {
namespace {

using testing::Click;
using testing::WaitFor;

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InstalledJourney, SettingsSignInAndSongsGoWhereTheDesktopKeepsThem) {
    testing::TempFolder folder;
    const std::filesystem::path program = folder.Path() / "usr-bin";
    const std::filesystem::path home = folder.Path() / "home";
    const std::filesystem::path config = folder.Path() / "config";
    const std::filesystem::path data = folder.Path() / "share";
    std::filesystem::create_directories(program);
    const DataPlaces places =
        InstalledPlaces(InternalPath(program), {home.string(), config.string(), data.string()});

    // The simulator's hosts, in the settings file where an installed copy reads them.
    testing::SimulatedService service;
    ASSERT_TRUE(service.Start(folder.Path() / "simulator"));
    const std::filesystem::path settings = config / "corvane" / "musicsetting.ini";
    std::filesystem::create_directories(settings.parent_path());
    std::filesystem::copy_file(folder.Path() / "simulator" / "data" / "musicsetting.ini", settings);

    bool signedIn = false;
    bool settingsStored = false;
    QTimer dialogWatch;
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget())) {
            settingsStored = Click(dialog->Form().按钮_确定);
        }
    });
    dialogWatch.start(100);
    RunProgram(places, [&](MainWindow& window) {
        testing::LoginRobot robot(testing::LoginRobot::Action::SignIn);
        ASSERT_TRUE(Click(window.Form().图片框_头像));
        signedIn = WaitFor([&] { return window.StatusText(2) == QStringLiteral("状态：已登录"); });
        ASSERT_TRUE(Click(window.Form().图形按钮_菜单));
        MainMenuWindow* menu = window.MainMenu();
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
        ASSERT_TRUE(Click(menu->Form().标签1));  // 设置; the window runs inside the click
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
    dialogWatch.stop();
    EXPECT_TRUE(signedIn);
    EXPECT_TRUE(settingsStored);

    // Settings: stored with the music folder as the download folder, beside the hosts.
    const std::string stored = ReadWhole(settings);
    EXPECT_NE(stored.find("[hosts]"), std::string::npos);
    EXPECT_NE(stored.find("setdir=" + (home / "Music" / "Corvane").string()), std::string::npos)
        << stored;
    EXPECT_TRUE(std::filesystem::is_directory(home / "Music" / "Corvane"));
    // Sign-in: the cookie file, private, and the browser profile in the data folder.
    const std::filesystem::path cookies = data / "corvane" / "cookies.txt";
    struct stat cookieFile {};
    ASSERT_EQ(::stat(cookies.c_str(), &cookieFile), 0) << cookies;
    EXPECT_EQ(cookieFile.st_mode & 0777, 0600u);
    EXPECT_NE(ReadWhole(cookies).find("skey"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(data / "corvane" / "browser"));
    // Nothing of it beside the program.
    EXPECT_TRUE(std::filesystem::is_empty(program));
}

}  // namespace
}  // namespace corvane
