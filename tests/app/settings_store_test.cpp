/*
 * Checks SettingsStore against a temporary program folder: the fixture writes
 * data\musicsetting.ini by hand, the tests load MusicSettings and check the defaults, how
 * leniently integers and switches are read, that writing works before the data folder exists, and
 * SettingInteger's leading-number rule. Each test gets a fresh fixture, so a file written in one
 * never reaches another.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void WriteIni(const std::string& content) {
        std::filesystem::create_directories(folder_.Path() / "data");
        // Binary mode keeps the CR LF endings exactly as written, and each call replaces the whole
        // file.
        std::ofstream(folder_.Path() / "data" / "musicsetting.ini", std::ios::binary) << content;
    }

    // The members are initialised in declaration order: store_ needs program_, which needs
    // folder_'s path.
    testing::TempFolder folder_;
    std::string program_ = InternalPath(folder_.Path());
    SettingsStore store_{program_};
};

TEST_F(SettingsStoreTest, DefaultsWithoutFile) {
    const MusicSettings s = store_.LoadSettings();
    // Without a file, setdir defaults to the downsong folder inside the program folder, and that
    // folder is created.
    EXPECT_EQ(s.setdir, program_ + "\\downsong");
    EXPECT_EQ(s.downnum, 3);
    EXPECT_EQ(s.downth, 3);
    EXPECT_EQ(s.customname, "");
    EXPECT_TRUE(s.downlrc);
    EXPECT_EQ(s.nametype, 2);
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "downsong"));
}

TEST_F(SettingsStoreTest, ReadsHandEditedValues) {
    // The section and key names differ in case from the other tests and are still read; "abc"
    // gives 0, "07" gives 7 and " -2x" gives -2 by the leading-number rule.
    WriteIni(
        "[MusicSet]\r\nSETDIR=\r\ndownnum=abc\r\ndownth=07\r\nnametype= -2x\r\n"
        "customname=[歌手] - [歌名]\r\ndownlrc=yes\r\n");
    const MusicSettings s = store_.LoadSettings();
    EXPECT_EQ(s.setdir, "");  // present but empty: not the default
    EXPECT_EQ(s.downnum, 0);
    EXPECT_EQ(s.downth, 7);
    EXPECT_EQ(s.nametype, -2);
    EXPECT_EQ(s.customname, "[歌手] - [歌名]");
    EXPECT_FALSE(s.downlrc);
    // The default folder is made even though setdir names another.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "downsong"));
}

TEST_F(SettingsStoreTest, OnlyOneReadsAsLyricsOn) {
    // Only the exact text "1" switches lyrics on; "11" being off shows the value is not read as an
    // integer.
    for (const auto& [text, on] :
         {std::pair{"1", true}, {"0", false}, {"yes", false}, {"11", false}, {"", false}}) {
        WriteIni(std::string("[musicset]\r\ndownlrc=") + text + "\r\n");
        EXPECT_EQ(store_.LoadSettings().downlrc, on) << text;
    }
}

// The tag switch is an integer setting: any number but 0 is on, a text without one is off, and
// a missing key is on.
TEST_F(SettingsStoreTest, TagSwitchReadsAsAnInteger) {
    EXPECT_TRUE(store_.LoadSettings().writetags);
    // " 2" and "-1" are on because their leading number is not 0; "00" is off because it reads as
    // 0.
    for (const auto& [text, on] : {std::pair{"1", true},
                                   {"0", false},
                                   {" 2", true},
                                   {"01", true},
                                   {"-1", true},
                                   {"00", false},
                                   {"yes", false},
                                   {"", false}}) {
        WriteIni(std::string("[musicset]\r\nwritetags=") + text + "\r\n");
        EXPECT_EQ(store_.LoadSettings().writetags, on) << text;
    }
}

TEST_F(SettingsStoreTest, WritingWithoutDataFolderKeepsTheSettings) {
    // The data folder is confirmed absent first, so the writes below are shown to succeed and be
    // read back without it existing beforehand.
    ASSERT_FALSE(std::filesystem::exists(folder_.Path() / "data"));
    EXPECT_TRUE(store_.WriteSetting("setdir", "D:\\music"));
    EXPECT_TRUE(store_.WriteSetting("downth", "8"));
    const MusicSettings s = store_.LoadSettings();
    EXPECT_EQ(s.setdir, "D:\\music");
    EXPECT_EQ(s.downth, 8);
}

// Leading spaces are skipped but a tab is not, a sign must touch the digits, and values beyond int
// saturate at its limits.
TEST(SettingInteger, LeadingNumberRule) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"3", 3},
                 {"07", 7},
                 {"3.5", 3},
                 {"  12ab", 12},
                 {"abc", 0},
                 {"", 0},
                 {"-4", -4},
                 {"+5", 5},
                 {" - 5", 0},
                 {"\t5", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SettingInteger(c.text), c.value) << c.text;
    }
}

}  // namespace
}  // namespace corvane
