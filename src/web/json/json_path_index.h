#pragma once

#include "web/json/json_node_table.h"

#include <cstdint>
#include <span>
#include <string>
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
    // Called on every change to the table, so the common case (nothing built) stays inline.
    void Invalidate() {
        if (valid_) {
            Drop();
        }
    }
    void Build(const NodeTable& nodes);

    // The nearest earlier node with a smaller depth; kNone when there is none.
    [[nodiscard]] uint32_t Parent(const NodeTable& nodes, size_t position);
    // The first later node whose depth is at most this node's depth (the table size if none).
    [[nodiscard]] uint32_t SubtreeEnd(size_t position) const { return end_[position]; }

    // The first node in document order, at or after 0-based position lowest, whose chain of names
    // from the root's members down matches the parts; kNone if none. Nodes of depth 1 and the
    // first node take no part in the match, as if absent.
    [[nodiscard]] uint32_t Find(const NodeTable& nodes, std::span<const std::string_view> parts,
                                size_t lowest);

private:
    void Drop();

    struct Frame {
        uint32_t begin;   // first position of the branch
        uint32_t end;     // one past its last position
        uint32_t cursor;  // next position to look at, or the next candidate in a named branch
        bool named;       // candidates come from the name table
        bool unique;      // ... and no other member has the same name
    };

    [[nodiscard]] bool Takes(const NodeTable& nodes, size_t position) const {
        return position > 0 && nodes[position].depth >= 2;
    }
    [[nodiscard]] Frame Enter(const NodeTable& nodes, uint32_t begin, uint32_t end,
                              int32_t memberDepth, std::string_view part);
    [[nodiscard]] uint32_t Next(const NodeTable& nodes, Frame& frame, int32_t memberDepth,
                                std::string_view part) const;
    void NameBranch(const NodeTable& nodes, uint32_t begin, uint32_t end, int32_t memberDepth);
    [[nodiscard]] uint32_t BranchEnd(size_t position) const {
        return branchEnd_.empty() ? end_[position] : branchEnd_[position];
    }

    bool valid_ = false;
    std::vector<uint32_t> parent_;
    std::vector<uint32_t> end_;
    // Like end_, but nodes of depth below 2 do not end a branch; empty when there are none
    // after the first node, and end_ serves.
    std::vector<uint32_t> branchEnd_;
    // Name tables of wide branches, keyed by the branch's first position. A branch whose members
    // are named [0], [1], ... in order (an array) keeps just their positions.
    std::unordered_map<uint32_t, std::unordered_map<std::string_view, uint32_t>> names_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> elements_;
    std::vector<uint8_t> named_;          // per first position: a name table exists
    std::vector<uint32_t> nextSameName_;  // next member of the same branch with the same name

    // Where the previous lookup stood when it first went down to each level. The walk up to that
    // moment depends only on the parts above the level, so a lookup that shares those parts
    // (list[7].title after list[7].mid) starts there instead of at the top, with the same result
    // as a walk from the top.
    std::vector<std::string> lastParts_;
    std::vector<std::vector<Frame>> firstDescent_;
    size_t recordedLevels_ = 0;
    std::vector<Frame> frames_;
};

}  // namespace corvane::json_detail
