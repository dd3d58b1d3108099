#include "download/file_naming.h"
#include "download/quality.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

const SongNameParts kSong{"B", "A", "C"};

TEST(BuildFileName, NamingTypes) {
    const struct {
        int type;
        const char* nameTemplate;
        const char* name;
    } cases[] = {
        {1, "", "B"},
        {2, "", "A-B"},
        {3, "", "B-A"},
        {4, "", "B-A-C"},
        {5, "%歌曲名%-%歌手%", "B-A"},
        {5, "%歌手% %歌手% [%专辑名%]", "A A [C]"},  // every occurrence replaced
        {5, "fixed", "fixed"},
        {5, "", "M1"},                // nothing left: the song's mid
        {5, "%歌手名%", "%歌手名%"},  // not a placeholder
        {0, "%歌手%", "M1"},
        {6, "", "M1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildFileName(c.type, c.nameTemplate, kSong, "M1", ".mp3"), c.name)
            << c.type << " " << c.nameTemplate;
    }
}

TEST(BuildFileName, PlaceholdersReplacedInOrder) {
    // A singer whose name holds the title placeholder gets it replaced in the next step.
    EXPECT_EQ(BuildFileName(5, "%歌手%", {"T", "%歌曲名%", "C"}, "M1", ".mp3"), "T");
}

TEST(SafeFileName, NamesCannotLeaveTheFolder) {
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {"AC/DC", "AC_DC"},
        {"..\\..\\evil", ".._.._evil"},
        {"..", ""},
        {"what?*<>|:\"", "what_______"},
        {"tab\there\x01", "tab_here_"},
        {"name. . ", "name"},
        {"\xB0\x5C\xB0\x7C", "\xB0\x5C\xB0\x7C"},    // GBK trail bytes "\" and "|" stay
        {"\x82\x37\xCF\x35/", "\x82\x37\xCF\x35_"},  // a four-byte character stays whole
        {"\xB0", "\xB0"},                            // a lone lead byte at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
    }
    EXPECT_EQ(BuildFileName(2, "", {"../x", "a/b", ""}, "M1", ".mp3"), "a_b-.._x");
}

TEST(BuildSavePath, JoinsWithOneBackslash) {
    EXPECT_EQ(BuildSavePath("C:\\prog\\downsong", "A-B", ".mp3"), "C:\\prog\\downsong\\A-B.mp3");
    EXPECT_EQ(BuildSavePath("D:\\", "A-B", ".flac"), "D:\\A-B.flac");
    EXPECT_EQ(BuildSavePath("", "A-B", ".ape"), "\\A-B.ape");
    EXPECT_EQ(BuildSavePath("D:\\m", "", ".mp3"), "D:\\m\\.mp3");
}

TEST(Quality, TagsAndExtensions) {
    const struct {
        int quality;
        const char* extension;
        bool inTagsOf128And320;
    } cases[] = {
        {1, ".mp3", true},   {2, ".mp3", true}, {3, ".ape", false},
        {4, ".flac", false}, {0, "", false},    {5, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QualityExtension(c.quality), c.extension) << c.quality;
        EXPECT_EQ(RowHasQuality(c.quality, "128mp3320mp3"), c.inTagsOf128And320) << c.quality;
    }
    EXPECT_TRUE(RowHasQuality(4, "128mp3320mp3apeflac"));
    EXPECT_TRUE(RowHasQuality(3, "xxapexx"));  // found wherever it stands
    EXPECT_FALSE(RowHasQuality(1, ""));        // no selected row reads as an empty cell
    EXPECT_FALSE(RowHasQuality(4, "FLAC"));    // case-sensitive
}

}  // namespace
}  // namespace corvane
