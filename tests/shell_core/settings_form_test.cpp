/*
 * Tests StoreSettingsForm and the settings form rules. StoreSettingsForm writes the form's text
 * fields to data/musicsetting.ini under the program folder in a fixed key order. LoadSettings
 * later parses those fields back into numbers and flags. Each fixture uses a new temporary folder,
 * and the members are initialized in declaration order: folder_, then program_, then store_. The
 * remaining tests cover pure helpers: when to ask about the naming template, how loaded settings
 * fill the form, and whether a folder is on drive C.
 */
#include "app/settings_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

class SettingsFormTest : public ::testing::Test {
protected:
    std::string IniText() const {
        // Read in binary mode so the file's bytes are compared exactly as written.
        std::ifstream in(folder_.Path() / "data" / "musicsetting.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempFolder folder_;
    std::string program_ = InternalPath(folder_.Path());
    SettingsStore store_{program_};
};

TEST_F(SettingsFormTest, StoresTheFieldsAsTypedInOrderAndReadsThemBack) {
    // Download count "abc" and thread count " 07" are stored as typed; writetags is not set here,
    // so it is written as "0".
    const SettingsForm form{"D:\\歌", "abc", " 07", "%歌手%", 5, false};
    ASSERT_TRUE(StoreSettingsForm(store_, form));
    const std::string ini = IniText();
    // Each key must appear after the one before it, which pins the order of the whole sequence
    // from setdir through writetags.
    EXPECT_LT(ini.find("setdir="), ini.find("downnum="));
    EXPECT_LT(ini.find("downnum="), ini.find("downth="));
    EXPECT_LT(ini.find("downth="), ini.find("customname="));
    EXPECT_LT(ini.find("customname="), ini.find("nametype="));
    EXPECT_LT(ini.find("nametype="), ini.find("downlrc="));
    EXPECT_LT(ini.find("downlrc="), ini.find("writetags="));
    EXPECT_EQ(store_.ReadSetting("writetags", ""), "0");
    EXPECT_EQ(store_.ReadSetting("downnum", ""), "abc");
    const MusicSettings settings = store_.LoadSettings();
    EXPECT_EQ(settings.setdir, "D:\\歌");
    // Parsing turns "abc" into 0 and " 07" into 7.
    EXPECT_EQ(settings.downnum, 0);
    EXPECT_EQ(settings.downth, 7);
    EXPECT_EQ(settings.customname, "%歌手%");
    EXPECT_EQ(settings.nametype, 5);
    EXPECT_FALSE(settings.downlrc);
}

TEST_F(SettingsFormTest, EmptyFolderIsStoredAndMakesTheSongFolder) {
    ASSERT_TRUE(StoreSettingsForm(store_, SettingsForm{"", "3", "3", "", 0, true}));
    // Storing an empty folder still creates a "song" folder under the program folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "song"));
    const MusicSettings settings = store_.LoadSettings();
    EXPECT_EQ(settings.setdir, "");
    EXPECT_EQ(settings.nametype, 0);
    EXPECT_TRUE(settings.downlrc);
    EXPECT_FALSE(settings.writetags);

    // writetags is set separately because it is not one of the six initializer fields.
    SettingsForm tagging{"", "3", "3", "", 0, false};
    tagging.writetags = true;
    ASSERT_TRUE(StoreSettingsForm(store_, tagging));
    EXPECT_EQ(store_.ReadSetting("writetags", ""), "1");
    EXPECT_TRUE(FormFromSettings(store_.LoadSettings()).writetags);
}

TEST(SettingsFormRules, TemplateQuestionOnlyForCustomWithoutTitle) {
    const std::tuple<int, const char*, bool> cases[] = {
        {5, "%歌手%", true},  {5, "", true},        {5, "%歌曲名%-%歌手%", false},
        {5, "%歌曲名", true}, {2, "%歌手%", false}, {0, "", false},
    };
    // The question is asked only when naming type 5 is checked and the template lacks the full
    // title placeholder; "%歌曲名" without its closing percent sign still asks.
    for (const auto& [naming, customname, asks] : cases) {
        SettingsForm form;
        form.checkedNaming = naming;
        form.customname = customname;
        EXPECT_EQ(TemplateLacksSongTitle(form), asks) << naming << customname;
    }
}

TEST(SettingsFormRules, FormShowsLoadedSettings) {
    // Naming types 1, 5 and 0 carry over unchanged, while 6 and -1 fall back to 0. Numeric fields
    // become text, including 0 shown as "0".
    for (const auto& [nametype, checked] : {std::pair{1, 1}, {5, 5}, {0, 0}, {6, 0}, {-1, 0}}) {
        MusicSettings settings;
        settings.nametype = nametype;
        settings.downnum = 12;
        settings.downth = 0;
        const SettingsForm form = FormFromSettings(settings);
        EXPECT_EQ(form.checkedNaming, checked) << nametype;
        EXPECT_EQ(form.downnum, "12");
        EXPECT_EQ(form.downth, "0");
    }
}

TEST(SettingsFormRules, DriveCQuestion) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Music", true}, {"c:\\", true}, {"D:\\C", false}, {"", false}, {"/home/c", false}};
    for (const auto& [folder, asks] : cases) {
        EXPECT_EQ(FolderOnDriveC(folder), asks) << folder;
    }
}

}  // namespace
}  // namespace corvane
