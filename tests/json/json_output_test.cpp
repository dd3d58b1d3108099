/*
 * Checks how a parsed document is written back as JSON text: compact output reproduces the input
 * exactly, and pretty output uses tabs and CR LF yet parses back to the same node table. It also
 * covers writing one branch or scalar chosen by path, and rebuilding the path string for a node so
 * that looking it up finds that node again. 取JSON文本 returns the number of nodes it wrote.
 */
#include "json_test_support.h"
#include "web/json/json_document.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using testing::Dump;

TEST(JsonOutput, CompactTextRoundTrips) {
    const char* texts[] = {
        R"({"a":1,"b":[true,null,"x\"y\\u4e2d"],"c":{},"d":[],"e":{"f":[[1],{"g":-2.5E-3}]}})",
        R"([{"t":"乗"},"中文",0])",
    };
    for (const char* text : texts) {
        JSON文档 document;
        ASSERT_EQ(document.解析(text, true), 0) << text;
        std::string written;
        // With an empty path the whole table is written, so the count equals every node.
        EXPECT_EQ(document.取JSON文本("", 0, written), document.取节点数());
        EXPECT_EQ(written, text);
    }
}

TEST(JsonOutput, PrettyTextUsesTabsAndCrLfAndReadsBack) {
    JSON文档 document;
    ASSERT_EQ(document.解析(R"({"a":1,"b":[2,{"c":"x"}]})"), 0);
    std::string pretty;
    // The six nodes are the root, a, b, 2, the inner object and c. A container value goes on its
    // own line after the member name and a tab.
    EXPECT_EQ(document.取JSON文本("", 0, pretty, true), 6);
    EXPECT_EQ(pretty,
              "{\r\n\t\"a\":\t1,\r\n\t\"b\":\t\r\n\t[\r\n\t\t2,\r\n\t\t{\r\n\t\t\t\"c\":\t\"x\"\r\n"
              "\t\t}\r\n\t]\r\n}");
    JSON文档 reread;
    ASSERT_EQ(reread.解析(pretty, true), 0);
    EXPECT_EQ(Dump(reread), Dump(document));
}

TEST(JsonOutput, WritesBranchesAndSingleScalars) {
    JSON文档 document;
    // The lenient parse stores TRUE as true, a bare abc as text that is written quoted, and an
    // empty value as null.
    ASSERT_EQ(document.解析(R"({"a":{"b":[1,"x"]},"t":TRUE,"u":abc,"n":})"), 0);
    struct OutputCase {
        const char* path;
        bool pretty;
        int nodes;
        const char* text;
    };
    // A branch is written with its member name and no trailing line break, while a single scalar
    // ends with CR LF. An array element is written without a name.
    const OutputCase cases[] = {
        {"a", false, 4, R"("a":{"b":[1,"x"]})"}, {"a.b", false, 3, R"("b":[1,"x"])"},
        {"a.b[1]", false, 1, "\"x\"\r\n"},       {"a.b[1]", true, 1, "\"x\"\r\n"},
        {"t", false, 1, "\"t\":true\r\n"},       {"u", false, 1, "\"u\":\"abc\"\r\n"},
        {"n", true, 1, "\"n\":\tnull\r\n"},
    };
    for (const OutputCase& c : cases) {
        std::string text;
        EXPECT_EQ(document.取JSON文本(c.path, 0, text, c.pretty), c.nodes) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
    // A lone empty container is one node too.
    JSON文档 empty;
    ASSERT_EQ(empty.解析("{}"), 0);
    std::string text;
    EXPECT_EQ(empty.取JSON文本("", 0, text), 1);
    EXPECT_EQ(text, "{}\r\n");

    std::string untouched = "kept";
    EXPECT_EQ(document.取JSON文本("missing", 0, untouched), 0);
    EXPECT_EQ(untouched, "kept");
}

TEST(JsonNodePath, GivesThePathThatFindsTheNode) {
    JSON文档 document;
    ASSERT_EQ(document.解析(R"({"data":{"song":{"list":[{},{},{},{"title":"t"}]}},"x":[[1]]})"), 0);
    const int title = document.查找路径("data.song.list[3].title");
    ASSERT_NE(title, 0);
    EXPECT_EQ(document.取节点路径(title), "data.song.list[3].title");
    EXPECT_EQ(document.取节点路径(document.查找路径("x[0][0]")), "x[0][0]");
    // Node 0, the root and any number past the table all give an empty path.
    EXPECT_EQ(document.取节点路径(1), "");
    EXPECT_EQ(document.取节点路径(0), "");
    EXPECT_EQ(document.取节点路径(document.取节点数() + 1), "");
    for (int k = 2; k <= document.取节点数(); ++k) {
        EXPECT_EQ(document.查找路径(document.取节点路径(k)), k) << k;
    }
}

}  // namespace
}  // namespace corvane
