/*
 * Edits and queries JSON文档 on small texts and checks each result three ways: the compact text, the
 * node numbers the calls return, and, through ExpectSound, that the flattened node table keeps its
 * invariants and that 查找路径 finds the same node as ReferenceFind's plain walk over 取全部节点. Nodes are
 * numbered from 1 for the root in document order, and 0 stands for no node. A call given a path
 * and 0 looks the path up, while "" with a number addresses that node directly.
 */
#include "json_test_support.h"
#include "web/json/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::BrokenInvariants;
using testing::Dump;
using testing::ReferenceFind;

// Path "" with 0 gives the whole document's compact text; the call's result is dropped, so a
// failure shows up only as an unexpected text.
std::string Compact(const JSON文档& document) {
    std::string text;
    (void)document.取JSON文本("", 0, text);
    return text;
}

JSON文档 Parsed(const char* text) {
    JSON文档 document;
    // A text that does not parse is reported, yet the document is still returned so the case goes
    // on.
    EXPECT_EQ(document.解析(text), 0) << text;
    return document;
}

// After any edit the table keeps its shape and the lookup agrees with the plain walk.
void ExpectSound(const JSON文档& document, const std::string& context) {
    EXPECT_EQ(BrokenInvariants(document), "") << context;
    std::vector<JSON节点> nodes;
    document.取全部节点(nodes);
    // Node 1, the root, is left out; the path of every other node must lead back to the same node
    // through both lookups.
    for (int k = 2; k <= document.取节点数(); ++k) {
        const std::string path = document.取节点路径(k);
        EXPECT_EQ(document.查找路径(path), ReferenceFind(nodes, path)) << context << " " << path;
    }
}

TEST(JsonSetValue, DecidesTheTypeAndEscapes) {
    struct SetCase {
        const char* path;
        const char* value;
        int type;
        int options;
        const char* result;
    };
    const SetCase cases[] = {
        {"n", " 12 ", 0, 1, R"({"n":12,"s":"x","o":{"p":[1]}})"},
        {"n", "TRUE", 0, 1, R"({"n":true,"s":"x","o":{"p":[1]}})"},
        {"n", "a\"b", 0, 1, R"({"n":"a\"b","s":"x","o":{"p":[1]}})"},
        {"n", "a\"b", 0, 0, R"({"n":"a"b","s":"x","o":{"p":[1]}})"},
        {"s", "12", 0, 1, R"({"n":1,"s":"12","o":{"p":[1]}})"},
        {"s", "12", 1, 1, R"({"n":1,"s":12,"o":{"p":[1]}})"},
        {"s", "中/", 0, 1 | 2 | 4, R"({"n":1,"s":"\u4E2D\/","o":{"p":[1]}})"},
        {"o", "false", 0, 1, R"({"n":1,"s":"x","o":false})"},
        {"o.p[0]", "x", 0, 1, R"({"n":1,"s":"x","o":{"p":["x"]}})"},
    };
    // Each case starts from a fresh document, so the edits never pile up.
    for (const SetCase& c : cases) {
        JSON文档 document = Parsed(R"({"n":1,"s":"x","o":{"p":[1]}})");
        int node = -1;
        // node receives the edited node's number; its -1 start shows that the call wrote it.
        EXPECT_TRUE(document.置值(c.path, 0, c.value, c.type, c.options, &node)) << c.path;
        EXPECT_NE(node, 0);
        EXPECT_EQ(Compact(document), c.result) << c.path << " := " << c.value;
        ExpectSound(document, c.path);
    }
    JSON文档 document = Parsed("{}");
    int node = -1;
    // A path that isn't there fails instead of creating the member, and node is set to 0.
    EXPECT_FALSE(document.置值("missing", 0, "1", 0, 1, &node));
    EXPECT_EQ(node, 0);
}

