// File names fitted to the file system: cut at a whole character within its length limit with
// the extension kept, a visible name when nothing is left, Windows device names escaped; and a
// song with an endless title downloads under such a name.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "download/download_pipeline.h"
#include "download/engine/multi_task_downloader.h"
#include "download/file_naming.h"
#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

const std::string kCjk = "歌";                             // 3 bytes of UTF-8, 1 UTF-16 unit
const std::string kEmoji = Utf8ToGbk("\xF0\x9F\x98\x80");  // 4 bytes of UTF-8, 2 UTF-16 units

TEST(HardenNames, LongNamesAreCutAtAWholeCharacterKeepingTheExtension) {
    struct Case {
        const char* what;
        std::string name;
        NameRules rules;
        std::string fitted;
    };
    // 255 less the room for " (2)": 247, of which the extension ".mp3" takes 4.
    const Case cases[] = {
        {"CJK on Linux", Repeat(kCjk, 300), NameRules::kLinux, Repeat(kCjk, 81)},
        {"CJK on Windows", Repeat(kCjk, 300), NameRules::kWindows, Repeat(kCjk, 243)},
        {"four-byte characters on Linux", "a" + Repeat(kEmoji, 200), NameRules::kLinux,
         "a" + Repeat(kEmoji, 60)},
        {"surrogate pairs on Windows", "a" + Repeat(kEmoji, 200), NameRules::kWindows,
         "a" + Repeat(kEmoji, 121)},
        {"a dot left at the end goes", Repeat(kCjk, 80) + "." + Repeat(kCjk, 100),
         NameRules::kLinux, Repeat(kCjk, 80)},
        {"short names stay", "A-" + Repeat(kCjk, 5), NameRules::kLinux, "A-" + Repeat(kCjk, 5)},
        {"exactly at the limit", std::string(243, 'x'), NameRules::kLinux, std::string(243, 'x')},
        {"one past the limit", std::string(244, 'x'), NameRules::kLinux, std::string(243, 'x')},
    };
    for (const Case& c : cases) {
        const std::string fitted = FitFileName(c.name, ".mp3", "M1", c.rules);
        EXPECT_EQ(fitted, c.fitted) << c.what;
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(fitted)), fitted) << c.what;  // no half character
    }
}

TEST(HardenNames, NothingLeftGivesAVisibleNameFromTheMid) {
    struct Case {
        std::string title;
        std::string mid;
        std::string name;
    };
    const Case cases[] = {
        {"...", "003abc", "003abc"}, {" . . ", "003abc", "003abc"}, {"", "003abc", "003abc"},
        {"..", "", "未命名"},        {"...", "../", "未命名"},  // a mid is no safer than a title
        {"a..", "003abc", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildFileName(1, "", {c.title, "", ""}, c.mid, ".mp3"), c.name) << c.title;
    }
}

TEST(HardenNames, WindowsDeviceNamesGetAnUnderscore) {
    struct Case {
        const char* name;
        const char* windows;
    };
    const Case cases[] = {
        {"CON", "CON_"},       {"nul", "nul_"},
        {"Com1", "Com1_"},     {"LPT9.live", "LPT9_.live"},
        {"aux .x", "aux _.x"}, {"CONSOLE", "CONSOLE"},
        {"COM0", "COM0"},      {"COM10", "COM10"},
        {"A-CON", "A-CON"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitFileName(c.name, ".mp3", "M1", NameRules::kWindows), c.windows) << c.name;
        EXPECT_EQ(FitFileName(c.name, ".mp3", "M1", NameRules::kLinux), c.name) << c.name;
    }
}

// A song whose title is far longer than a file name can be, downloaded against the simulator.
TEST(HardenNames, EndlessTitleDownloadsUnderAFittedName) {
    testing::TempFolder folder;
    testing::SimulatedService service;
    vesk_sim::SimulatorOptions options;
    options.streamSize = 256 * 1024 + 3;
    ASSERT_TRUE(service.Start(folder.Path(), options));
    CookieStore cookies;
    service.SignIn(cookies);
    DownloadTaskTable table;
    MultiTaskDownloader engine;
    DownloadPipeline pipeline(engine, table, cookies, service.hosts);
    MusicSettings settings;
    settings.setdir = InternalPath(folder.Path());
    settings.nametype = 4;
    settings.writetags = false;  // the file as served, to compare with the stream
    const vesk_sim::Song& song = service.sim->GetCatalogue().Songs().front();

    for (const std::string& title : {Repeat(kCjk, 300), std::string("...")}) {
        SongDownloadRequest request;
        request.quality = 4;
        request.song = {title, Repeat(kCjk, 100), Repeat(kCjk, 100)};
        request.mid = song.mid;
        request.uin = std::string(vesk_sim::kDemoAccount);
        request.g_tk = "5381";
        const SongDownloadOutcome outcome = pipeline.StartSongDownload(request, settings);
        ASSERT_EQ(outcome.result, SongDownloadOutcome::Result::Created);
        engine.ResumeTask(outcome.taskNumber);
        const DownloadTask* task = table.Find(outcome.taskNumber);
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 600 && !task->ended.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(task->status.load(), 0);
        const std::filesystem::path file = NativePath(outcome.path);
        EXPECT_LE(file.filename().string().size(), kLongestFileName);
        EXPECT_TRUE(file.filename().string().ends_with(".flac"));
        EXPECT_EQ(testing::FileSha256(file),
                  vesk_sim::StreamSha256("F000" + song.mid + ".flac", service.sim->StreamSize()));
    }
}

}  // namespace
}  // namespace corvane
