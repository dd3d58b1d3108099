#pragma once

#include "web/json/json_escape.h"
#include "web/json/json_node.h"
#include "web/json/json_node_table.h"
#include "web/json/json_path_index.h"
#include "web/json/json_text_rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The most nodes a parse makes; a text that needs more fails with an error instead of taking
// memory without bound. A real reply of ten thousand songs has well under a million nodes.
inline constexpr size_t kMostJsonNodes = size_t{1} << 21;

// A JSON text read into a flat table of nodes in document order, numbered from 1, and read back
// by dotted paths such as data.song.list[3].title.
//
// The parser is a byte-at-a-time state machine, so a text may also be fed in pieces that end
// anywhere. The lenient mode (the default) repairs most malformed input; the strict mode stops at
// the first syntax error and records its code, message, position, line and column. Texts are in
// the program's code page.
//
// Operations that act on one node take a path and a node number: a number between 1 and the node
// count selects that node and the path is ignored; any other number (callers pass 0) looks the
// path up. An optional out node number receives the resolved number, 0 when nothing was found.
//
// Typical use, with 回复 the reply converted to the program's code page (Utf8ToGbk) and without
// its JSONP wrapper (UnwrapJsonp):
//     JSON文档 文档;
//     if (文档.解析(回复) != 0) { /* not a reply */ }
//     const int 数量 = 文档.取成员数("data.song.list");
//     const std::string 标题 = 文档.取文本("data.song.list[0].title", 0, nullptr, true);
//
// Queries are answered from an index over the table that is built on the first query and dropped
// by every change, so reading every field of every element of a long list stays close to linear.
// A document is used by one thread at a time.
class JSON文档 final {
public:
    JSON文档();
    ~JSON文档();
    JSON文档(const JSON文档& other);
    JSON文档& operator=(const JSON文档& other);
    JSON文档(JSON文档&& other) noexcept;
    JSON文档& operator=(JSON文档&& other) noexcept;