TEST(JsonRename, RenamesMembersAndMovesElements) {
    JSON文档 object = Parsed(R"({"a":1,"b":2})");
    // Object members are renamed in place, and the new name is escaped like a value.
    EXPECT_TRUE(object.置名称("a", 0, "x\"y"));
    EXPECT_EQ(Compact(object), R"({"x\"y":1,"b":2})");
    // The root has no name to change.
    EXPECT_FALSE(object.置名称("", 1, "root"));

    struct MoveCase {
        const char* from;
        const char* to;
        const char* result;
    };
    // Renaming an array element moves it to the index given, bare or in brackets: from
    // ["a","b","c"], [0] to 2 takes a out, leaving ["b","c"], and puts it at index 2; [0] to [4]
    // pads indexes 2 and 3 with null; [1] to 1 changes nothing.
    const MoveCase cases[] = {
        {"[0]", "2", R"(["b","c","a"])"},
        {"[2]", "[0]", R"(["c","a","b"])"},
        {"[1]", "1", R"(["a","b","c"])"},
        {"[0]", "[4]", R"(["b","c",null,null,"a"])"},
    };
    for (const MoveCase& c : cases) {
        JSON文档 array = Parsed(R"(["a","b","c"])");
        EXPECT_TRUE(array.置名称(c.from, 0, c.to)) << c.from << " to " << c.to;
        EXPECT_EQ(Compact(array), c.result) << c.from << " to " << c.to;
        ExpectSound(array, c.to);
    }
    JSON文档 array = Parsed(R"(["a"])");
    EXPECT_FALSE(array.置名称("[0]", 0, "x"));
    EXPECT_FALSE(array.置名称("[0]", 0, "99999999"));  // too wide a gap to fill
    // Both failed renames leave the array as it was.
    EXPECT_EQ(Compact(array), R"(["a"])");
}

TEST(JsonAddMember, AddsNullMembersAndElements) {
    struct AddCase {
        const char* text;
        const char* container;
        const char* name;
        int position;
        const char* result;
        const char* newPath;
    };
    // Position -1 appends and 0 puts the member first. In an array the name is the index: ""
    // appends, "[0]" puts the element first, and "4" on [1,2] fills indexes 2 and 3 with null
    // before the new null at 4; with name "" a position of 1 inserts at index 1.
    const AddCase cases[] = {
        {R"({"a":1})", "", "b", -1, R"({"a":1,"b":null})", "b"},
        {R"({"a":1})", "", "b", 0, R"({"b":null,"a":1})", "b"},
        {R"({"o":{"a":[1]},"z":0})", "o", "b", -1, R"({"o":{"a":[1],"b":null},"z":0})", "o.b"},
        {"[1,2]", "", "", -1, "[1,2,null]", "[2]"},
        {"[1,2]", "", "[0]", -1, "[null,1,2]", "[0]"},
        {"[1,2]", "", "", 1, "[1,null,2]", "[1]"},
        {"[1,2]", "", "4", -1, "[1,2,null,null,null]", "[4]"},
        {R"([[1],3])", "[0]", "", -1, "[[1,null],3]", "[0][1]"},
    };
    for (const AddCase& c : cases) {
        JSON文档 document = Parsed(c.text);
        // The return is the new node's number, which its path must now find.
        const int added = document.添加成员(c.container, 0, c.name, c.position);
        EXPECT_EQ(Compact(document), c.result) << c.text;
        EXPECT_EQ(added, document.查找路径(c.newPath)) << c.text;
        EXPECT_EQ(document.取节点(c.newPath).值, "null") << c.text;
        ExpectSound(document, c.text);
    }
    JSON文档 scalar = Parsed(R"({"a":1})");
    // A scalar cannot take members, and a missing container also gives 0.
    EXPECT_EQ(scalar.添加成员("a", 0, "b"), 0);
    EXPECT_EQ(scalar.添加成员("missing", 0, "b"), 0);
}

TEST(JsonDeleteNode, RemovesTheBranchAndRenumbers) {
    JSON文档 document = Parsed(R"({"list":[1,{"a":[2]},3],"b":4})");
    // Removing list[1] takes its whole branch, {"a":[2]} and everything below it; list's child
    // count drops to "[ 2 ]", and the path list[1] now reaches the 3 that followed.
    EXPECT_TRUE(document.删除节点("list[1]"));
    EXPECT_EQ(Compact(document), R"({"list":[1,3],"b":4})");
    EXPECT_EQ(document.取文本("list"), "[ 2 ]");
    EXPECT_EQ(document.取文本("list[1]"), "3");
    ExpectSound(document, "delete element");
    EXPECT_TRUE(document.删除节点("b"));
    // With b gone, the root holds one member.
    EXPECT_EQ(document.取文本(""), "{ 1 }");
    EXPECT_FALSE(document.删除节点("b"));
    // Node 1 named directly deletes the root and leaves no nodes at all.
    EXPECT_TRUE(document.删除节点("", 1));
    EXPECT_EQ(document.取节点数(), 0);
}

