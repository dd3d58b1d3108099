/*
 * Checks how PartialPathFor, ControlPathFor and IncompleteFolderOf name the files of an unfinished
 * download. For each final path, the partial must lie in a .incomplete subfolder of the final's
 * folder and end in .part. Its control file must share the same stem with .ctl. Its name must hold
 * no audio extension in any letter case, must fit 255 UTF-8 bytes, must survive a GBK to UTF-8
 * round trip unchanged, and must differ from every other final's partial.
 */
#include "download/engine/partial_path.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace corvane {
namespace {

// If there is no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole string is
// returned.
std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('\\') + 1);
}

TEST(PartialPath, PartialsLieApartAndNeverLookLikeASong) {
    // Two finals differ only by a dot or underscore before mp3, one has upper-case extensions, and
    // two are long enough to need shortening.
    const std::string finals[] = {
        "D:\\music\\Singer-Title.mp3",
        "D:\\music\\x.mp3.flac",
        "D:\\music\\x_mp3.flac",  // must not share x.mp3.flac's partial
        "D:\\music\\Live.MP3_old.APE",
        "D:\\music\\" + std::string(200, 'a') + ".flac",
        // GBK "\xd5\xc5" pairs: a long name is cut between characters, never inside one.
        "D:\\music\\" +
            [] {
                // 150 pairs make a name of 300 bytes.
                std::string name;
                for (int i = 0; i < 150; ++i) {
                    name += "\xd5\xc5";
                }
                return name;
            }() +
            ".ape",
    };
    std::vector<std::string> seen;
    for (const std::string& final : finals) {
        SCOPED_TRACE(final);
        const std::string partial = PartialPathFor(final);
        const std::string control = ControlPathFor(final);
        EXPECT_TRUE(partial.starts_with("D:\\music\\.incomplete\\"));
        EXPECT_TRUE(partial.ends_with(".part"));
        // Dropping the five characters of ".part" must leave exactly the stem the control path
        // uses.
        EXPECT_EQ(control, partial.substr(0, partial.size() - 5) + ".ctl");
        std::string lower = NameOf(partial);
        // Lower-casing lets the extension check also catch forms like ".MP3" or ".APE".
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        for (const char* extension : {".mp3", ".ape", ".flac"}) {
            EXPECT_EQ(lower.find(extension), std::string::npos) << extension;
        }
        // The limit is counted in UTF-8 bytes, and the round trip on the next line fails if a cut
        // split a two-byte pair.
        EXPECT_LE(GbkToUtf8(NameOf(partial)).size(), 255u);
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(NameOf(partial))), NameOf(partial));
        // Checking against every earlier partial catches x.mp3.flac and x_mp3.flac sharing one
        // file.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), partial), 0);
        seen.push_back(partial);
    }
    // The 17 characters are the 12 of "Singer-Title", "_mp3" in place of ".mp3", and a dash.
    EXPECT_EQ(NameOf(PartialPathFor(finals[0])).substr(0, 17), "Singer-Title_mp3-");
    EXPECT_EQ(IncompleteFolderOf("D:\\music"), "D:\\music\\.incomplete");
}

}  // namespace
}  // namespace corvane
