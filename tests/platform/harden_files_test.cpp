// The files the program leaves: the sign-in is private, temporaries are fresh files that a
// planted link cannot redirect, leftovers of a crash go, and a settings write replaces the file
// once, keeps every other line and never throws away a file it could not read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "app/settings_form.h"
#include "app/settings_store.h"
#include "platform/atomic_file.h"
#include "platform/cookie_store.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "support/temp_folder.h"
#include "support/without_root.h"

namespace corvane {
namespace {

// lstat reads a symlink's own mode rather than its target's. The mask keeps the permission,
// setuid, setgid and sticky bits, so a regular file at 0100600 gives 0600.
unsigned Mode(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Binary mode writes CR and LF bytes exactly as given.
void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(HardenFiles, CookieFileIsPrivateWhenMadeAndWhenFoundOpen) {
    testing::TempFolder folder;
    const std::filesystem::path data = folder.Path() / "data";
    {
        // The store lives in its own scope, so it is destroyed before the modes are checked.
        CookieStore store(data / "cookies.txt");
        ASSERT_TRUE(store.SetCookie("http://a.example/", "skey", "@k; max-age=600"));
        EXPECT_TRUE(store.LastSaveSucceeded());
    }
    EXPECT_EQ(Mode(data / "cookies.txt"), 0600u);
    // The data folder did not exist before, so the store had to create it, and it must come out as
    // 0700.
    EXPECT_EQ(Mode(data), 0700u);

    // A file an earlier version left open to everyone is closed at start-up.
    ::chmod(data.c_str(), 0755);
    ::chmod((data / "cookies.txt").c_str(), 0644);
    // Only constructing the store, with no write, must tighten both modes again, and the cookie
    // saved earlier must still be served.
    CookieStore reopened(data / "cookies.txt");
    EXPECT_EQ(Mode(data / "cookies.txt"), 0600u);
    EXPECT_EQ(Mode(data), 0700u);
    EXPECT_EQ(reopened.CookieTextFor("http://a.example/", true), "skey=@k");
}

// A mode-0 file in a writable folder: the store cannot read it, so it must refuse to save rather
// than replace the file.
TEST(HardenFiles, CookieFileThatCannotBeReadIsNeverWrittenOver) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "cookies.txt";
    const std::string before =
        "# Netscape HTTP Cookie File\na.example\tFALSE\t/\tFALSE\t"
        "1900000000\tskey\t@kept\n";
    Write(file, before);
    ::chmod(file.c_str(), 0);
    ::chmod(folder.Path().c_str(), 0777);  // the folder itself stays writable
    std::string reason;
    bool saved = true;
    {
        // Root could read a mode-0 file, so privileges are dropped for this scope only.
        // Permissions are restored after it, so that ReadWholeFile can compare the bytes.
        testing::WithoutRoot unprivileged;
        ASSERT_TRUE(unprivileged.Effective());
        CookieStore store(file);
        store.OnSaveFailure([&](const std::string& why) { reason = why; });
        // SetCookie still succeeds and the cookie is served from memory. The save itself fails,
        // and the reason passed to OnSaveFailure says "cannot read".
        ASSERT_TRUE(store.SetCookie("http://a.example/", "uin", "o1; max-age=600"));
        saved = store.LastSaveSucceeded();
        EXPECT_EQ(store.CookieTextFor("http://a.example/", true), "uin=o1");
    }
    ::chmod(file.c_str(), 0600);
    EXPECT_FALSE(saved);
    EXPECT_NE(reason.find("cannot read"), std::string::npos) << reason;
    EXPECT_EQ(ReadWholeFile(file), before);
}

// Symlinks to victim sit at all 2000 names of the form target.tmp<pid>-<count>. The atomic write
// must still succeed without writing through any of them.
TEST(HardenFiles, PlantedLinksAtTemporaryNamesAreNotFollowed) {
    testing::TempFolder folder;
    const std::filesystem::path target = folder.Path() / "cookies.txt";
    const std::filesystem::path victim = folder.Path() / "victim";
    Write(victim, "untouched");
    // Every name the next writes of this process could use.
    for (int count = 0; count < 2000; ++count) {
        std::filesystem::create_symlink(
            victim,
            target.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(count));
    }
    std::string failure;
    // kPrivate is what makes the result 0600.
    ASSERT_TRUE(WriteFileAtomically(target, "new", FileAccess::kPrivate, &failure)) << failure;
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(ReadWholeFile(victim), "untouched");
    EXPECT_EQ(Mode(target), 0600u);
}

TEST(HardenFiles, TemporariesOfProcessesThatAreGoneAreRemoved) {
    testing::TempFolder folder;
    const std::filesystem::path target = folder.Path() / "cookies.txt";
    int highestPid = 0;
    // Process ids always stay below pid_max.
    std::ifstream("/proc/sys/kernel/pid_max") >> highestPid;
    ASSERT_GT(highestPid, 0);
    // No process ever has the id pid_max.
    const std::string gone = "cookies.txt.tmp" + std::to_string(highestPid) + "-3";
    const std::string mine = "cookies.txt.tmp" + std::to_string(::getpid()) + "-999999";
    // Four names: a temporary of a dead pid, one of this process with a high count, one without a
    // pid-count suffix, and a temporary belonging to another file. Only the first may go.
    for (const std::string& name :
         {gone, mine, std::string("cookies.txt.tmp-notes"), std::string("other.txt.tmp1-1")}) {
        Write(folder.Path() / name, "x");
    }
    // Constructing the store alone triggers the cleanup; nothing is written.
    CookieStore store(target);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / gone));
    for (const char* kept : {"cookies.txt.tmp-notes", "other.txt.tmp1-1"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / kept)) << kept;
    }
    // This process's own temporary stays because its pid is alive.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / mine));
}

