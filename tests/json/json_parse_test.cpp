#include "json_test_support.h"
#include "web/json/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::Dump;

struct ParseCase {
    const char* text;
    const char* table;  // name|value|depth|type|parent kind, one line per node
};

// Lenient mode repairs what it can and always answers 0 for a text that is merely malformed.
TEST(JsonLenientParse, RepairsMalformedInput) {
    const ParseCase cases[] = {
        {R"({"a":1,"b":"x","c":[true,null]})",
         "|{ 3 }|1|4|0\na|1|2|1|4\nb|x|2|2|4\nc|[ 2 ]|2|5|4\n[0]|true|3|3|5\n[1]|null|3|6|5\n"},
        {R"({"a":TRUE})", "|{ 1 }|1|4|0\na|true|2|3|4\n"},
        {R"({"a":Null})", "|{ 1 }|1|4|0\na|null|2|6|4\n"},
        {R"({"a":1e5})", "|{ 1 }|1|4|0\na|1e5|2|0|4\n"},
        {R"({"a":1 2})", "|{ 1 }|1|4|0\na|12|2|1|4\n"},
        {R"({"a":ABC})", "|{ 1 }|1|4|0\na|abc|2|0|4\n"},
        {"[1,,2]", "|[ 3 ]|1|5|0\n[0]|1|2|1|5\n[1]||2|6|5\n[2]|2|2|1|5\n"},
        {R"({"a":1,})", "|{ 2 }|1|4|0\na|1|2|1|4\n||2|6|4\n"},
        {"{\"a\":\"xy\n}", "|{ 1 }|1|4|0\na|xy|2|2|4\n"},
        {"{a:1}", "|{ 1 }|1|4|0\na|1|2|1|4\n"},
        {R"({"a" 1})", "|{ 1 }|1|4|0\na|1|2|1|4\n"},
        {R"({"a":"x\"y\\"})", "|{ 1 }|1|4|0\na|x\\\"y\\\\|2|2|4\n"},
        {"{\"a\tb\":\"c\td\"}", "|{ 1 }|1|4|0\na\\tb|c\\td|2|2|4\n"},
        {R"({"a":})", "|{ 1 }|1|4|0\na||2|6|4\n"},
        {R"({"a":[{"b":{}},[]]})",
         "|{ 1 }|1|4|0\na|[ 2 ]|2|5|4\n[0]|{ 1 }|3|4|5\nb|{ 0 }|4|4|4\n[1]|[ 0 ]|3|5|5\n"},
        // A comma before "}" in an array gives an empty element and closes that array only.
        {R"({"x":[1,},"y":2})",
         "|{ 2 }|1|4|0\nx|[ 2 ]|2|5|4\n[0]|1|3|1|5\n[1]||3|6|5\ny|2|2|1|4\n"},
        // A bare value ended by the wrong closer is ended by the right one.
        {R"({"a":[1}})", "|{ 1 }|1|4|0\na|[ 1 ]|2|5|4\n[0]|1|3|1|5\n"},
        {" \r\n\t{}", "|{ 0 }|1|4|0\n"},
        {"", ""},
        {"callback(", ""},
        // A string ended by a line break after a backslash leaves no escape pending behind.
        {"{\"a\":\"x\\\n,\"b\":\"\"}", "|{ 2 }|1|4|0\na|x\\|2|2|4\nb||2|2|4\n"},
        // Lower case touches ASCII letters only, not the second byte of a character.
        {"{\"a\":X\x81\x41"
         "B}",
         "|{ 1 }|1|4|0\na|x\x81\x41"
         "b|2|0|4\n"},
    };
    for (const ParseCase& c : cases) {
        JSON文档 document;
        EXPECT_EQ(document.解析(c.text), 0) << c.text;
        EXPECT_EQ(Dump(document), c.table) << c.text;
    }
}

// Double-byte characters pass whole; a second byte equal to a backslash does not escape the
// closing quote, so the rest of the reply is still read.
TEST(JsonLenientParse, KeepsDoubleByteCharactersWhole) {
    const std::string title = "乗";  // 81 5C in the program's code page
    ASSERT_EQ(title, "\x81\x5C");
    JSON文档 document;
    ASSERT_EQ(document.解析("{\"t\":\"" + title + "\",\"u\":\"中文\",\"名\":1}"), 0);
    EXPECT_EQ(Dump(document), "|{ 3 }|1|4|0\nt|" + title + "|2|2|4\nu|中文|2|2|4\n名|1|2|1|4\n");
    EXPECT_EQ(document.取文本("t", 0, nullptr, true), title);
}

