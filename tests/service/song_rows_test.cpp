/*
 * Tests how SongRow turns a SongRecord into a list row. Cells 1 to 4 hold the title, singer, album
 * and mid with '?' removed, cell 5 holds the format tags, and imageIndex holds the quality badge.
 * Song() sets the four sizes and then calls SetQualityFlags, so the flags always follow the sizes.
 * A size of "0" means the format is not offered, while an empty size counts as offered.
 */
#include "service/song_record.h"

#include <gtest/gtest.h>

#include "app/main_lists.h"

namespace corvane {
namespace {

SongRecord Song(const char* ape, const char* flac, const char* s320, const char* s128) {
    SongRecord song;
    song.title = "T?tle";
    song.mid = "m?id";
    song.singer = "Sing?er";
    song.album = "Alb?um";
    song.sizeApe = ape;
    song.sizeFlac = flac;
    song.size320 = s320;
    song.size128 = s128;
    SetQualityFlags(song);
    return song;
}

// APE or FLAC gives the SQ badge; 320 alone gives HQ; with neither the badge is -1. Tags list
// 128mp3, 320mp3, ape and flac in that order.
TEST(SongRow, BadgeAndFormatTags) {
    const struct {
        SongRecord song;
        int badge;
        const char* tags;
    } cases[] = {
        {Song("0", "0", "5", "3"), kBadgeHq, "128mp3320mp3"},
        {Song("9", "0", "5", "3"), kBadgeSq, "128mp3320mp3ape"},
        {Song("0", "9", "0", "3"), kBadgeSq, "128mp3flac"},
        {Song("1", "2", "3", "4"), kBadgeSq, "128mp3320mp3apeflac"},
        {Song("0", "0", "0", "0"), -1, ""},
        {Song("0", "0", "0", ""), -1, "128mp3"},  // a playlist song: size128 never read
        {Song("", "", "", ""), kBadgeSq, "128mp3320mp3apeflac"},  // missing members count
    };
    for (const auto& c : cases) {
        const ListRow row = SongRow(c.song);
        EXPECT_EQ(row.imageIndex, c.badge) << c.tags;
        EXPECT_EQ(row.cells[5], c.tags);
        EXPECT_EQ(row.cells[1], "Ttle");
        EXPECT_EQ(row.cells[2], "Singer");
        EXPECT_EQ(row.cells[3], "Album");
        EXPECT_EQ(row.cells[4], "mid");
    }
}

TEST(SongRow, QuestionMarksGoButDoubleByteCharactersStay) {
    EXPECT_EQ(RemoveQuestionMarks("a?b??"), "ab");
    // 0x3F after the lead byte 0x81 belongs to a double-byte character and stays; only a
    // standalone '?' is removed.
    EXPECT_EQ(RemoveQuestionMarks("\x81\x3F?"), "\x81\x3F");  // 0x3F as a GBK trail byte
}

// Each call replaces every row. Filling with an empty vector leaves no rows.
TEST(FillSongList, ReplacesAllRows) {
    MainLists lists;
    FillSongList(lists.search, {Song("0", "0", "0", "1"), Song("0", "0", "0", "1")});
    FillSongList(lists.search, {Song("1", "0", "0", "1")});
    ASSERT_EQ(lists.search.RowCount(), 1);
    EXPECT_EQ(lists.search.Cell(0, 5), "128mp3ape");
    FillSongList(lists.search, {});
    EXPECT_EQ(lists.search.RowCount(), 0);
}

}  // namespace
}  // namespace corvane
