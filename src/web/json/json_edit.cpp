// Editing operations. Each keeps the table's invariants: document order, depths, element names
// "[i]" and the member counts held by container values.
#include "web/json/json_document.h"

#include <algorithm>

namespace corvane {
namespace {

// An element index further than this past the end of an array is refused rather than filled
// with nulls, so a wild index cannot exhaust memory.
constexpr size_t kMaxGapFill = size_t{1} << 20;

using json_detail::StoredNode;

bool IsContainer(const StoredNode& node) {
    return node.type == JSON类型_对象 || node.type == JSON类型_数组;
}

// Builds a null member; it also serves as the template for gap-filling elements, whose empty names
// RenumberElements replaces later.
StoredNode NullMember(json_detail::NodeTable& table, std::string_view name, int32_t depth,
                      uint8_t parentKind) {
    StoredNode node;
    table.SetName(node, name);
    table.SetValue(node, "null");
    node.depth = depth;
    node.type = JSON类型_空;
    node.parentKind = parentKind;
    return node;
}

std::string EscapeWithOptions(std::string_view text, int options) {
    if (options <= 0) {
        return std::string(text);
    }
    return JSON_编码转义(text, (options & 2) != 0, (options & 4) != 0);
}

using Offset = std::ptrdiff_t;

}  // namespace

// Sets a container's value text from its direct member count, e.g. "[ 3 ]" for an array with three
// elements; other nodes are left alone.
void JSON文档::RewriteCount(size_t container) {
    json_detail::StoredNode& node = 节点表_[container];
    if (!IsContainer(node)) {
        return;
    }
    const std::string count = std::to_string(DirectMembers(container).size());
    节点表_.SetValue(node, node.type == JSON类型_对象 ? "{ " + count + " }" : "[ " + count + " ]");
    TableChanged();
}

// Names an array's direct members "[0]", "[1]"... in document order, closing gaps: after the
// middle of three is removed, "[0]", "[2]" become "[0]", "[1]".
void JSON文档::RenumberElements(size_t container) {
    if (节点表_[container].type != JSON类型_数组) {
        return;
    }
    const std::vector<size_t> members = DirectMembers(container);
    for (size_t i = 0; i < members.size(); ++i) {
        节点表_.SetName(节点表_[members[i]], json_detail::ElementName(static_cast<long long>(i)));
        节点表_[members[i]].parentKind = JSON父类型_数组;
    }
}

bool JSON文档::置值(std::string_view 路径, int 节点号, std::string_view 值, int 类型, int 转义选项,
                    int* 找到的节点号) {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        return false;
    }
    const auto position = static_cast<size_t>(n) - 1;
    const size_t end = SubtreeEnd(position);
    // Descendants run from position + 1 up to SubtreeEnd. Erasing them turns a container into a
    // leaf while the node keeps its place and name, so its parent's member count stays right.
    节点表_.Nodes().erase(节点表_.Nodes().begin() + static_cast<Offset>(position + 1),
                          节点表_.Nodes().begin() + static_cast<Offset>(end));
    TableChanged();
    json_detail::StoredNode& node = 节点表_[position];
    // Spaces are dropped and ASCII is lower-cased, so " TRUE " becomes "true"; type inference
    // tests this form and non-text values store it.
    const std::string compact = json_detail::LowerAscii(json_detail::WithoutSpaces(值));
    // A type outside 数值..逻辑 is inferred: a text node stays text, otherwise the compact form picks
    // number, logic or text.
    if (类型 < JSON类型_数值 || 类型 > JSON类型_逻辑) {
        if (node.type == JSON类型_文本) {
            类型 = JSON类型_文本;
        } else if (JSON_是否数值(compact)) {
            类型 = JSON类型_数值;
        } else if (compact == "true" || compact == "false") {
            类型 = JSON类型_逻辑;
        } else {
            类型 = JSON类型_文本;
        }
    }
    node.type = 类型;
    // Text keeps the caller's own spelling, escaped per the options.
    节点表_.SetValue(node, 类型 == JSON类型_文本 ? EscapeWithOptions(值, 转义选项) : compact);
    TableChanged();
    return true;
}

