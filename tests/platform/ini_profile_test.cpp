/*
 * Tests ReadProfileString and WriteProfileString on one file in a data subfolder of a temporary
 * folder, which does not exist until a test creates it. Reads pass "DEFAULT" as the fallback, so a
 * missing key can be told apart from a key with an empty value. The reading cases cover
 * case-insensitive section and key names, trimming, the first occurrence winning and one pair of
 * quotes being removed. The writing cases cover creating the folder and file, replacing a line in
 * place, and adding new keys and sections.
 */
#include "platform/ini_profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

class IniProfile : public ::testing::Test {
protected:
    void WriteFile(const std::string& content) {
        std::ofstream(file_, std::ios::binary) << content;
    }
    std::string Read(const char* section, const char* key) {
        return ReadProfileString(path_, section, key, "DEFAULT");
    }

    testing::TempFolder folder_;
    std::filesystem::path file_ = folder_.Path() / "data" / "set.ini";
    // Initialised after file_ because of the declaration order.
    std::string path_ = InternalPath(file_);
};

TEST_F(IniProfile, ReadsHandEditedFile) {
    std::filesystem::create_directories(file_.parent_path());
    WriteFile(
        "; settings\r\n"
        "[Other]\r\nsetdir=wrong\r\n"
        "  [MusicSet]  \r\n"
        "  SetDir =  C:\\Songs  \r\n"
        "downlrc=\r\n"
        "downth=07\n"
        "quoted=\"  padded  \"\r\n"
        "setdir=second occurrence\r\n");
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"setdir", "C:\\Songs"},   // mixed case, trimmed, first occurrence
        {"DOWNLRC", ""},           // present but empty: not the default
        {"downth", "07"},          // LF-only line
        {"quoted", "  padded  "},  // a pair of quotes is taken off
        {"missing", "DEFAULT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read("musicset", c.key), c.expected) << c.key;
    }
    // The key exists only in other sections, so the default comes back.
    EXPECT_EQ(Read("nosection", "setdir"), "DEFAULT");
}

TEST_F(IniProfile, MissingFileGivesDefault) {
    EXPECT_EQ(Read("musicset", "setdir"), "DEFAULT");
}

TEST_F(IniProfile, LongValueIsCutTo10239Bytes) {
    std::filesystem::create_directories(file_.parent_path());
    WriteFile("[s]\r\nk=" + std::string(20000, 'x') + "\r\n");
    // The 20000 x's are cut to kMaxProfileValueLength, which the test name gives as 10239 bytes.
    EXPECT_EQ(Read("s", "k").size(), kMaxProfileValueLength);
}

TEST_F(IniProfile, WriteCreatesFolderAndFile) {
    // The folder starts out missing, so the write has to create both the folder and the file.
    ASSERT_FALSE(std::filesystem::exists(file_.parent_path()));
    ASSERT_TRUE(WriteProfileString(path_, "musicset", "downnum", "5"));
    EXPECT_EQ(Read("musicset", "downnum"), "5");
    EXPECT_EQ(ReadWholeFile(file_).value(), "[musicset]\r\ndownnum=5\r\n");
}

TEST_F(IniProfile, WriteKeepsOtherLinesAndReplacesInPlace) {
    std::filesystem::create_directories(file_.parent_path());
    WriteFile("; note\r\n[MUSICSET]\r\nDownNum = 3\r\ndownth=2\r\n\r\n[other]\r\nx=1\r\n");
    // "DownNum = 3" is rewritten as "downnum=8" with the key as passed. setdir is added after the
    // last line of [MUSICSET], before the blank line, and [new] goes at the end of the file.
    ASSERT_TRUE(WriteProfileString(path_, "musicset", "downnum", "8"));
    ASSERT_TRUE(WriteProfileString(path_, "musicset", "setdir", "D:\\"));
    ASSERT_TRUE(WriteProfileString(path_, "new", "k", "v"));
    EXPECT_EQ(ReadWholeFile(file_).value(),
              "; note\r\n[MUSICSET]\r\ndownnum=8\r\ndownth=2\r\nsetdir=D:\\\r\n\r\n"
              "[other]\r\nx=1\r\n[new]\r\nk=v\r\n");
}

TEST_F(IniProfile, ChineseValueKeepsItsBytes) {
    // The bytes are stored and read back without any code-page conversion.
    const std::string folder = "D:\\\xD2\xF4\xC0\xD6";  // 音乐 in GBK
    ASSERT_TRUE(WriteProfileString(path_, "musicset", "setdir", folder));
    EXPECT_EQ(Read("musicset", "setdir"), folder);
}

}  // namespace
}  // namespace corvane