class HardenSettingsFile : public ::testing::Test {
protected:
    // The path the store writes to under its root, as the expected file contents in the tests
    // show.
    std::filesystem::path Ini() const { return folder_.Path() / "data" / "musicsetting.ini"; }
    void WriteIni(const std::string& bytes) {
        std::filesystem::create_directories(Ini().parent_path());
        Write(Ini(), bytes);
    }

    testing::TempFolder folder_;
    // Declared after folder_, so folder_ is already constructed when its path is handed to the
    // store.
    SettingsStore store_{InternalPath(folder_.Path())};
};

// The input mixes CRLF and LF line ends, a blank line, a line without '=' and a last line with no
// line end. setdir is replaced in place, and the new keys go at the end of [musicset], before
// [later], with CRLF line ends. Every other byte stays the same.
TEST_F(HardenSettingsFile, AllKeysInOneWriteEveryOtherLineKeptByteForByte) {
    const std::string before =
        "; hand-written\r\n[hosts]\nsearch=127.0.0.1:1\r\n\r\n[musicset]\r\nsetdir=old\r\n"
        "  odd line without equals\r\n[later]\r\nk=v";  // no line end at the very end
    WriteIni(before);
    // The first five fields land as setdir=D:\m, downnum=4, downth=5, customname and nametype=3;
    // the flag appears as downlrc=1.
    SettingsForm form{"D:\\m", "4", "5", "%歌曲名%", 3, true};
    std::string failure;
    ASSERT_TRUE(StoreSettingsForm(store_, form, &failure)) << failure;
    EXPECT_EQ(ReadWholeFile(Ini()).value_or(""),
              std::string("; hand-written\r\n[hosts]\nsearch=127.0.0.1:1\r\n\r\n[musicset]\r\n"
                          "setdir=D:\\m\r\n  odd line without equals\r\ndownnum=4\r\ndownth=5\r\n"
                          "customname=%歌曲名%\r\nnametype=3\r\ndownlrc=1\r\nwritetags=0\r\n"
                          "[later]\r\nk=v"));
    // Reading back through LoadSettings checks that the numbers written parse again.
    const MusicSettings loaded = store_.LoadSettings();
    EXPECT_EQ(loaded.downth, 5);
    EXPECT_EQ(loaded.nametype, 3);
}

// Each case puts one control character in one field. FieldWithControlCharacter names that field by
// its label, the store refuses, and the file keeps its bytes. In the first case, the newlines
// would otherwise start a new [hosts] section.
TEST_F(HardenSettingsFile, ControlCharactersAreRefusedAndNothingIsWritten) {
    const std::string before = "[hosts]\r\nsearch=real.example\r\n[musicset]\r\nsetdir=old\r\n";
    WriteIni(before);
    struct Case {
        SettingsForm form;
        const char* field;
    };
    const Case cases[] = {
        {{"x\n[hosts]\nsearch=evil.example", "3", "3", "", 2, true}, "歌曲下载目录"},
        {{"D:\\m", "3", "3\r", "", 2, true}, "下载线程数量"},
        {{"D:\\m", "3\t", "3", "", 2, true}, "允许同时下载任务"},
        {{"D:\\m", "3", "3", "a\x01", 5, true}, "自定义命名"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldWithControlCharacter(c.form), c.field);
        std::string failure;
        EXPECT_FALSE(StoreSettingsForm(store_, c.form, &failure)) << c.field;
        EXPECT_NE(failure.find("control character"), std::string::npos) << failure;
        EXPECT_EQ(ReadWholeFile(Ini()), before) << c.field;
    }
    // Non-ASCII characters and % are not control characters; an empty result means no field is
    // affected.
    EXPECT_EQ(FieldWithControlCharacter({"D:\\音乐", "3", "3", "%歌曲名%", 5, true}), "");
    // The lower-level profile write also refuses a value with a newline.
    EXPECT_FALSE(WriteProfileString(InternalPath(Ini()), "musicset", "k", "a\nb"));
}

// Same rule as for the cookie file: the folder stays writable, but the unreadable settings file
// must survive untouched.
TEST_F(HardenSettingsFile, FileThatCannotBeReadIsNeverOverwritten) {
    const std::string before = "[hosts]\r\nsearch=real.example\r\n[musicset]\r\ndownth=7\r\n";
    WriteIni(before);
    ::chmod(Ini().c_str(), 0);
    ::chmod(Ini().parent_path().c_str(), 0777);  // the folder itself stays writable
    std::string failure;
    bool stored = true;
    {
        testing::WithoutRoot unprivileged;
        ASSERT_TRUE(unprivileged.Effective());
        // Inside the scope without root, where the mode-0 file really cannot be read.
        stored = StoreSettingsForm(store_, SettingsForm{"D:\\m", "3", "3", "", 2, true}, &failure);
    }
    ::chmod(Ini().c_str(), 0644);
    EXPECT_FALSE(stored);
    EXPECT_NE(failure.find("cannot read"), std::string::npos) << failure;
    EXPECT_EQ(ReadWholeFile(Ini()), before);
}

}  // namespace
}  // namespace corvane
