#include "json_test_support.h"
#include "web/json/json_document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::ReferenceFind;

struct PathCase {
    const char* path;
    int node;
};

TEST(JsonPathLookup, FindsTheFirstMatchInDocumentOrder) {
    // 1 root, 2 a, 3 b, 4 a, 5 c, 6 list, 7 [0], 8 t, 9 [1], 10 t, 11 u, 12 "", 13 ""
    JSON文档 document;
    ASSERT_EQ(document.解析(R"({"a":{"b":1},"a":{"c":2},"list":[{"t":"x"},{"t":"y","u":3}],)"
                            R"("":{"":5}})"),
              0);
    const PathCase cases[] = {
        {"", 1},
        {"a", 2},
        {"a.b", 3},
        {"a.c", 5},  // the first "a" lacks
                     // c, so the second is
                     // tried
        {"list[1].t", 10},
        {"list[1].u", 11},
        {"list[0].u", 0},  // no other element is named [0]
        {"list.[1]", 0},
        {"list[1]", 9},
        {"list[2]", 0},
        {".", 13},
        {"b", 0},
        {"a.b.c", 0},
        {"[0]", 0},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(document.查找路径(c.path), c.node) << c.path;
    }
    EXPECT_EQ(document.查找路径("a", 3), 4);
    EXPECT_EQ(document.查找路径("list[1].t", 11), 0);
    EXPECT_EQ(document.查找路径("", 2), 12);
    EXPECT_EQ(document.查找路径("a", 14), 0);
}

TEST(JsonPathLookup, AddressesNamesAsWritten) {
    JSON文档 document;
    ASSERT_EQ(document.解析(R"({"a\\b":1,"c\"d":2,"名字":3})"), 0);
    EXPECT_EQ(document.查找路径(R"(a\\b)"), 2);
    EXPECT_EQ(document.查找路径(R"(a\b)"), 0);
    EXPECT_EQ(document.查找路径(R"(c\)"), 3);  // a name ends at the first quote
    EXPECT_EQ(document.查找路径("名字"), 4);

    JSON文档 array;
    ASSERT_EQ(array.解析(R"([{"title":"t"},[5]])"), 0);
    EXPECT_EQ(array.查找路径("[0].title"), 3);
    EXPECT_EQ(array.查找路径("[1][0]"), 5);
}

TEST(JsonMemberCount, CountsDirectMembers) {
    struct CountCase {
        const char* text;
        const char* path;
        int count;
    };
    const CountCase cases[] = {
        {R"({"data":{"song":{"list":[1,2,3]}}})", "data.song.list", 3},
        {R"({"data":{}})", "data.song.list", 1},  // a missing path counts the root
        {"", "data.song.list", 0},
        {"[]", "", 0},
        {"[1,[2,3],4]", "", 3},
        {"[1,[2,3],4]", "[1]", 2},
        {R"({"a":1})", "a", 0},
        {R"({"a":{"b":{"c":1},"d":2}})", "a", 2},
    };
    for (const CountCase& c : cases) {
        JSON文档 document;
        ASSERT_EQ(document.解析(c.text), 0) << c.text;
        EXPECT_EQ(document.取成员数(c.path), c.count) << c.text << " " << c.path;
    }
}

TEST(JsonReadText, DecodesOnRequest) {
    JSON文档 document;
    ASSERT_EQ(document.解析(R"({"list":[{"t":"x"},{"t":"y"}],"s":"a\"b\u4e2d\/z","b":TRUE,)"
                            R"("n":-1.5,"z":null,"e":})"),
              0);
    struct ReadCase {
        const char* path;
        bool decode;
        std::string text;
        int type;
    };
    const ReadCase cases[] = {
        {"list[1].t", true, "y", 2},
        {"list", true, "2", 5},
        {"list", false, "[ 2 ]", 5},
        {"list[0]", true, "1", 4},
        {"s", false, R"(a\"b\u4e2d\/z)", 2},
        {"s", true, "a\"b中/z", 2},
        {"b", true, "true", 3},
        {"n", true, "-1.5", 1},
        {"z", true, "null", 6},
        {"e", true, "", 6},
    };
    for (const ReadCase& c : cases) {
        int type = -1;
        int node = -1;
        EXPECT_EQ(document.取文本(c.path, 0, &type, c.decode, &node), c.text) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
        EXPECT_EQ(node, document.查找路径(c.path)) << c.path;
    }
    int type = 99;
    int node = 99;
    EXPECT_EQ(document.取文本("missing", 0, &type, true, &node), "");
    EXPECT_EQ(type, 99);
    EXPECT_EQ(node, 0);
    // A node number in range wins over the path.
    EXPECT_EQ(document.取文本("missing", 4), "x");
}