// An object member just takes the new name. An array element reads the name as an index and moves
// there. A node with neither parent kind, such as the root, is refused.
bool JSON文档::置名称(std::string_view 路径, int 节点号, std::string_view 新名称, int 转义选项,
                      int* 找到的节点号) {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        return false;
    }
    const auto position = static_cast<size_t>(n) - 1;
    if (节点表_[position].parentKind == JSON父类型_对象) {
        节点表_.SetName(节点表_[position], EscapeWithOptions(新名称, 转义选项));
        TableChanged();
        return true;
    }
    if (节点表_[position].parentKind != JSON父类型_数组) {
        return false;
    }
    const int target = JSON_取下标(新名称);
    // The parent precedes the element in document order, so its position survives the erase below.
    const uint32_t parent = Index().Parent(节点表_, position);
    if (target < 0 || parent == json_detail::PathIndex::kNone) {
        return false;
    }
    // Siblings left after the cut; the target may lie up to kMaxGapFill beyond them.
    const size_t remaining = DirectMembers(parent).size() - 1;
    if (static_cast<size_t>(target) > remaining + kMaxGapFill) {
        return false;
    }
    // Take the element's branch out, then put it back at its new index.
    const size_t end = SubtreeEnd(position);
    std::vector<StoredNode> branch((节点表_.Nodes().begin() + static_cast<Offset>(position)),
                                   (节点表_.Nodes().begin() + static_cast<Offset>(end)));
    节点表_.Nodes().erase(节点表_.Nodes().begin() + static_cast<Offset>(position),
                          节点表_.Nodes().begin() + static_cast<Offset>(end));
    TableChanged();
    const std::vector<size_t> members = DirectMembers(parent);
    const int32_t memberDepth = 节点表_[parent].depth + 1;
    size_t at = static_cast<size_t>(target) < members.size() ? members[static_cast<size_t>(target)]
                                                             : SubtreeEnd(parent);
    // Example: in [a, b, c], renaming a to "[5]" leaves two members, so three nulls are appended
    // and then a, giving six elements that the renumbering names "[0]" to "[5]".
    if (static_cast<size_t>(target) > members.size()) {
        const size_t gap = static_cast<size_t>(target) - members.size();
        节点表_.Nodes().insert(节点表_.Nodes().begin() + static_cast<Offset>(at), gap,
                               NullMember(节点表_, "", memberDepth, JSON父类型_数组));
        at += gap;
    }
    节点表_.Nodes().insert(节点表_.Nodes().begin() + static_cast<Offset>(at),
                           std::make_move_iterator(branch.begin()),
                           std::make_move_iterator(branch.end()));
    TableChanged();
    RenumberElements(parent);
    RewriteCount(parent);
    return true;
}

// Returns the new null member's 1-based node number, or 0. In an object the name is used as given
// and 位置 picks the member to insert before; any other value appends.
int JSON文档::添加成员(std::string_view 路径, int 节点号, std::string_view 名称或下标, int 位置) {
    const int n = 定位节点(路径, 节点号);
    if (n == 0 || !IsContainer(节点表_[static_cast<size_t>(n) - 1])) {
        return 0;
    }
    const auto container = static_cast<size_t>(n) - 1;
    const std::vector<size_t> members = DirectMembers(container);
    const int32_t memberDepth = 节点表_[container].depth + 1;
    const size_t end = SubtreeEnd(container);
    size_t at = end;
    if (节点表_[container].type == JSON类型_对象) {
        if (位置 >= 0 && static_cast<size_t>(位置) < members.size()) {
            at = members[static_cast<size_t>(位置)];
        }
        TableChanged();
        节点表_.Nodes().insert(节点表_.Nodes().begin() + static_cast<Offset>(at),
                               NullMember(节点表_, 名称或下标, memberDepth, JSON父类型_对象));
        TableChanged();
        RewriteCount(container);
        return static_cast<int>(at) + 1;
    }
    // In an array, 位置 only serves when the name is no index. An index inside inserts before that
    // element, one at the end or negative appends, and one past the end pads with nulls first:
    // with two elements, "[4]" inserts two nulls, then the new "[4]".
    int index = JSON_取下标(名称或下标);
    if (index < 0) {
        index = 位置;
    }
    if (index >= 0 && static_cast<size_t>(index) < members.size()) {
        at = members[static_cast<size_t>(index)];
    } else if (index >= 0 && static_cast<size_t>(index) > members.size()) {
        const size_t gap = static_cast<size_t>(index) - members.size();
        if (gap > kMaxGapFill) {
            return 0;
        }
        TableChanged();
        节点表_.Nodes().insert(节点表_.Nodes().begin() + static_cast<Offset>(at), gap,
                               NullMember(节点表_, "", memberDepth, JSON父类型_数组));
        at += gap;
    }
    TableChanged();
    节点表_.Nodes().insert(节点表_.Nodes().begin() + static_cast<Offset>(at),
                           NullMember(节点表_, "", memberDepth, JSON父类型_数组));
    TableChanged();
    RenumberElements(container);
    RewriteCount(container);
    return static_cast<int>(at) + 1;
}

