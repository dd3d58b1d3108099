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
