#include "web/text_search.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(TextBetween, CutsBetweenDelimiters) {
    const struct {
        const char* text;
        const char* left;
        const char* right;
        long long start;
        bool ignoreCase;
        const char* expected;
    } cases[] = {
        {"a=[x]", "[", "]", 1, false, "x"},
        {"\"vkey\":\"ABC\",", "#引号vkey#引号:#引号", "#引号", 1, false, "ABC"},
        {"[1][2]", "[", "]", 2, false, "2"},        // starts searching at position 2
        {"[1]", "[", "]", -5, false, "1"},          // start below 1 means 1
        {"]a[", "[", "]", 1, false, ""},            // right delimiter only before the left one
        {"[]", "[", "]", 1, false, ""},             // right directly after left
        {"no delimiters", "[", "]", 1, false, ""},  // left missing
        {"[open", "[", "]", 1, false, ""},          // right missing
        {"<B>x</b>", "<b>", "</B>", 1, true, "x"},
        {"<B>x</b>", "<b>", "</B>", 1, false, ""},
        {"abc", "a", "c", 10, false, ""},  // start past the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.ignoreCase), c.expected)
            << c.text << " between " << c.left << " and " << c.right;
    }
}

TEST(TextSearch, FindTextIsOneBased) {
    EXPECT_EQ(FindText("abcabc", "c"), 3);
    EXPECT_EQ(FindText("abcabc", "c", 4), 6);
    EXPECT_EQ(FindText("abcabc", "x"), -1);
    EXPECT_EQ(FindText("ab", "abc"), -1);
}

TEST(TextSearch, TrimsAsciiAndFullWidthSpacesOnly) {
    EXPECT_EQ(TrimSpaces("  \xA1\xA1 a b\xA1\xA1 "), "a b");
    EXPECT_EQ(TrimSpaces("\ta\n"), "\ta\n");
    EXPECT_EQ(RemoveAllSpaces(" a \xA1\xA1 b "), "ab");
    // The A1 trail byte of one character and the A1 lead of the next are no space.
    EXPECT_EQ(RemoveAllSpaces("\xB0\xA1\xA1\xA2"), "\xB0\xA1\xA1\xA2");
}

TEST(TextSearch, SplitKeepsInnerEmptyPiecesOnly) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(SplitText("a;b", ";"), (Pieces{"a", "b"}));
    EXPECT_EQ(SplitText("a;;b", ";"), (Pieces{"a", "", "b"}));
    EXPECT_EQ(SplitText("a;b;", ";"), (Pieces{"a", "b"}));
    EXPECT_EQ(SplitText(";a", ";"), (Pieces{"", "a"}));
    EXPECT_EQ(SplitText("", ";"), Pieces{});
    EXPECT_EQ(SplitText("a; b", "; "), (Pieces{"a", "b"}));
}

}  // namespace
}  // namespace corvane