// The parent is found before the erase, which leaves its position intact; removing the root leaves
// nothing to renumber or recount.
bool JSON文档::删除节点(std::string_view 路径, int 节点号) {
    const int n = 定位节点(路径, 节点号);
    if (n == 0) {
        return false;
    }
    const auto position = static_cast<size_t>(n) - 1;
    const uint32_t parent = Index().Parent(节点表_, position);
    const size_t end = SubtreeEnd(position);
    节点表_.Nodes().erase(节点表_.Nodes().begin() + static_cast<Offset>(position),
                          节点表_.Nodes().begin() + static_cast<Offset>(end));
    TableChanged();
    if (parent != json_detail::PathIndex::kNone) {
        RenumberElements(parent);
        RewriteCount(parent);
    }
    return true;
}

// Returns the count of nodes added, or 0 when nothing resolves or the parse returns non-zero. The
// node is passed on by number with an empty path, so only this call reports 找到的节点号.
int JSON文档::插入JSON(std::string_view 路径, int 节点号, std::string_view JSON文本, int 位置,
                       int* 找到的节点号) {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0) {
        return 0;
    }
    JSON文档 source;
    if (source.解析(JSON文本, true, true) != 0) {
        return 0;
    }
    return 插入节点组("", n, source, 位置);
}

// Inserts before member 位置, or after the last member when 位置 is out of range, and returns how many
// nodes were added; each 0 return comes before any change.
int JSON文档::插入节点组(std::string_view 路径, int 节点号, const JSON文档& 来源, int 位置,
                         int* 找到的节点号) {
    const int n = Resolve(路径, 节点号, 找到的节点号);
    if (n == 0 || 来源.节点表_.empty() || !IsContainer(节点表_[static_cast<size_t>(n) - 1])) {
        return 0;
    }
    const auto container = static_cast<size_t>(n) - 1;
    const bool intoObject = 节点表_[container].type == JSON类型_对象;
    // Records of the source first: it may be this very document.
    const std::vector<JSON节点> source = 来源.节点表_.Records(0, 来源.节点表_.size());
    // A whole object grafted into an object, or a whole array into an array, gives its members.
    const JSON节点& first = source.front();
    const bool singleTree =
        std::all_of(source.begin() + 1, source.end(),
                    [&](const JSON节点& node) { return node.层级 > first.层级; });
    // A source that is one tree whose root matches the target's type gives its members: "[1, 2]"
    // grafted into an array adds two elements, not a nested array.
    const bool unwrap =
        first.父类型 == JSON父类型_根 && first.类型 == 节点表_[container].type && singleTree;
    const size_t from = unwrap ? 1 : 0;
    if (from >= source.size()) {
        return 0;
    }
    const int32_t base = source[from].层级;
    for (size_t k = from; k < source.size(); ++k) {
        // The records must be whole branches hanging from depth base; into an object each branch
        // top must be a member with a name.
        if (source[k].层级 < base) {
            return 0;  // not a sequence of branches
        }
        if (intoObject && source[k].层级 == base && source[k].父类型 != JSON父类型_对象) {
            return 0;  // nothing to name it by
        }
    }
    // With base 2 and the container at depth 3, the shift is 2, so branch tops land at depth 4,
    // one below the container.
    const int32_t shift = 节点表_[container].depth + 1 - base;
    std::vector<StoredNode> grafted;
    grafted.reserve(source.size() - from);
    for (size_t k = from; k < source.size(); ++k) {
        grafted.push_back(节点表_.Store(source[k]));
        grafted.back().depth += shift;
    }
    TableChanged();  // the text pool has grown
    const std::vector<size_t> members = DirectMembers(container);
    const size_t at = 位置 >= 0 && static_cast<size_t>(位置) < members.size()
                          ? members[static_cast<size_t>(位置)]
                          : SubtreeEnd(container);
    TableChanged();
    节点表_.Nodes().insert(节点表_.Nodes().begin() + static_cast<Offset>(at),
                           std::make_move_iterator(grafted.begin()),
                           std::make_move_iterator(grafted.end()));
    TableChanged();
    RenumberElements(container);
    RewriteCount(container);
    return static_cast<int>(grafted.size());
}

// Copies the resolved branch into 目标, which is reset first, and returns its node count, or 0.
// Depths are shifted so a top at depth 3 moves to 1 and its children to 2.
int JSON文档::取分支文档(std::string_view 路径, int 节点号, JSON文档& 目标) const {
    const int n = 定位节点(路径, 节点号);
    if (n == 0) {
        return 0;
    }
    const auto position = static_cast<size_t>(n) - 1;
    std::vector<JSON节点> branch = 节点表_.Records(position, SubtreeEnd(position));
    const int32_t shift = branch.front().层级 - 1;
    for (JSON节点& node : branch) {
        node.层级 -= shift;
    }
    目标.初始化();
    // A member keeps its name, as a document read in top-level naming mode would hold it.
    目标.顶级命名_ = branch.front().父类型 == JSON父类型_对象;
    目标.节点表_.Assign(branch);
    return static_cast<int>(目标.节点表_.size());
}

}  // namespace corvane