TEST(JsonInsert, GraftsTextAndDocuments) {
    struct InsertCase {
        const char* text;
        const char* container;
        const char* json;
        int position;
        int grafted;
        const char* result;
    };
    // grafted counts the nodes added. Bare member text goes into an object member by member (x, y
    // and y's element make 3), and an object going into an object loses its braces; in an array,
    // an object stays one element and bare members lose their names. An array cannot go into an
    // object, strictly parsed TRUE fails, and a scalar takes nothing; each of these leaves the
    // text unchanged.
    const InsertCase cases[] = {
        {R"({"a":1})", "", R"("x":1,"y":[2])", -1, 3, R"({"a":1,"x":1,"y":[2]})"},
        {R"({"a":1})", "", R"({"z":{"q":3}})", 0, 2, R"({"z":{"q":3},"a":1})"},
        {"[1,2]", "", "[7,[8]]", 1, 3, "[1,7,[8],2]"},
        {"[1,2]", "", R"({"k":5})", -1, 2, R"([1,2,{"k":5}])"},
        {"[1]", "", R"("k":5,"m":{})", -1, 2, "[1,5,{}]"},
        {R"({"a":1})", "", "[1]", -1, 0, R"({"a":1})"},
        {R"({"a":1})", "", R"("x":TRUE,"y":1)", -1, 0, R"({"a":1})"},  // strict: not a text
        {R"({"a":1})", "a", R"("x":1)", -1, 0, R"({"a":1})"},
    };
    for (const InsertCase& c : cases) {
        JSON文档 document = Parsed(c.text);
        EXPECT_EQ(document.插入JSON(c.container, 0, c.json, c.position), c.grafted) << c.json;
        EXPECT_EQ(Compact(document), c.result) << c.json;
        ExpectSound(document, c.json);
    }

    JSON文档 target = Parsed(R"({"list":[{"t":1}]})");
    JSON文档 source = Parsed(R"([{"t":2},{"t":3}])");
    // The source's two objects and their t members make 4 nodes, appended to list.
    EXPECT_EQ(target.插入节点组("list", 0, source), 4);
    EXPECT_EQ(Compact(target), R"({"list":[{"t":1},{"t":2},{"t":3}]})");
    // A document grafted into itself is copied first; its root object becomes one element.
    EXPECT_EQ(target.插入节点组("list", 0, target), 8);
    // The 8 nodes are the copied root, list, three objects and three t members.
    EXPECT_EQ(Compact(target),
              R"({"list":[{"t":1},{"t":2},{"t":3},{"list":[{"t":1},{"t":2},{"t":3}]}]})");
    ExpectSound(target, "graft");
}

