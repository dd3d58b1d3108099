#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct ConversionCase {
    const char* what;
    std::string internal;  // GB18030 bytes
    std::string utf8;
};

// Literals in this file are compiled in GB18030, so they are written as explicit bytes where
// the UTF-8 side is meant.
const ConversionCase kRoundTrips[] = {
    {"ascii", "abc 123", "abc 123"},
    {"chinese keeps its GBK bytes", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"full-width quotes", "\xA1\xB0\xA1\xB1", "\xE2\x80\x9C\xE2\x80\x9D"},
    {"korean title outside GBK", "\x82\x37\xCF\x35", "\xEA\xB0\x80"},  // 가
    {"empty", "", ""},
};

TEST(CodePage, ConvertsBothWays) {
    for (const auto& c : kRoundTrips) {
        EXPECT_EQ(GbkToUtf8(c.internal), c.utf8) << c.what;
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.internal) << c.what;
    }
}

TEST(CodePage, KoreanSentenceSurvivesTheRoundTrip) {
    const std::string korean =
        "\xEC\x82\xAC\xEB\x9E\x91\xED\x95\xB4\xEC\x9A\x94 (Love)";  // 사랑해요
    const std::string internal = Utf8ToGbk(korean);
    EXPECT_EQ(internal.find('?'), std::string::npos);
    EXPECT_EQ(GbkToUtf8(internal), korean);
}

TEST(CodePage, ResultEndsAtFirstZeroByte) {
    EXPECT_EQ(GbkToUtf8(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToGbk(std::string("\xE4\xB8\xAD\0x", 5)), "\xD6\xD0");
}

TEST(CodePage, UnconvertibleBytesBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToGbk("a\xFF"
                        "b"),
              "a?b");
    EXPECT_EQ(Utf8ToGbk("a\xE4\xB8"), "a??");  // cut short at the end
    EXPECT_EQ(GbkToUtf8("a\x81"), "a?");
}

}  // namespace
}  // namespace corvane
