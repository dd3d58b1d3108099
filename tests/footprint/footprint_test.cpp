#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"
#include "ui_main_window.h"

namespace corvane {
namespace {

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What of the browser engine this process has: its library loaded, helper processes started
// by it, a login window shown; and which of the libraries the program opens only when first
// needed are mapped already.
struct EngineSeen {
    bool boldCjkFont = false;  // a bold face of a CJK font is mapped
    bool curl = false;         // libcurl, with some 26 libraries of its own
    bool tagLib = false;
    bool library = false;
    bool helperProcess = false;
    bool loginWindow = false;
};

EngineSeen LookForEngine() {
    EngineSeen seen;
    const std::string maps = ReadWhole("/proc/self/maps");
    seen.library = maps.find("libQt6WebEngineCore") != std::string::npos;
    seen.curl = maps.find("/libcurl.so") != std::string::npos;
    seen.tagLib = maps.find("/libtag.so") != std::string::npos;
    for (size_t line = 0; line < maps.size();) {
        const size_t end = std::min(maps.find('\n', line), maps.size());
        const std::string_view mapping(maps.data() + line, end - line);
        seen.boldCjkFont |= mapping.find("CJK") != std::string_view::npos &&
                            mapping.find("Bold") != std::string_view::npos;
        line = end + 1;
    }
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadWhole(entry.path() / "stat");
        const size_t close = stat.rfind(") ");
        if (close == std::string::npos || stat.substr(close + 4, self.size() + 1) != self + " ") {
            continue;  // not a child of this process (fields after the name: state, parent)
        }
        seen.helperProcess |=
            ReadWhole(entry.path() / "cmdline").find("QtWebEngineProcess") != std::string::npos;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        seen.loginWindow |= widget->isVisible() &&
                            QByteArray(widget->metaObject()->className()) == "corvane::LoginWindow";
    }
    return seen;
}

// The program opens its main window, idles, and shows no trace of the browser engine, libcurl or
// TagLib; the engine starts when the user clicks the avatar and the login window opens.
TEST(Footprint, TheBrowserEngineStartsOnlyWithTheLoginWindow) {
    testing::TempFolder folder;
    testing::SimulatedService service;
    ASSERT_TRUE(service.Start(folder.Path()));
    EngineSeen idle;
    EngineSeen signingIn;
    bool avatarHit = false;
    RunProgram(InternalPath(folder.Path()), [&](MainWindow& window) {
        QTest::qWait(1500);
        idle = LookForEngine();

        QLabel* avatar = window.Form().图片框_头像;
        const QPoint centre = avatar->rect().center();
        avatarHit = window.childAt(avatar->mapTo(&window, centre)) == avatar;
        // The login window runs modally inside the click; this watches it from the event loop.
        QTimer watch;
        int polls = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const EngineSeen now = LookForEngine();
            if ((now.loginWindow && now.helperProcess) || ++polls > 300) {
                signingIn = now;
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    modal->close();
                }
            }
        });
        watch.start(100);
        if (avatarHit) {
            QTest::mouseClick(avatar, Qt::LeftButton, {}, centre);
        }
        watch.stop();
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
    EXPECT_TRUE(avatarHit);
    // Nothing of the idle window is bold Chinese text: a bold CJK face, megabytes, is not loaded.
    EXPECT_FALSE(idle.boldCjkFont);
    // The start-up notice check of a plain http page needs no libcurl, and no song was tagged.
    EXPECT_FALSE(idle.curl);
    EXPECT_FALSE(idle.tagLib);
    EXPECT_FALSE(idle.library);
    EXPECT_FALSE(idle.helperProcess);
    EXPECT_FALSE(idle.loginWindow);
    EXPECT_TRUE(signingIn.loginWindow);
    EXPECT_TRUE(signingIn.library);
    EXPECT_TRUE(signingIn.helperProcess);
}

}  // namespace
}  // namespace corvane
