// Path lookup and the read-only queries on the node table.
#include "web/json/json_document.h"

#include <algorithm>

namespace corvane {
namespace {

using json_detail::PathIndex;

// The parts of a path: "data.song.list[3].title" gives data, song, list, [3], title. An index
// starts a part of its own, so "list.[3]" gives list, "", [3] and matches nothing.
std::vector<std::string_view> SplitPath(std::string_view path) {
    // Splitting at a dot drops the dot, while splitting at [ keeps it in the next part, so list[3]
    // yields list and [3]; a doubled dot yields an empty part.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '.') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        } else if (path[i] == '[') {
            parts.push_back(path.substr(start, i - start));
            start = i;
        }
    }
    parts.push_back(path.substr(start));
    // A leading [ first produces an empty part, removed here so [0].title gives [0] and title.
    if (parts.size() >= 2 && parts[0].empty() && parts[1].starts_with('[')) {
        parts.erase(parts.begin());  // a path that begins with an index, such as [0].title
    }
    return parts;
}

bool IsContainer(const json_detail::StoredNode& node) {
    return node.type == JSON类型_对象 || node.type == JSON类型_数组;
}

}  // namespace

// Node numbers are 1-based positions and 0 means not found; a minimum past the last node finds
// nothing, and an empty path with no minimum above 1 means the first node.
int JSON文档::查找路径(std::string_view 路径, int 最小节点号) const {
    const auto count = static_cast<long long>(节点表_.size());
    if (count == 0 || 最小节点号 > count) {
        return 0;
    }
    if (路径.empty() && 最小节点号 < 2) {
        return 1;
    }
    const std::vector<std::string_view> parts = SplitPath(路径);
    // The minimum becomes a 0-based lowest position: 最小节点号 5 gives 4, so Find returns position 4
    // at the earliest, which is node number 5.
    const size_t lowest = 最小节点号 > 1 ? static_cast<size_t>(最小节点号) - 1 : 0;
    const uint32_t found = Index().Find(节点表_, parts, lowest);
    return found == PathIndex::kNone ? 0 : static_cast<int>(found) + 1;
}

// A node number inside the table wins and the path is ignored; otherwise the path is looked up.
int JSON文档::定位节点(std::string_view 路径, int 节点号) const {
    if (节点号 >= 1 && static_cast<size_t>(节点号) <= 节点表_.size()) {
        return 节点号;
    }
    return 查找路径(路径);
}

// Writes the chosen number, 0 when none, through found when it is not null, and returns it.
int JSON文档::Resolve(std::string_view path, int number, int* found) const {
    const int node = 定位节点(path, number);
    if (found != nullptr) {
        *found = node;
    }
    return node;
}

size_t JSON文档::SubtreeEnd(size_t position) const {
    return Index().SubtreeEnd(position);
}

// Collects the members one level deeper, stepping from member to member by sub-tree ends so
// grandchildren are skipped; positions are 0-based.
std::vector<size_t> JSON文档::DirectMembers(size_t container) const {
    std::vector<size_t> members;
    const size_t end = SubtreeEnd(container);
    const int32_t memberDepth = 节点表_[container].depth + 1;
    for (size_t j = container + 1; j < end; j = SubtreeEnd(j)) {
        if (节点表_[j].depth == memberDepth) {
            members.push_back(j);
        }
    }
    return members;
}

int JSON文档::取全部节点(std::vector<JSON节点>& 节点组) const {
    节点组 = 节点表_.Records(0, 节点表_.size());
    return static_cast<int>(节点表_.size());
}

// The change is signalled before the table is touched, and the count returned is the size of the
// old table, which 节点组 now holds.
int JSON文档::取全部节点_交换变量(std::vector<JSON节点>& 节点组) {
    // The table is kept in its own form, so the exchange converts both ways.
    TableChanged();
    std::vector<JSON节点> mine = 节点表_.Records(0, 节点表_.size());
    节点表_.Assign(节点组);
    节点组 = std::move(mine);
    return static_cast<int>(节点组.size());
}

// A missing node gives a default-constructed record.
JSON节点 JSON文档::取节点(std::string_view 路径, int 节点号, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    return n == 0 ? JSON节点{} : 节点表_.Record(static_cast<size_t>(n) - 1);
}

int JSON文档::取成员数(std::string_view 路径, int 节点号, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    // Not found: count the nodes of depth 1 from the first node on.
    const int32_t wanted = n != 0 ? 节点表_[static_cast<size_t>(n) - 1].depth + 1 : 1;
    int members = 0;
    // A deeper node is passed over with its whole sub-tree, which is deeper still.
    for (size_t j = static_cast<size_t>(n); j < 节点表_.size(); j = SubtreeEnd(j)) {
        const int32_t depth = 节点表_[j].depth;
        // The scan stops at the first node shallower than the members, which is where the
        // container ends.
        if (depth < wanted) {
            break;
        }
        members += depth == wanted;
    }
    return members;
}

