/*
 * Tests how DecideDataPlaces chooses between a portable layout beside the program and an installed
 * layout under the desktop's folders, and how UserMusicFolder reads the music entry of
 * user-dirs.dirs. Each test gets a fresh temporary folder holding a program folder with a
 * non-ASCII name and a separate fake home. Desktop() builds the DesktopFolders value from that
 * home, and an empty config or data string stands for an unset variable. Expected paths go through
 * InternalPath, the same string form the code under test returns, so comparisons are byte for
 * byte.
 */
#include "platform/data_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "support/temp_folder.h"
#include "support/without_root.h"

namespace corvane {
namespace {

// Every expectation goes through this, so the non-ASCII program folder name is converted the same
// way on both sides of a comparison.
std::string Internal(const std::filesystem::path& path) {
    return InternalPath(path);
}

// Files of the desktop are UTF-8, whatever the program's own texts are.
std::string Utf8(const char8_t* text) {
    // A char8_t literal always holds UTF-8 bytes, whatever the file's own encoding; the cast
    // reuses those bytes unchanged as an ordinary string.
    return reinterpret_cast<const char*>(text);
}

class DataPlacesTest : public ::testing::Test {
protected:
    // Both folders exist before each test, so program_ starts out writable, which is the portable
    // case, until a test takes its write bits away.
    void SetUp() override {
        std::filesystem::create_directories(program_);
        std::filesystem::create_directories(home_);
    }
    // The program folder as a package installs it, read-only to everyone but root.
    void MakeProgramFolderReadOnly() {
        using std::filesystem::perms;
        // Only read and execute bits stay, for owner, group and others, so no write bit is left on
        // the program folder.
        std::filesystem::permissions(program_, perms::owner_read | perms::owner_exec |
                                                   perms::group_read | perms::group_exec |
                                                   perms::others_read | perms::others_exec);
    }
    // Each call rewrites the whole file, so every music-folder case sees only its own line after
    // the header comment.
    void WriteUserDirs(const std::string& line) {
        std::filesystem::create_directories(home_ / ".config");
        std::ofstream(home_ / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                            << line << "\n";
    }
    // With the defaults, both variables count as unset, and the home folder is the fake one.
    DesktopFolders Desktop(std::string config = {}, std::string data = {}) const {
        return {home_.string(), std::move(config), std::move(data)};
    }

    testing::TempFolder folder_;
    std::filesystem::path program_ = folder_.Path() / u8"程序";
    std::filesystem::path home_ = folder_.Path() / "home";
};

TEST_F(DataPlacesTest, AWritableProgramFolderKeepsEverythingBesideIt) {
    const DataPlaces places = DecideDataPlaces(Internal(program_), Desktop());
    EXPECT_EQ(places.mode, DataMode::Portable);
    EXPECT_EQ(places.settingsFile, Internal(program_ / "data" / "musicsetting.ini"));
    EXPECT_EQ(places.dataFolder, Internal(program_ / "data"));
    EXPECT_EQ(places.defaultDownloadFolder, Internal(program_ / "downsong"));
}

// An installed copy follows the desktop's folders; unset or relative variables mean their
// defaults under the home folder, and a "portable" file beside the program overrides it all.
TEST_F(DataPlacesTest, AProgramFolderItCannotWriteToFollowsTheDesktop) {
    // Both folders lie outside home_, so the "variables set" case cannot pass by falling back to
    // the home defaults.
    const std::filesystem::path config = folder_.Path() / "cfg";
    const std::filesystem::path data = folder_.Path() / "share";
    struct Case {
        const char* what;
        DesktopFolders desktop;
        std::filesystem::path settings;
        std::filesystem::path dataFolder;
    };
    const Case cases[] = {
        {"variables set", Desktop(config.string(), data.string()),
         config / "corvane" / "musicsetting.ini", data / "corvane"},
        {"variables unset", Desktop(), home_ / ".config" / "corvane" / "musicsetting.ini",
         home_ / ".local" / "share" / "corvane"},
        {"relative variables", Desktop("cfg", "share"),
         home_ / ".config" / "corvane" / "musicsetting.ini",
         home_ / ".local" / "share" / "corvane"},
    };
    // The folder is made read-only before dropping root, because root ignores permission bits and
    // would still be able to write the folder.
    MakeProgramFolderReadOnly();
    testing::WithoutRoot withoutRoot;
    ASSERT_TRUE(withoutRoot.Effective());
    for (const Case& c : cases) {
        const DataPlaces places = DecideDataPlaces(Internal(program_), c.desktop);
        EXPECT_EQ(places.mode, DataMode::Installed) << c.what;
        EXPECT_EQ(places.settingsFile, Internal(c.settings)) << c.what;
        EXPECT_EQ(places.dataFolder, Internal(c.dataFolder)) << c.what;
        // No user-dirs.dirs is written in this test, so the download folder falls back to
        // Music/Corvane under home_ in every case.
        EXPECT_EQ(places.defaultDownloadFolder, Internal(home_ / "Music" / "Corvane")) << c.what;
        EXPECT_EQ(places.programFolder, Internal(program_)) << c.what;
    }
}

TEST_F(DataPlacesTest, APortableFileBesideTheProgramKeepsItPortable) {
    // The marker file has to be created while the folder is still writable; once the folder is
    // read-only it could no longer be made.
    std::ofstream(program_ / "portable");
    MakeProgramFolderReadOnly();
    testing::WithoutRoot withoutRoot;
    ASSERT_TRUE(withoutRoot.Effective());
    EXPECT_EQ(DecideDataPlaces(Internal(program_), Desktop()).mode, DataMode::Portable);
}

TEST_F(DataPlacesTest, TheMusicFolderComesFromTheUserDirectories) {
    struct Case {
        std::string line;
        std::filesystem::path expected;
    };
    // $HOME expands to home_, and an absolute path loses its trailing slash. "$HOME/" alone, a
    // relative path and a line for a different variable all fall back to home_/Music.
    const Case cases[] = {
        {Utf8(u8"XDG_MUSIC_DIR=\"$HOME/音乐\""), home_ / u8"音乐"},
        {"XDG_MUSIC_DIR=\"/srv/songs/\"", "/srv/songs"},
        {"XDG_MUSIC_DIR=\"$HOME/\"", home_ / "Music"},  // "no music folder"
        {"XDG_MUSIC_DIR=\"relative/songs\"", home_ / "Music"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", home_ / "Music"},
    };
    for (const Case& c : cases) {
        WriteUserDirs(c.line);
        EXPECT_EQ(UserMusicFolder(Desktop()), Internal(c.expected)) << c.line;
    }
    // With the file gone altogether, the result is the same home_/Music fallback.
    std::filesystem::remove(home_ / ".config" / "user-dirs.dirs");
    EXPECT_EQ(UserMusicFolder(Desktop()), Internal(home_ / "Music"));
}

}  // namespace
}  // namespace corvane
