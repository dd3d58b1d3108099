/*
 * Checks the JSON text rules against tables of input and expected output: escape decoding, escape
 * encoding with its Unicode and slash options, the loose number grammar and reading an index from
 * text. Every failed expectation prints the input that caused it. A round-trip test checks that
 * decoding undoes encoding for both Unicode settings.
 */
#include "web/json/json_escape.h"
#include "platform/code_page.h"
#include "web/json/json_text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(JsonDecodeEscapes, DecodesEveryEscapeKind) {
    const std::string middle = "中";
    const TextCase cases[] = {
        {"plain 文本", "plain 文本"},
        {R"(a\"b\u4e2d\/z)", "a\"b" + middle + "/z"},
        {R"(\u0041\u004a)", "AJ"},
        {R"(\u4E2D)", middle},
        {R"(\b\f\n\r\t\\)", "\b\f\n\r\t\\"},
        {R"(\u12G4)", R"(\u12G4)"},
        {R"(\x\u)", R"(\x)"},
        {R"(end\)", "end"},
        {R"(end\u12)", "end"},
        {R"(end\u12G)", "end"},
        {R"(\uD83D\uDE00!)", Utf8ToGbk("\xF0\x9F\x98\x80") + "!"},
        {R"(\uD83Dx)", "?x"},
        {R"(\uDE00)", "?"},
        // 乗 is 81 5C: its second byte is no backslash, so "n" stays a letter.
        {"乗n", "乗n"},
        {"\\乗", "\\乗"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(JSON_解码转义(c.input), c.expected) << c.input;
    }
}

TEST(JsonEncodeEscapes, EscapesControlsQuotesAndOptionally) {
    struct EncodeCase {
        std::string input;
        bool unicode;
        bool slash;
        std::string expected;
    };
    const EncodeCase cases[] = {
        {"a\"b\\c\nd", false, false, R"(a\"b\\c\nd)"},
        {"\b\t\f\r/", false, false, R"(\b\t\f\r/)"},
        {"a/b", false, true, R"(a\/b)"},
        {"中乗", false, false, "中乗"},
        {"中乗x", true, false, R"(\u4E2D\u4E57x)"},
        {Utf8ToGbk("\xF0\x9F\x98\x80"), true, false, R"(\uD83D\uDE00)"},
        {"\x01", false, false, "\x01"},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(JSON_编码转义(c.input, c.unicode, c.slash), c.expected) << c.input;
    }
}

TEST(JsonEncodeEscapes, DecodingUndoesEncoding) {
    const std::string texts[] = {"a\"b\\\n\t/", "乗\\n中", Utf8ToGbk("한국어 \xF0\x9F\x98\x80"),
                                 "\\u0041"};
    for (const std::string& text : texts) {
        for (const bool unicode : {false, true}) {
            EXPECT_EQ(JSON_解码转义(JSON_编码转义(text, unicode, true)), text) << text;
        }
    }
}

TEST(JsonNumberGrammar, AcceptsTheLooseNumberForms) {
    // Leading zeros, a lone "-" and "-.5" are accepted. ".5" without a minus is rejected, as is an
    // exponent without an explicit sign.
    for (const char* number : {"-5", "0012", "1.5", "-.5", "1e+5", "2.5E-3", "-", "0"}) {
        EXPECT_TRUE(JSON_是否数值(number)) << number;
    }
    for (const char* other :
         {"", "1e5", "1.", "1.2.3", ".5", "1e+", "1e+5e+5", "1e+5.0", "+1", "12a", "true"}) {
        EXPECT_FALSE(JSON_是否数值(other)) << other;
    }
}

TEST(JsonIndexText, ReadsBareOrBracketedWholeNumbers) {
    // Square or round brackets may enclose the number. Any leading zero except in "0", any sign,
    // an unbalanced or nested bracket, or a value past 2147483647 gives -1.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},           {"12", 12},
        {"[12]", 12},       {"(7)", 7},
        {"[0]", 0},         {"03", -1},
        {"[03]", -1},       {"", -1},
        {"[]", -1},         {"-5", -1},
        {"[1", -1},         {"1a", -1},
        {"[1a]", -1},       {"2147483647", 2147483647},
        {"2147483648", -1}, {"[[1]]", -1},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(JSON_取下标(text), expected) << text;
    }
}

}  // namespace
}  // namespace corvane
