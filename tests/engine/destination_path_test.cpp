/*
 * Checks three byte-string helpers. PathHasExtension looks only at the last name, FileNameFromText
 * takes a file name from a URL or path, and JoinFolderAndName joins a folder and a name or refuses
 * the name.
 */
#include "download/engine/destination_path.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(DestinationPath, ExtensionIsADotInTheLastNameWithNoSpaceAfterIt) {
    // ".hidden" counts as an extension, but "a.b c" does not, since a space follows the dot.
    const std::pair<std::string, bool> cases[] = {
        {"D:\\music\\song.flac", true},
        {"D:\\music", false},
        {"D:\\music.d\\songs", false},
        {"D:\\music\\", false},
        {"D:\\music\\a.b c", false},
        {"D:\\music\\.hidden", true},
        // "\xD5\x5C" is one GBK character whose trail byte is "\": not a separator.
        {"D:\\music\\x.\xD5\x5C", true},
    };
    for (const auto& [path, hasExtension] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PathHasExtension(path), hasExtension);
    }
}

TEST(DestinationPath, FileNameIsAfterTheLastSlashAndBeforeTheFirstQuestionMark) {
    // The query is not cut off before the last slash is found: in dl?name=x/y.mp3 that slash lies
    // inside the query, giving y.mp3. A backslash counts as a slash, and a trailing slash gives an
    // empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"http://host/a/b/M800abc.mp3?vkey=1&guid=2", "M800abc.mp3"},
        {"http://host/a/b/c.flac", "c.flac"},
        {"http://host/dl?name=x/y.mp3", "y.mp3"},
        {"..\\..\\etc\\passwd", "passwd"},
        {"http://host/dir/", ""},
    };
    for (const auto& [text, name] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FileNameFromText(text), name);
    }
}

TEST(DestinationPath, JoinsWithOneBackslashAndRefusesNamesThatAreNoFile) {
    EXPECT_EQ(JoinFolderAndName("D:\\music", "a.mp3"), "D:\\music\\a.mp3");
    // A folder that already ends in a backslash gets no second one.
    EXPECT_EQ(JoinFolderAndName("D:\\music\\", "a.mp3"), "D:\\music\\a.mp3");
    // An empty name, dot and dot-dot name no file in the folder, so each yields nullopt.
    for (const char* name : {"", ".", ".."}) {
        EXPECT_FALSE(JoinFolderAndName("D:\\music", name).has_value()) << name;
    }
}

}  // namespace
}  // namespace corvane