    // --- the table ---
    [[nodiscard]] int 取节点数() const;
    // A deep copy of the node table into the array; returns the node count.
    int 取全部节点(std::vector<JSON节点>& 节点组) const;
    // Exchanges the node table with the array (calling it again exchanges them back); returns the
    // array's size afterwards.
    int 取全部节点_交换变量(std::vector<JSON节点>& 节点组);
    // A copy of the node; an all-empty record when not found.
    [[nodiscard]] JSON节点 取节点(std::string_view 路径, int 节点号 = 0,
                                  int* 找到的节点号 = nullptr) const;
    // Number of direct members. A path that finds nothing counts the depth-1 nodes: 1 for an
    // ordinary document (the root), the top-level members in naming mode, 0 when empty.
    [[nodiscard]] int 取成员数(std::string_view 路径, int 节点号 = 0,
                               int* 找到的节点号 = nullptr) const;
    // Size of the sub-tree of an object or array, 0 for a scalar. Not found: node count - 1 when
    // 全文档 is set and the table is not empty, else 0.
    [[nodiscard]] int 取子孙数(std::string_view 路径, int 节点号 = 0, bool 全文档 = false,
                               int* 找到的节点号 = nullptr) const;
    // Copies the node (when 包含自身) and its whole sub-tree into the array; returns how many.
    // Not found: the array is emptied and 0 returned.
    int 取分支节点(std::string_view 路径, int 节点号, std::vector<JSON节点>& 节点组,
                   bool 包含自身 = true, int* 找到的节点号 = nullptr) const;
    // As 取分支节点, but the array is sized to the branch and its entries are exchanged with the
    // branch's records: the document holds the array's former entries (empty records where the
    // array was shorter) until they are exchanged back.
    int 取分支节点_交换变量(std::string_view 路径, int 节点号, std::vector<JSON节点>& 节点组,
                            bool 包含自身 = true, int* 找到的节点号 = nullptr);
    // Error code (0 = none), with its message, byte position (1-based) and the line and column
    // counted so far.
    int 取错误信息(std::string* 信息 = nullptr, int* 位置 = nullptr, int* 行 = nullptr,
                   int* 列 = nullptr) const;
    // The node's text, "" when not found (the out type is then left as it was). With 解码, a
    // string has its escapes decoded, a boolean is lower case and a container gives its member
    // count; without it the value as stored.
    [[nodiscard]] std::string 取文本(std::string_view 路径, int 节点号 = 0, int* 类型 = nullptr,
                                     bool 解码 = false, int* 找到的节点号 = nullptr) const;
    // Replaces the node's value (its former sub-tree is removed). 类型 1..3 forces number, string
    // or boolean; 0 decides (a string stays a string). 转义选项 above 0 escapes a string value:
    // bit 2 adds \u escapes, bit 4 escapes "/".
    bool 置值(std::string_view 路径, int 节点号, std::string_view 值, int 类型 = 0,
              int 转义选项 = 1, int* 找到的节点号 = nullptr);
    // Renames an object member (escaped as 置值 does), or moves an array element to the index in
    // the new name ("3" or "[3]"), renumbering the elements and filling a gap with nulls.
    bool 置名称(std::string_view 路径, int 节点号, std::string_view 新名称, int 转义选项 = 1,
                int* 找到的节点号 = nullptr);
    // The first node in document order whose chain of names matches the path, at or above
    // 最小节点号; 0 if none.
    [[nodiscard]] int 查找路径(std::string_view 路径, int 最小节点号 = 0) const;
    // The ancestor 层数 levels up (the node itself for 0); 0 for node 1 or when not found.
    [[nodiscard]] int 取父节点(std::string_view 路径, int 节点号 = 0, int 层数 = 1,
                               int* 找到的节点号 = nullptr) const;
    // The direct member at the zero-based index, 0 if there is none.
    [[nodiscard]] int 取子节点(std::string_view 路径, int 节点号, int 下标,
                               int* 找到的节点号 = nullptr) const;
    // Zero-based position of the node among its parent's direct members (0 for a node without
    // parent or when not found).
    [[nodiscard]] int 取节点位置(std::string_view 路径, int 节点号 = 0,
                                 int* 找到的节点号 = nullptr) const;
    // The node and its sub-tree as JSON, tab-indented with CR LF when 格式化; a single scalar
    // ends with CR LF. Returns the number of nodes written; 0 (text untouched) when not found.
    int 取JSON文本(std::string_view 路径, int 节点号, std::string& 文本, bool 格式化 = false) const;
    // Adds a null member to an object (under 名称或下标, before the member at 位置, at the end for
    // -1), or a null element to an array (at the index in 名称或下标, else at 位置, else at the
    // end; a gap is filled with nulls). Returns the new node's number, 0 when the node is not a
    // container or not found.
    int 添加成员(std::string_view 路径, int 节点号, std::string_view 名称或下标, int 位置 = -1);
    // Removes the node and its sub-tree; the parent's count and element names follow.
    bool 删除节点(std::string_view 路径, int 节点号 = 0);
    // Parses the text strictly in top-level naming mode ("a":1,"b":2 or a whole {..} or [..]) and
    // grafts it with 插入节点组. 0 when the node is not found or the text does not parse.
    int 插入JSON(std::string_view 路径, int 节点号, std::string_view JSON文本, int 位置 = -1,
                 int* 找到的节点号 = nullptr);
    // Grafts the top-level nodes of the source (with their sub-trees) into the container before
    // the member at 位置 (-1: at the end). A root object grafted into an object, or a root array
    // into an array, gives its members; into an array every top-level node becomes an element.
    // Returns the number of nodes grafted.
    int 插入节点组(std::string_view 路径, int 节点号, const JSON文档& 来源, int 位置 = -1,
                   int* 找到的节点号 = nullptr);
    // Clears the target and copies the node and its sub-tree into it, so that the node has depth 1.
    // Returns the number of nodes copied.
    int 取分支文档(std::string_view 路径, int 节点号, JSON文档& 目标) const;
    // The path that addresses the node; "" for node 1 or a number out of range.
    [[nodiscard]] std::string 取节点路径(int 节点号) const;

