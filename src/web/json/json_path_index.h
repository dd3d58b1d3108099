#pragma once

#include "web/json/json_node.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::json_detail {

// Structure of a node table for the queries: each node's parent and the end of its sub-tree, and,
// for path lookups, each node's branch and a name table for wide branches such as a list of
// 10,000 songs. Built in one linear pass on demand; the owner drops it whenever the table changes.
// Positions are 0-based.
class PathIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    [[nodiscard]] bool Valid() const { return valid_; }
    void Invalidate();
    void Build(const std::vector<JSON节点>& nodes);

    // The nearest earlier node with a smaller depth; kNone when there is none.
    [[nodiscard]] uint32_t Parent(size_t position) const { return parent_[position]; }
    // The first later node whose depth is at most this node's depth (the table size if none).
    [[nodiscard]] uint32_t SubtreeEnd(size_t position) const { return end_[position]; }

    // The first node in document order, at or after 0-based position lowest, whose chain of names
    // from the root's members down matches the parts; kNone if none. Nodes of depth 1 and the
    // first node take no part in the match, as if absent.
    [[nodiscard]] uint32_t Find(const std::vector<JSON节点>& nodes,
                                std::span<const std::string_view> parts, size_t lowest);

private:
    struct Frame {
        uint32_t begin;   // first position of the branch
        uint32_t end;     // one past its last position
        uint32_t cursor;  // next position to look at, or the next candidate in a named branch
        bool named;       // candidates come from the name table
    };

    [[nodiscard]] bool Takes(const std::vector<JSON节点>& nodes, size_t position) const {
        return position > 0 && nodes[position].层级 >= 2;
    }
    [[nodiscard]] Frame Enter(const std::vector<JSON节点>& nodes, uint32_t begin, uint32_t end,
                              int32_t memberDepth, std::string_view part);
    [[nodiscard]] uint32_t Next(const std::vector<JSON节点>& nodes, Frame& frame,
                                int32_t memberDepth, std::string_view part) const;
    void NameBranch(const std::vector<JSON节点>& nodes, uint32_t begin, uint32_t end,
                    int32_t memberDepth);

    bool valid_ = false;
    std::vector<uint32_t> parent_;
    std::vector<uint32_t> end_;
    std::vector<uint32_t> branchEnd_;  // like end_, but nodes of depth below 2 do not end a branch
    // Name tables of wide branches, keyed by the branch's first position.
    std::unordered_map<uint32_t, std::unordered_map<std::string_view, uint32_t>> names_;
    std::vector<uint8_t> named_;          // per first position: a name table exists
    std::vector<uint32_t> nextSameName_;  // next member of the same branch with the same name
};

}  // namespace corvane::json_detail