// A generated document of nested objects and arrays with few, repeated names, so that many
// lookups must leave a branch and try a later one. Wide arrays get past the size from which
// the lookup keeps a name table.
std::string RandomDocument(std::mt19937& random, int depth, bool object) {
    static const char* names[] = {"a", "b", "c", ""};
    std::string text = object ? "{" : "[";
    const int members = depth == 0 ? 0 : static_cast<int>(random() % (depth > 2 ? 4 : 300));
    for (int i = 0; i < members; ++i) {
        if (i > 0) {
            text += ",";
        }
        if (object) {
            text += "\"" + std::string(names[random() % 4]) + "\":";
        }
        switch (random() % 4) {
            case 0:
                text += RandomDocument(random, depth - 1, true);
                break;
            case 1:
                text += RandomDocument(random, depth - 1, false);
                break;
            default:
                text += std::to_string(i);
        }
    }
    return text + (object ? "}" : "]");
}

std::string RandomPath(std::mt19937& random) {
    static const char* parts[] = {"a", "b", "c", "", "[0]", "[1]", "[2]", "[250]"};
    std::string path;
    const int length = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) {
        const std::string part = parts[random() % 8];
        if (i > 0 && part[0] != '[') {
            path += ".";
        }
        path += part;
    }
    return path;
}

TEST(JsonPathLookup, AgreesWithThePlainWalkOnGeneratedDocuments) {
    std::mt19937 random(20261212);
    int found = 0;
    for (int round = 0; round < 60; ++round) {
        JSON文档 document;
        const bool naming = round % 5 == 4;
        std::string text = RandomDocument(random, 4, true);
        if (naming) {
            text = "\"a\":" + text + ",\"b\":" + RandomDocument(random, 3, true);
        }
        ASSERT_EQ(document.解析(text, false, naming), 0);
        std::vector<JSON节点> nodes;
        document.取全部节点(nodes);
        for (int query = 0; query < 300; ++query) {
            const std::string path = RandomPath(random);
            const int lowest = query % 3 == 0 ? static_cast<int>(random() % (nodes.size() + 2)) : 0;
            const int expected = ReferenceFind(nodes, path, lowest);
            found += expected != 0;
            ASSERT_EQ(document.查找路径(path, lowest), expected) << path << " in " << text;
        }
        for (int k = 2; k <= static_cast<int>(nodes.size()); k += 7) {
            const std::string path = document.取节点路径(k);
            ASSERT_EQ(document.查找路径(path), ReferenceFind(nodes, path)) << path;
        }
    }
    EXPECT_GT(found, 500);  // the generated paths do reach nodes
}

// Tables made by hand (or exchanged in) need not follow the parser's shape: depths may jump and
// depth-1 nodes may sit between others. The lookup still answers as the plain walk does.
TEST(JsonPathLookup, AgreesWithThePlainWalkOnIrregularTables) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<JSON节点> nodes(1 + random() % 40);
        for (JSON节点& node : nodes) {
            node.层级 = static_cast<int32_t>(random() % 5);
            node.名称 = std::string(1, "ab"[random() % 2]);
        }
        JSON文档 document;
        std::vector<JSON节点> exchanged = nodes;
        document.取全部节点_交换变量(exchanged);
        for (const char* path : {"a", "b", "a.b", "b.a.a", "a.a.b.b", ".a", "a."}) {
            for (const int lowest : {0, 3, 10}) {
                ASSERT_EQ(document.查找路径(path, lowest), ReferenceFind(nodes, path, lowest))
                    << path << " round " << round;
            }
        }
    }
}

// The lookup sees every change: an edit or a new piece of text is visible to the next query.
TEST(JsonPathLookup, FollowsChangesToTheTable) {
    JSON文档 document;
    ASSERT_EQ(document.加入json文本(R"({"a":[1,2],"b":)"), 0);
    EXPECT_EQ(document.查找路径("a[1]"), 4);
    EXPECT_EQ(document.查找路径("c"), 0);
    ASSERT_EQ(document.加入json文本(R"(3,"c":4})"), 0);
    EXPECT_EQ(document.查找路径("c"), 6);
    ASSERT_TRUE(document.删除节点("a"));
    EXPECT_EQ(document.查找路径("c"), 3);
    EXPECT_EQ(document.查找路径("a[1]"), 0);
}

}  // namespace
}  // namespace corvane