    // --- parsing ---
    // Parses a whole text (up to its first zero byte); open containers are closed at the end.
    // Returns the error code, 0 for success.
    int 解析(std::string_view 文本, bool 严格 = false, bool 顶级命名 = false);
    int 解析字节集(std::string_view 字节集, bool 严格 = false, bool 顶级命名 = false);
    // Feeds one more piece. 严格 replaces the mode when given; 顶级命名 counts only for the first
    // byte of an empty document. Returns the error code so far.
    int 加入json字节集(std::string_view 字节集, std::optional<bool> 严格 = std::nullopt,
                       std::optional<bool> 顶级命名 = std::nullopt);
    int 加入json文本(std::string_view 文本, std::optional<bool> 严格 = std::nullopt,
                     std::optional<bool> 顶级命名 = std::nullopt);
    [[nodiscard]] bool 是否完整() const;
    // Closes whatever is open, as if the text had ended properly; true when any state was open.
    bool 补全结束符();
    void 初始化();
    [[nodiscard]] int 定位节点(std::string_view 路径, int 节点号) const;

    // The parser's state handlers, one byte each.
    void 大括号(uint8_t 字节);
    void 对象名_获取(uint8_t 字节);
    void 对象值_等待冒号(uint8_t 字节);
    void 方括号(uint8_t 字节);
    void 对象值_准备获取(uint8_t 字节);
    void 对象值_获取其他(uint8_t 字节);
    void 对象值_获取文本(uint8_t 字节);
    // The node on top of 集_节点索引组, 0 if none (or beyond the table; strict mode records why).
    int 取当前节点索引();
    // Creates a node for the state 种类 and pushes that state.
    void 新建节点(uint8_t 种类);

private:
    // Parser states.
    enum : uint8_t {
        k大括号 = 1,
        k方括号 = 2,
        k对象名_获取 = 3,
        k对象值_等待冒号 = 4,
        k对象值_准备获取 = 5,
        k对象值_获取文本 = 6,
        k对象值_获取其他 = 7,
    };

    void FeedByte(uint8_t byte);
    size_t FeedRun(std::string_view bytes, size_t start);
    void RaiseError(int code, std::string message);
    [[nodiscard]] json_detail::StoredNode& LastNode();
    [[nodiscard]] uint8_t TopState() const;
    void SetTopState(uint8_t state);
    void Pop();
    [[nodiscard]] int32_t& Counter(std::vector<int32_t>& counters, int32_t depth);
    void EndString();
    void CloseContainer(bool isObject);

    // Table helpers shared by the queries and the edits (0-based positions).
    [[nodiscard]] json_detail::PathIndex& Index() const;
    [[nodiscard]] size_t SubtreeEnd(size_t position) const;
    [[nodiscard]] std::vector<size_t> DirectMembers(size_t container) const;
    [[nodiscard]] int Resolve(std::string_view path, int number, int* found) const;
    void RewriteCount(size_t container);
    void RenumberElements(size_t container);
    void TableChanged() { 索引_.Invalidate(); }

    json_detail::NodeTable 节点表_;
    std::vector<int32_t> 集_节点索引组;
    std::vector<uint8_t> 状态栈_;
    std::vector<int32_t> 数组计数_;
    std::vector<int32_t> 对象计数_;
    int32_t 当前层级_ = 0;
    bool 转义待定_ = false;
    std::string 文本缓冲_;
    bool 名称无引号_ = false;
    bool 严格_ = false;
    int32_t 已处理字节数_ = 0;
    int32_t 错误位置_ = 0;
    int32_t 错误码_ = 0;
    std::string 错误信息_;
    uint8_t 分隔状态_ = 0;
    bool 顶级命名_ = false;
    int32_t 行_ = 0;
    int32_t 列_ = 0;
    // The last byte of the string being read started a double-byte character, so the next byte
    // is its trail even when it equals a backslash.
    bool 双字节待定_ = false;
    // Written when a handler must write to the last node of an empty table (the table was
    // exchanged away during a parse); keeps the handlers safe.
    json_detail::StoredNode 废弃节点_;
    int32_t 废弃计数_ = 0;
    mutable json_detail::PathIndex 索引_;
};

}  // namespace corvane
