#pragma once

#include "web/json/json_document.h"

#include <string>
#include <vector>

namespace corvane::testing {

// The node table as one line per node: name|value|depth|type|parent kind.
inline std::string Dump(const std::vector<JSON节点>& nodes) {
    std::string out;
    for (const JSON节点& node : nodes) {
        out += node.名称 + "|" + node.值 + "|" + std::to_string(node.层级) + "|" +
               std::to_string(node.类型) + "|" + std::to_string(node.父类型) + "\n";
    }
    return out;
}

inline std::string Dump(const JSON文档& document) {
    std::vector<JSON节点> nodes;
    document.取全部节点(nodes);
    return Dump(nodes);
}

// Everything an edit must keep for a complete document: no node deeper than one below the one
// before it, element names "[i]" in order with parent kind 5, members of objects with parent
// kind 4, and container values that hold their member counts. Returns "" or what is wrong.
inline std::string BrokenInvariants(const JSON文档& document) {
    std::vector<JSON节点> nodes;
    document.取全部节点(nodes);
    std::string problems;
    for (size_t k = 0; k < nodes.size(); ++k) {
        if (k > 0 && nodes[k].层级 > nodes[k - 1].层级 + 1) {
            problems += "node " + std::to_string(k + 1) + " jumps in depth\n";
        }
        const JSON节点& node = nodes[k];
        if (node.类型 != JSON类型_对象 && node.类型 != JSON类型_数组) {
            continue;
        }
        int members = 0;
        for (size_t j = k + 1; j < nodes.size() && nodes[j].层级 > node.层级; ++j) {
            if (nodes[j].层级 != node.层级 + 1) {
                continue;
            }
            if (node.类型 == JSON类型_数组 &&
                (nodes[j].名称 != "[" + std::to_string(members) + "]" ||
                 nodes[j].父类型 != JSON父类型_数组)) {
                problems += "element " + std::to_string(j + 1) + " misnamed\n";
            }
            if (node.类型 == JSON类型_对象 && nodes[j].父类型 != JSON父类型_对象) {
                problems += "member " + std::to_string(j + 1) + " has the wrong parent kind\n";
            }
            ++members;
        }
        const std::string expected = node.类型 == JSON类型_对象
                                         ? "{ " + std::to_string(members) + " }"
                                         : "[ " + std::to_string(members) + " ]";
        if (node.值 != expected) {
            problems +=
                "node " + std::to_string(k + 1) + " holds " + node.值 + ", not " + expected + "\n";
        }
    }
    return problems;
}

}  // namespace corvane::testing

namespace corvane::testing {

// The path lookup written as the plain walk over the whole table, node by node from node 2: the
// reference that the indexed lookup must agree with.
inline int ReferenceFind(const std::vector<JSON节点>& nodes, const std::string& path,
                         int lowest = 0) {
    const int count = static_cast<int>(nodes.size());
    if (count == 0 || lowest > count) {
        return 0;
    }
    if (path.empty() && lowest < 2) {
        return 1;
    }
    std::string replaced;
    for (const char c : path) {
        replaced += c == '[' ? std::string(".[") : std::string(1, c);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= replaced.size(); ++i) {
        if (i == replaced.size() || replaced[i] == '.') {
            parts.push_back(replaced.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() >= 2 && parts[0].empty() && parts[1].starts_with("[")) {
        parts.erase(parts.begin());
    }
    const int last = static_cast<int>(parts.size());
    int f = 1;
    for (int k = 2; k <= count; ++k) {
        const int s = nodes[k - 1].层级 - 1;
        if (s < 1 || s > f) {
            continue;
        }
        f = s;
        if (f <= last && nodes[k - 1].名称 == parts[f - 1]) {
            if (f == last && k >= lowest) {
                return k;
            }
            ++f;
        }
    }
    return 0;
}

}  // namespace corvane::testing
