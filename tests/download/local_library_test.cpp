#include "download/local_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "app/main_lists.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

class LocalLibraryTest : public ::testing::Test {
protected:
    void Touch(const std::string& utf8Name, size_t size = 1) {
        std::ofstream(folder_.Path() / utf8Name, std::ios::binary) << std::string(size, 'x');
    }
    // Rows as "name|size|type|lyrics", sorted, since the folder's order is the file system's.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < lists_.completed.RowCount(); ++row) {
            rows.push_back(lists_.completed.Cell(row, 1) + "|" + lists_.completed.Cell(row, 2) +
                           "|" + lists_.completed.Cell(row, 3) + "|" +
                           lists_.completed.Cell(row, 4));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::string> Numbers() const {
        std::vector<std::string> numbers;
        for (int row = 0; row < lists_.completed.RowCount(); ++row) {
            numbers.push_back(lists_.completed.Cell(row, 0));
        }
        return numbers;
    }
    using Rowset = std::vector<std::string>;

    testing::TempFolder folder_;
    std::string setdir_ = InternalPath(folder_.Path());
    MainLists lists_;
    LocalLibrary library_{lists_.completed};
};

TEST_F(LocalLibraryTest, ListsSongFilesWithTypeAndLyrics) {
    for (const char* name : {"a.mp3", "b.flac", "c.ape", "d.wav", "e.lrc", "a.lrc", "x.mp3.flac",
                             "y.mp3.lrc", "z.flac", "z.flac.lrc"}) {
        Touch(name);
    }
    std::filesystem::create_directories(folder_.Path() / "sub.mp3");
    Touch("sub.mp3/inner.mp3");
    Touch("\xE6\xAD\x8C.mp3");  // 歌 in UTF-8 on disk

    library_.ScanLocalLibrary(setdir_);
    EXPECT_EQ(Rows(), (Rowset{"a|0M|mp3|有歌词", "b|0M|flac|无歌词", "c|0M|ape|无歌词",
                              "x.mp3|0M|mp3|无歌词",    // ".mp3" is tested first
                              "y.mp3|0M|mp3|有歌词",    // the lyrics file finds itself
                              "z.flac|0M|flac|有歌词",  // z.flac.lrc is a flac by its name
                              "z|0M|flac|无歌词",       // only z.flac.lrc lies beside it
                              "歌|0M|mp3|无歌词"}));
    EXPECT_EQ(Numbers(), (Rowset{"1", "2", "3", "4", "5", "6", "7", "8"}));

    library_.ScanLocalLibrary(setdir_ + "\\");  // a trailing "\" changes nothing
    EXPECT_EQ(lists_.completed.RowCount(), 8);
}

TEST_F(LocalLibraryTest, MissingFolderGivesEmptyList) {
    library_.ScanLocalLibrary(setdir_ + "\\missing");
    EXPECT_EQ(lists_.completed.RowCount(), 0);
}

TEST(LocalLibrarySizes, MegabytesWithTwoDecimals) {
    const struct {
        int64_t kilobytes;
        const char* text;
    } cases[] = {{3072, "3M"}, {1536, "1.5M"},  {1152, "1.13M"}, {1, "0M"},
                 {1029, "1M"}, {1030, "1.01M"}, {-1, "0M"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SizeTextOfKb(c.kilobytes), c.text) << c.kilobytes;
    }
}

TEST_F(LocalLibraryTest, SizesRoundUpToWholeKilobytes) {
    Touch("one.mp3", 1);
    Touch("exact.mp3", 1024);
    Touch("over.mp3", 1025);
    EXPECT_EQ(FileSizeKb(setdir_ + "\\one.mp3"), 1);
    EXPECT_EQ(FileSizeKb(setdir_ + "\\exact.mp3"), 1);
    EXPECT_EQ(FileSizeKb(setdir_ + "\\over.mp3"), 2);
    EXPECT_EQ(FileSizeKb(setdir_ + "\\none.mp3"), -1);
}

TEST_F(LocalLibraryTest, DeleteRemovesFileAndRenumbers) {
    Touch("a.mp3");
    Touch("b.mp3");
    Touch("c.mp3");
    Touch("b.lrc");
    library_.ScanLocalLibrary(setdir_);
    int rowOfB = -1;
    for (int row = 0; row < lists_.completed.RowCount(); ++row) {
        if (lists_.completed.Cell(row, 1) == "b")
            rowOfB = row;
    }
    lists_.completed.SelectRow(rowOfB);
    const auto song = library_.SelectedSong();
    ASSERT_TRUE(song);
    EXPECT_EQ(LocalLibrary::DeleteQuestion(*song), "确定从硬盘中删除歌曲 b 吗？");
    EXPECT_TRUE(library_.DeleteSongFile(song->path));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "b.mp3"));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "b.lrc"));  // lyrics stay
    EXPECT_EQ(Numbers(), (Rowset{"1", "2"}));
}