TEST(JsonLenientParse, JsonpWrapperLeavesErrorOneAfterTheDocument) {
    JSON文档 document;
    EXPECT_EQ(document.解析(R"(callback({"a":1}))"), 1);
    int position = 0;
    EXPECT_EQ(document.取错误信息(nullptr, &position), 1);
    EXPECT_EQ(position, 17);
    EXPECT_EQ(document.取文本("a"), "1");  // what was read stays readable
}

TEST(JsonLenientParse, TextEndsAtItsFirstZeroByteButBytesDoNot) {
    const std::string text("{\"a\":1}\0junk", 12);
    JSON文档 document;
    EXPECT_EQ(document.解析(text), 0);
    EXPECT_EQ(document.解析字节集(text), 1);
}

// Cut-short texts are completed by the whole-text parse, with result 0.
TEST(JsonCompletion, ClosesWhatTheTextLeftOpen) {
    const ParseCase cases[] = {
        {R"({"a":1)", "|{ 1 }|1|4|0\na|1|2|1|4\n"},
        {R"({"a":"xy)", "|{ 1 }|1|4|0\na|xy|2|2|4\n"},
        {R"({"a":"x\)", "|{ 1 }|1|4|0\na|x\\\\|2|2|4\n"},
        {R"({"a)", "||1|4|0\na||2|0|4\n"},
        // cut after the colon: the member and the root stay open
        {R"({"a":)", "||1|4|0\na||2|0|4\n"},
        {R"([1,[2,{"b":tr)",
         "|[ 2 ]|1|5|0\n[0]|1|2|1|5\n[1]|[ 2 ]|2|5|5\n[0]|2|3|1|5\n"
         "[1]|{ 1 }|3|4|5\nb|tr|4|0|4\n"},
    };
    for (const ParseCase& c : cases) {
        JSON文档 document;
        EXPECT_EQ(document.解析(c.text), 0) << c.text;
        EXPECT_EQ(Dump(document), c.table) << c.text;
    }
    JSON文档 open;
    ASSERT_EQ(open.解析(R"({"a":)"), 0);
    EXPECT_FALSE(open.是否完整());
    JSON文档 closed;
    ASSERT_EQ(closed.解析(R"({"a":1)"), 0);
    EXPECT_TRUE(closed.是否完整());
}

TEST(JsonCompletion, ReportsWhetherAnythingWasOpen) {
    JSON文档 document;
    EXPECT_FALSE(document.补全结束符());  // empty
    EXPECT_EQ(document.加入json文本(R"({"a":[1)"), 0);
    EXPECT_FALSE(document.是否完整());
    EXPECT_TRUE(document.补全结束符());
    EXPECT_TRUE(document.是否完整());
    EXPECT_FALSE(document.补全结束符());
}

struct StrictCase {
    const char* text;
    int code;
    int position;
    int line;
    int column;
};