TEST(JsonBranches, CopiesAndRebasesBranches) {
    JSON文档 document = Parsed(R"({"a":{"b":[1,{"c":2}]},"d":3})");
    JSON文档 branch;
    // The branch at a.b holds b, its two elements and c, which makes 4 nodes, renumbered from 1 in
    // the new document.
    EXPECT_EQ(document.取分支文档("a.b", 0, branch), 4);
    // Each line gives name, value and level, then two type codes; levels restart at 1 for b, and a
    // container's value is its child count, as in "[ 2 ]".
    EXPECT_EQ(Dump(branch), "b|[ 2 ]|1|5|4\n[0]|1|2|1|5\n[1]|{ 1 }|2|4|5\nc|2|3|1|4\n");
    EXPECT_EQ(branch.查找路径("[1].c"), 4);
    EXPECT_TRUE(branch.是否完整());
    std::string branchText;
    std::string originalText;
    // Node 1 is named directly; the branch's text must match the same branch written from the
    // original.
    branch.取JSON文本("", 1, branchText);
    document.取JSON文本("a.b", 0, originalText);
    EXPECT_EQ(branchText, originalText);

    std::vector<JSON节点> nodes;
    // By default the branch's top node a is included (5 nodes); with false it is left out, so the
    // list starts at b.
    EXPECT_EQ(document.取分支节点("a", 0, nodes), 5);
    EXPECT_EQ(nodes.front().名称, "a");
    EXPECT_EQ(document.取分支节点("a", 0, nodes, false), 4);
    EXPECT_EQ(nodes.front().名称, "b");
    // A missing path returns 0 and also empties the vector.
    EXPECT_EQ(document.取分支节点("missing", 0, nodes), 0);
    EXPECT_TRUE(nodes.empty());

    // The exchange leaves empty records in the branch's place until they are put back.
    std::vector<JSON节点> exchanged;
    // Moves out the 4 records of a.b. Node 3, where b was, is now an empty record, but the count
    // stays 7 and d keeps number 7.
    EXPECT_EQ(document.取分支节点_交换变量("a.b", 0, exchanged), 4);
    EXPECT_EQ(exchanged[0].名称, "b");
    EXPECT_EQ(exchanged[3].名称, "c");
    EXPECT_EQ(document.取节点("", 3), JSON节点{});
    EXPECT_EQ(document.取节点数(), 7);
    EXPECT_EQ(document.查找路径("d"), 7);
}

TEST(JsonNavigation, AnswersFromTheTable) {
    // 1 root, 2 a, 3 [0], 4 [1], 5 x, 6 y, 7 b
    JSON文档 document = Parsed(R"({"a":[1,{"x":2,"y":[]}],"b":3})");
    // a has [0], [1], x and y below it.
    EXPECT_EQ(document.取子孙数("a"), 4);
    EXPECT_EQ(document.取子孙数("b"), 0);
    EXPECT_EQ(document.取子孙数("missing"), 0);
    // With true, a missing path counts from the root instead: all 6 nodes below it.
    EXPECT_EQ(document.取子孙数("missing", 0, true), 6);
    // From a[1].y (node 6): with no level its parent is a[1], 4; a level of 2 climbs to a, 0 stays
    // on y itself, and 9 climbs past the root to 0.
    EXPECT_EQ(document.取父节点("a[1].y"), 4);
    EXPECT_EQ(document.取父节点("a[1].y", 0, 2), 2);
    EXPECT_EQ(document.取父节点("a[1].y", 0, 0), 6);
    EXPECT_EQ(document.取父节点("", 1), 0);
    EXPECT_EQ(document.取父节点("a", 0, 9), 0);
    // Child indexes count from 0: a[1]'s child 1 is y (6), it has no child 2, and the root's child
    // 1 is b (7).
    EXPECT_EQ(document.取子节点("a[1]", 0, 1), 6);
    EXPECT_EQ(document.取子节点("a[1]", 0, 2), 0);
    EXPECT_EQ(document.取子节点("", 0, 1), 7);
    // Sibling positions also count from 0, and the root, with no parent, gives 0.
    EXPECT_EQ(document.取节点位置("b"), 1);
    EXPECT_EQ(document.取节点位置("a[1].y"), 1);
    EXPECT_EQ(document.取节点位置("", 1), 0);
    const JSON节点 node = document.取节点("a[1].x");
    // A record holds name, value, level, type and parent type: x is at level 4 (root, a, a[1], x).
    EXPECT_EQ(node, (JSON节点{"x", "2", 4, JSON类型_数值, JSON父类型_对象}));
    EXPECT_EQ(document.取节点("missing"), JSON节点{});
    std::vector<JSON节点> all;
    EXPECT_EQ(document.取全部节点(all), 7);
    std::vector<JSON节点> swapped;
    // The swap hands over all 7 records and empties the document; swapping again with the filled
    // vector takes 0 nodes from the empty document and restores the 7.
    EXPECT_EQ(document.取全部节点_交换变量(swapped), 7);
    EXPECT_EQ(document.取节点数(), 0);
    EXPECT_EQ(document.取全部节点_交换变量(swapped), 0);
    EXPECT_EQ(document.取节点数(), 7);
}

}  // namespace
}  // namespace corvane