TEST_F(LocalLibraryTest, DeleteRemovesTheFileTheRowWasMadeFrom) {
    Touch("x.mp3.flac");  // shown as "x.mp3", type mp3
    Touch("x.mp3.mp3");   // what name and type would join to
    Touch("Live.mp3_old");
    Touch("Live.mp3");
    library_.ScanLocalLibrary(setdir_);
    for (const char* name : {"x.mp3.flac", "Live.mp3_old"}) {
        const std::string path = setdir_ + "\\" + name;
        int row = 0;
        while (row < lists_.completed.RowCount() &&
               lists_.completed.Cell(row, kSongPathColumn) != path) {
            ++row;
        }
        lists_.completed.SelectRow(row);
        const auto song = library_.SelectedSong();
        ASSERT_TRUE(song) << name;
        EXPECT_TRUE(library_.DeleteSongFile(song->path)) << name;
        EXPECT_FALSE(std::filesystem::exists(folder_.Path() / name));
    }
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "x.mp3.mp3"));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "Live.mp3"));
    EXPECT_EQ(lists_.completed.RowCount(), 2);

    // A file that is gone already: the failure is told and the row stays.
    lists_.completed.SelectRow(0);
    const auto song = library_.SelectedSong();
    std::filesystem::remove(NativePath(song->path));
    EXPECT_FALSE(library_.DeleteSongFile(song->path));
    EXPECT_EQ(lists_.completed.RowCount(), 2);
    lists_.completed.SelectRow(-1);
    EXPECT_FALSE(library_.SelectedSong());
}

TEST_F(LocalLibraryTest, ScanAskedForDuringAScanRunsAfterIt) {
    Touch("a.mp3");
    Touch("b.mp3");
    int pumps = 0;
    LocalLibrary* self = nullptr;
    LocalLibrary library(lists_.completed, [&] {
        if (++pumps == 1) {
            Touch("late.mp3");
            self->ScanLocalLibrary(setdir_);  // as a timer tick inside the scan would
        }
    });
    self = &library;
    library.ScanLocalLibrary(setdir_);
    EXPECT_EQ(lists_.completed.RowCount(), 3);  // one list, not two interleaved
}

// A file the program puts into the folder changes its row alone; the rows stay those a full scan
// gives, with the files added since the last scan last.
TEST_F(LocalLibraryTest, FileAddedByTheProgramUpdatesItsRowOnly) {
    Touch("a.mp3");
    Touch("b.flac");
    Touch("notes.txt");
    library_.ScanLocalLibrary(setdir_);
    lists_.completed.SelectRow(1);
    const std::string selected = lists_.completed.Cell(1, kSongPathColumn);
    EXPECT_FALSE(library_.ChangedOutside());

    const struct {
        const char* name;  // put into the folder, then announced
        size_t size;
        int rows;  // after the announcement
    } cases[] = {
        {"c.ape", 3 * 1048576, 3},  // a new song: one row more, numbered last
        {"a.mp3", 1048576 + 1, 3},  // replaced: the same row with its new size
        {"d.wav", 5, 3},            // no song: no row
    };
    for (const auto& c : cases) {
        Touch(c.name, c.size);
        library_.AddOrUpdateFile(setdir_ + "\\" + c.name);
        EXPECT_EQ(lists_.completed.RowCount(), c.rows) << c.name;
        EXPECT_FALSE(library_.ChangedOutside()) << c.name;
    }
    EXPECT_EQ(lists_.completed.Cell(2, 1), "c");
    EXPECT_EQ(lists_.completed.Cell(2, 0), "3");
    EXPECT_EQ(lists_.completed.Cell(1, kSongPathColumn), selected);  // the selection stayed
    EXPECT_EQ(lists_.completed.SelectedRow(), 1);
    const Rowset incremental = Rows();
    EXPECT_EQ(incremental, (Rowset{"a|1M|mp3|无歌词", "b|0M|flac|无歌词", "c|3M|ape|无歌词"}));

    // Files elsewhere, or announced but not there, change nothing.
    std::filesystem::create_directories(folder_.Path() / "other");
    Touch("other/e.mp3");
    library_.AddOrUpdateFile(setdir_ + "\\other\\e.mp3");
    library_.AddOrUpdateFile(setdir_ + "\\gone.mp3");
    EXPECT_EQ(lists_.completed.RowCount(), 3);

    // A full scan gives the same rows.
    library_.ScanLocalLibrary(setdir_);
    EXPECT_EQ(Rows(), incremental);
}

// Whatever changes the folder's files behind the program's back is noticed, so that a full scan
// can show it; a delete from the list is the program's own.
TEST_F(LocalLibraryTest, ChangesMadeOutsideAreNoticed) {
    Touch("a.mp3");
    Touch("b.mp3");
    library_.ScanLocalLibrary(setdir_);
    EXPECT_FALSE(library_.ChangedOutside());
    ASSERT_TRUE(library_.DeleteSongFile(setdir_ + "\\b.mp3"));
    EXPECT_FALSE(library_.ChangedOutside());
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"added", [&] { Touch("c.flac"); }},
        {"removed", [&] { std::filesystem::remove(folder_.Path() / "a.mp3"); }},
        {"renamed",
         [&] { std::filesystem::rename(folder_.Path() / "a.mp3", folder_.Path() / "z.mp3"); }},
        {"no song added", [&] { Touch("readme.txt"); }},
    };
    for (const auto& c : cases) {
        library_.ScanLocalLibrary(setdir_);
        c.change();
        EXPECT_TRUE(library_.ChangedOutside()) << c.what;
        Touch("a.mp3");
        std::filesystem::remove(folder_.Path() / "z.mp3");
    }
    // A subfolder, such as the one of partial downloads, is no file of the list.
    library_.ScanLocalLibrary(setdir_);
    std::filesystem::create_directories(folder_.Path() / ".incomplete");
    Touch(".incomplete/x_mp3-1.part");
    EXPECT_FALSE(library_.ChangedOutside());
}

}  // namespace
}  // namespace corvane