// Every strict error with the byte that raised it, its line and its column.
TEST(JsonStrictParse, StopsAtTheFirstError) {
    const StrictCase cases[] = {
        {"x{", 2, 1, 0, 1},
        {R"({"a":"x" "b":1})", 11, 10, 0, 10},
        {"{]", 12, 2, 0, 2},
        {"{,}", 13, 2, 0, 2},
        {"{a:1}", 14, 2, 0, 2},
        {R"({"a":1,})", 15, 8, 0, 8},
        {"{\"a\tb\":1}", 21, 4, 0, 4},
        {R"({"a" 1})", 31, 6, 0, 6},
        {"[}", 41, 2, 0, 2},
        {R"([""""])", 42, 4, 0, 4},
        {"[,1]", 43, 2, 0, 2},
        {"[1,]", 44, 4, 0, 4},
        {R"({"a":1,"b":})", 51, 12, 0, 12},
        {R"({"a":TRUE})", 61, 10, 0, 10},
        {R"({"a":1]})", 62, 7, 0, 7},
        {"{\r\n\"a\":\"x\ty\"}", 71, 10, 1, 7},
        {"[\n1,\n2\n]\n x", 1, 11, 4, 2},
    };
    for (const StrictCase& c : cases) {
        JSON文档 document;
        EXPECT_EQ(document.解析(c.text, true), c.code) << c.text;
        int position = -1;
        int line = -1;
        int column = -1;
        std::string message;
        EXPECT_EQ(document.取错误信息(&message, &position, &line, &column), c.code) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_FALSE(message.empty()) << c.text;
    }
}

TEST(JsonStrictParse, AcceptsWellFormedText) {
    JSON文档 document;
    EXPECT_EQ(document.解析("{\"a\": [1, -2.5E-3, \"x\\ty\", true, false, null, {}],\r\n \"b\":{}}",
                            true),
              0);
    EXPECT_EQ(document.取节点数(), 10);
    // A first member without a value is let through, as is the rest of the object.
    EXPECT_EQ(document.解析(R"({"a":,"b":1})", true), 0);
}

// The messages, byte for byte in the program's code page.
TEST(JsonStrictParse, MessagesNameTheHandlerThatFoundTheError) {
    struct MessageCase {
        const char* text;
        bool naming;
        const char* message;
    };
    const MessageCase cases[] = {
        {"x{", false,
         "JSON代码起始文本应该以大括号“{”或者方括号“[”开头\r\n调用方法:加入json字节集()"},
        {"{}x", false,
         "JSON代码已经完毕，所有对象括号已匹配完毕，若要重新解析请先初始化。\r\n调用方法:"
         "加入json字节集()"},
        {"{a}", false, "对象大括号内“{ }”后面仅仅可以出现空字符或者引号“\"”\r\n调用方法:大括号()"},
        {"{\"a\tb\":1}", false,
         "成员名中不允许出现换行、回车、制表符(请用 \\r \\n \\t 代替)\r\n调用方法:对象名_获取()"},
        {R"({"a":1,"b":])", false,
         "获取对象值时发现成员结束符“]”，不允许成员值全空(空类型请赋予“null”)\r\n调用方法:对象值_"
         "准备获取()"},
        {R"({"a":Yes})", false,
         "成员值类型无法确定，可能缺少引号或者大小写错误，(注意：逻辑型\\空null类型只接受小写)，"
         "错误值：Yes\r\n调用方法:对象值_获取其他()"},
        {R"({"a":1])", false,
         "对象结束符无法匹配，不应该为：],而应该为：}\r\n调用方法:对象值_获取其他()"},
        {"[1}", false, "数组结束符无法匹配，不应该为：},而应该为：]\r\n调用方法:对象值_获取其他()"},
        {R"("a":1})", true,
         "JSON顶级节点命名模式下,对象匹配结束后不应该出现字符:“}”\r\n调用方法:取当前节点索引()"},
    };
    for (const MessageCase& c : cases) {
        JSON文档 document;
        EXPECT_NE(document.解析(c.text, true, c.naming), 0) << c.text;
        std::string message;
        document.取错误信息(&message);
        EXPECT_EQ(message, c.message) << c.text;
    }
    const std::string openQuote = "“";
    EXPECT_EQ(openQuote, "\xA1\xB0");
    EXPECT_EQ(std::string("”"), "\xA1\xB1");
}

TEST(JsonStrictParse, NodeTableExchangedAwayDuringAParseIsReported) {
    JSON文档 document;
    EXPECT_EQ(document.加入json文本(R"({"a":[1)", true), 0);
    std::vector<JSON节点> taken;
    document.取全部节点_交换变量(taken);
    EXPECT_EQ(document.加入json文本("]}"), 82);
    std::string message;
    document.取错误信息(&message);
    EXPECT_NE(message.find("取全部节点_交换变量()"), std::string::npos);
    document.取全部节点_交换变量(taken);
    EXPECT_EQ(document.取节点数(), 3);
}

TEST(JsonStrictParse, FailedDocumentReadsNoMoreUntilInitialised) {
    JSON文档 document;
    EXPECT_EQ(document.加入json文本("{\"a\":[1,]", true), 44);
    const std::string before = Dump(document);
    EXPECT_EQ(document.加入json文本(",2]}"), 44);
    EXPECT_EQ(Dump(document), before);
    int position = 0;
    document.取错误信息(nullptr, &position);
    EXPECT_EQ(position, 9);
    document.初始化();
    EXPECT_EQ(document.取错误信息(), 0);
    EXPECT_EQ(document.取节点数(), 0);
    EXPECT_EQ(document.加入json文本("[2]"), 0);
    EXPECT_TRUE(document.是否完整());
}

TEST(JsonNamingMode, ReadsMembersWithoutEnclosingBraces) {
    JSON文档 document;
    ASSERT_EQ(document.解析(R"("a":1,"b":{"c":[2]})", false, true), 0);
    EXPECT_EQ(Dump(document), "a|1|1|1|4\nb|{ 1 }|1|4|4\nc|[ 1 ]|2|5|4\n[0]|2|3|1|5\n");
    EXPECT_TRUE(document.是否完整());
    EXPECT_EQ(document.查找路径("a"), 0);  // top-level members are reached by number only
    EXPECT_EQ(document.查找路径("c[0]"), 4);
    EXPECT_EQ(document.取成员数("missing"), 2);

    JSON文档 partial;
    EXPECT_EQ(partial.加入json文本(R"("a":1)", false, true), 0);
    EXPECT_FALSE(partial.是否完整());
    EXPECT_EQ(partial.加入json文本(","), 0);
    EXPECT_TRUE(partial.是否完整());

    // The mode is fixed by the first byte; a document that starts with a brace is ordinary.
    JSON文档 braces;
    ASSERT_EQ(braces.解析(R"({"a":1})", false, true), 0);
    EXPECT_EQ(braces.查找路径("a"), 2);
}

// Any split of a text gives the same table, error and counts as the whole text.
TEST(JsonPieces, AnySplitGivesTheSameResultAsTheWholeText) {
    const char* texts[] = {
        R"(cb({"data":{"list":[{"t":"a\"b\\","n":-1.5e+3},{"t":"乗","n":null}],"x":TRUE}}))",
        "{\"a\":\"x\ty\",b:[1,,2,},\"c\"  3, \"d\":\"\\u4e2d\"\r\n}",
        R"({"a":"x\)",
        R"([1,])",
        "{\"a\":1,\n\"b\":\"c\nd\"}",
    };
    for (const char* text : texts) {
        for (const bool strict : {false, true}) {
            JSON文档 whole;
            const int code = whole.解析(text, strict);
            int wholePosition = 0;
            int wholeLine = 0;
            int wholeColumn = 0;
            whole.取错误信息(nullptr, &wholePosition, &wholeLine, &wholeColumn);
            const std::string_view bytes(text);
            for (size_t piece = 1; piece <= 3; ++piece) {
                for (size_t cut = 0; cut <= bytes.size(); ++cut) {
                    JSON文档 fed;
                    fed.加入json字节集(bytes.substr(0, cut), strict);
                    for (size_t at = cut; at < bytes.size(); at += piece) {
                        fed.加入json字节集(bytes.substr(at, piece));
                    }
                    fed.补全结束符();
                    int position = 0;
                    int line = 0;
                    int column = 0;
                    ASSERT_EQ(fed.取错误信息(nullptr, &position, &line, &column), code) << text;
                    ASSERT_EQ(Dump(fed), Dump(whole)) << text << " cut " << cut;
                    ASSERT_EQ(position, wholePosition) << text;
                    ASSERT_EQ(line, wholeLine) << text;
                    ASSERT_EQ(column, wholeColumn) << text;
                }
            }
        }
    }
}

TEST(JsonDocument, CopiesAreDeep) {
    JSON文档 original;
    ASSERT_EQ(original.加入json文本(R"({"a":[1,2)"), 0);
    JSON文档 copy = original;
    EXPECT_EQ(copy.加入json文本("]}"), 0);
    EXPECT_TRUE(copy.是否完整());
    EXPECT_FALSE(original.是否完整());
    EXPECT_EQ(original.取节点数(), 4);
    EXPECT_TRUE(copy.置值("a[0]", 0, "9"));
    EXPECT_EQ(original.取文本("a[0]"), "1");
    EXPECT_EQ(copy.取文本("a[0]"), "9");

    JSON文档 assigned;
    assigned = copy;
    EXPECT_EQ(Dump(assigned), Dump(copy));
    JSON文档 moved = std::move(assigned);
    EXPECT_EQ(Dump(moved), Dump(copy));
}

}  // namespace
}  // namespace corvane
