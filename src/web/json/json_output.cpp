// Writing a branch back as JSON text, and the path of a node.
#include "web/json/json_document.h"

#include <algorithm>

namespace corvane {
namespace {

using json_detail::PathIndex;

// A zero or negative count appends nothing; for example, opened - 1 is -1 when no container is
// open.
void AppendTabs(std::string& out, int count) {
    if (count > 0) {
        out.append(static_cast<size_t>(count), '\t');
    }
}

// Null is written as null whatever its stored text, and booleans are lowercased. Numbers and any
// other type go out exactly as stored.
void AppendScalar(std::string& out, int32_t type, std::string_view value) {
    switch (type) {
        case JSON类型_文本:
        case JSON类型_未定:
            // Stored text is already escaped as it was read or set.
            out.push_back('"');
            out += value;
            out.push_back('"');
            break;
        case JSON类型_空:
            out += "null";
            break;
        case JSON类型_逻辑:
            out += json_detail::LowerAscii(value);
            break;
        default:
            out += value;
    }
}

}  // namespace

// 定位节点 gives a 1-based node number, or 0 when nothing matches. The subtree from that node up to
// SubtreeEnd is written in document order, and the count of nodes written is returned. 文本 is left
// untouched when nothing is found.
int JSON文档::取JSON文本(std::string_view 路径, int 节点号, std::string& 文本, bool 格式化) const {
    const int n = 定位节点(路径, 节点号);
    if (n == 0) {
        return 0;
    }
    const auto first = static_cast<size_t>(n) - 1;
    const size_t end = SubtreeEnd(first);
    // memberDepth is the depth of the container's direct children, one more than the container's
    // own depth.
    struct Open {
        bool object;
        int32_t memberDepth;
    };
    std::vector<Open> open;
    int opened = 0;  // containers opened in this output and not yet closed
    bool needComma = false;
    std::string out;
    // Closing a container counts as a finished value, so the next sibling gets a comma first.
    auto close = [&] {
        if (格式化) {
            out += "\r\n";
            AppendTabs(out, opened - 1);
        }
        out.push_back(open.back().object ? '}' : ']');
        open.pop_back();
        --opened;
        needComma = true;
    };
    for (size_t k = first; k < end; ++k) {
        const json_detail::StoredNode& node = 节点表_[k];
        // A node shallower than the innermost container's members means that container has ended.
        // A drop of two levels closes two containers before this node is written.
        while (!open.empty() && node.depth < open.back().memberDepth) {
            close();
        }
        if (needComma) {
            out.push_back(',');
            if (格式化) {
                out += "\r\n";
            }
        }
        if (格式化) {
            AppendTabs(out, opened);
        }
        // Only object members carry a name; array elements and the root are written as bare
        // values.
        if (node.parentKind == JSON父类型_对象) {
            out.push_back('"');
            out += 节点表_.Name(node);
            out += "\":";
            if (格式化) {
                out.push_back('\t');
            }
        }
        if (node.type == JSON类型_对象 || node.type == JSON类型_数组) {
            ++opened;
            // When formatted, a container that is an object member puts its bracket on its own
            // line, indented at the member's level.
            if (格式化 && node.parentKind == JSON父类型_对象) {
                out += "\r\n";
                AppendTabs(out, opened - 1);
            }
            const bool object = node.type == JSON类型_对象;
            out.push_back(object ? '{' : '[');
            if (格式化) {
                out += "\r\n";
            }
            open.push_back(Open{object, node.depth + 1});
            needComma = false;
        } else {
            AppendScalar(out, node.type, 节点表_.Value(node));
            needComma = true;
        }
    }
    // The subtree ends without a shallower node to trigger closing, so all containers still open
    // are closed here.
    while (!open.empty()) {
        close();
    }
    const size_t written = end - first;
    // A single node, that is a scalar or an empty container, is ended with CR LF.
    if (written == 1) {
        out += "\r\n";
    }
    文本 = std::move(out);
    return static_cast<int>(written);
}

// Node 1, the root, and numbers beyond the table give an empty path. Otherwise the walk climbs
// parent links from the node to the root, collecting one piece per level, then joins the pieces in
// reverse.
std::string JSON文档::取节点路径(int 节点号) const {
    if (节点号 <= 1 || static_cast<size_t>(节点号) > 节点表_.size()) {
        return {};
    }
    PathIndex& index = Index();
    std::vector<std::string> pieces;
    auto position = static_cast<uint32_t>(节点号) - 1;
    for (uint32_t parent = index.Parent(节点表_, position); parent != PathIndex::kNone;
         position = parent, parent = index.Parent(节点表_, position)) {
        const bool element = 节点表_[position].parentKind == JSON父类型_数组;
        const std::string_view name = 节点表_.Name(position);
        // For {"a":{"b":[x]}}, the x element gives "[0]", b gives ".b", and a gives "a" because
        // its parent is the root, so the path is "a.b[0]".
        const bool dotted = !element && index.Parent(节点表_, parent) != PathIndex::kNone;
        pieces.push_back(dotted ? "." + std::string(name) : std::string(name));
    }
    std::string path;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        path += *piece;
    }
    return path;
}

}  // namespace corvane