int JSON文档::取子孙数(std::string_view 路径, int 节点号, bool 全文档, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    // When nothing is found, 全文档 asks for every node of the table except one.
    if (n == 0) {
        return 全文档 && !节点表_.empty() ? static_cast<int>(节点表_.size()) - 1 : 0;
    }
    const auto position = static_cast<size_t>(n) - 1;
    // Only objects and arrays have descendants.
    if (!IsContainer(节点表_[position])) {
        return 0;
    }
    // Everything in the sub-tree except the node: position 4 with a sub-tree ending at 9 has 4
    // descendants.
    return static_cast<int>(SubtreeEnd(position) - position - 1);
}

int JSON文档::取分支节点(std::string_view 路径, int 节点号, std::vector<JSON节点>& 节点组,
                         bool 包含自身, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        节点组.clear();
        return 0;
    }
    const auto position = static_cast<size_t>(n) - 1;
    // 包含自身 decides whether the range of 0-based positions begins at the node or just after it; the
    // count returned is that range's length.
    const size_t first = 包含自身 ? position : position + 1;
    const size_t end = SubtreeEnd(position);
    节点组 = 节点表_.Records(first, end);
    return static_cast<int>(end - first);
}

int JSON文档::取分支节点_交换变量(std::string_view 路径, int 节点号, std::vector<JSON节点>& 节点组,
                                  bool 包含自身, int* 找到的节点号) {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        节点组.clear();
        return 0;
    }
    const auto position = static_cast<size_t>(n) - 1;
    const size_t first = 包含自身 ? position : position + 1;
    const size_t end = SubtreeEnd(position);
    TableChanged();
    // The caller's vector is resized to the branch's length, dropping extra records or adding
    // default ones, and each position swaps its record with the matching one, so the table keeps
    // its size.
    节点组.resize(end - first);
    for (size_t i = first; i < end; ++i) {
        JSON节点 mine = 节点表_.Record(i);
        节点表_[i] = 节点表_.Store(节点组[i - first]);
        节点组[i - first] = std::move(mine);
    }
    return static_cast<int>(end - first);
}

std::string JSON文档::取文本(std::string_view 路径, int 节点号, int* 类型, bool 解码,
                             int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        return {};
    }
    const json_detail::StoredNode& node = 节点表_[static_cast<size_t>(n) - 1];
    // The type is reported even when decoding is off.
    if (类型 != nullptr) {
        *类型 = node.type;
    }
    const std::string_view value = 节点表_.Value(node);
    if (!解码) {
        return std::string(value);
    }
    // Decoding unescapes text values, lowers the letters of logical values and strips two bytes
    // from each end of a container's stored value; other types come back as stored.
    switch (node.type) {
        case JSON类型_文本:
            return JSON_解码转义(value);
        case JSON类型_逻辑:
            return json_detail::LowerAscii(value);
        case JSON类型_对象:
        case JSON类型_数组:
            // "{ 12 }" gives 12
            return value.size() >= 4 ? std::string(value.substr(2, value.size() - 4))
                                     : std::string();
        default:
            return std::string(value);
    }
}

// 层数 0 gives the node itself and each level steps to the parent once; climbing past the topmost
// node, or a negative 层数, gives 0.
int JSON文档::取父节点(std::string_view 路径, int 节点号, int 层数, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0 || 层数 < 0) {
        return 0;
    }
    auto position = static_cast<uint32_t>(n) - 1;
    for (int level = 0; level < 层数; ++level) {
        position = Index().Parent(节点表_, position);
        if (position == PathIndex::kNone) {
            return 0;
        }
    }
    return static_cast<int>(position) + 1;
}

// 下标 counts direct members from 0; the result is that member's 1-based number, or 0 when the index
// is past the last member.
int JSON文档::取子节点(std::string_view 路径, int 节点号, int 下标, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0 || 下标 < 0) {
        return 0;
    }
    const std::vector<size_t> members = DirectMembers(static_cast<size_t>(n) - 1);
    return static_cast<size_t>(下标) < members.size()
               ? static_cast<int>(members[static_cast<size_t>(下标)]) + 1
               : 0;
}

// Returns the node's 0-based index among its parent's direct members; a node without a parent
// gives 0, as does finding no node.
int JSON文档::取节点位置(std::string_view 路径, int 节点号, int* 找到的节点号) const {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        return 0;
    }
    const uint32_t parent = Index().Parent(节点表_, static_cast<size_t>(n) - 1);
    if (parent == PathIndex::kNone) {
        return 0;
    }
    const std::vector<size_t> members = DirectMembers(parent);
    const auto at = std::find(members.begin(), members.end(), static_cast<size_t>(n) - 1);
    return static_cast<int>(at - members.begin());
}

}  // namespace corvane
