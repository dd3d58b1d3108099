/*
 * Gives a node table, listed in document order with a depth per node, the structure its queries
 * need. Build finds in one stack pass where each node's sub-tree ends, plus a second set of ends
 * that ignores shallow nodes. It must run before Find or SubtreeEnd, which read vectors it sizes;
 * parents wait for the first Parent call. Find walks the path parts depth-first with a stack of
 * frames, one per part, each scanning a branch or following a name table made when a wide branch
 * is first entered. Snapshots of that stack let the next lookup that shares leading parts resume
 * part-way down.
 */
#include "web/json/json_path_index.h"

#include "web/json/json_text_rules.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace corvane::json_detail {
namespace {

// Branches spanning more nodes than this get a name table; smaller ones are scanned.
constexpr uint32_t kNamedBranchSpan = 256;

// True when the name is "[" + index + "]".
bool IsElementName(std::string_view name, size_t index) {
    // Twenty-four bytes hold any decimal size_t; index 12 gives the digits 12, so only a name of
    // four bytes, [12], passes the checks below.
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), index);
    const std::string_view number(digits, static_cast<size_t>(end - digits));
    return name.size() == number.size() + 2 && name.front() == '[' && name.back() == ']' &&
           name.substr(1, number.size()) == number;
}

}  // namespace

void PathIndex::Drop() {
    valid_ = false;
    parent_.clear();
    names_.clear();
    elements_.clear();
    named_.clear();
    nextSameName_.clear();
    lastParts_.clear();
    firstDescent_.clear();
    recordedLevels_ = 0;
}

void PathIndex::Build(const NodeTable& nodes) {
    Invalidate();
    const auto count = static_cast<uint32_t>(nodes.size());
    std::vector<int32_t> depth(count);
    for (uint32_t k = 0; k < count; ++k) {
        depth[k] = nodes[k].depth;
    }
    // Nodes still open when the pass ends keep the table size as their end.
    end_.assign(count, count);
    std::vector<uint32_t> open;
    bool shallowInside = false;  // a node of depth below 2 after the first
    for (uint32_t k = 0; k < count; ++k) {
        shallowInside = shallowInside || (k > 0 && depth[k] < 2);
        // Each node closes every open node at its depth or deeper, so a node ends at the first
        // later node no deeper than it; for depths 2, 3, 3, 2 the ends are 3, 2, 3 and 4.
        while (!open.empty() && depth[open.back()] >= depth[k]) {
            end_[open.back()] = k;
            open.pop_back();
        }
        open.push_back(k);
    }
    // Path lookups pass over such nodes as if absent; they need branch ends of their own.
    branchEnd_.clear();
    // Only needed when some node after the first has depth below 2; such nodes and position 0 are
    // skipped here, so they never open or close a branch and a branch runs on across them.
    if (shallowInside) {
        branchEnd_.assign(count, count);
        open.clear();
        for (uint32_t k = 1; k < count; ++k) {
            if (depth[k] < 2) {
                continue;
            }
            while (!open.empty() && depth[open.back()] >= depth[k]) {
                branchEnd_[open.back()] = k;
                open.pop_back();
            }
            open.push_back(k);
        }
    }
    // One zeroed flag per position, so a name table is made lazily, at most once per branch start
    // until the index is dropped.
    named_.assign(nodes.size() + 1, 0);
    valid_ = true;
}

uint32_t PathIndex::Parent(const NodeTable& nodes, size_t position) {
    // Computed on first use and again whenever the table size differs from the cached one; Drop
    // empties the cache. The stack holds the chain of open ancestors, and after popping those not
    // shallower than k its top is k's parent.
    if (parent_.size() != nodes.size()) {
        parent_.assign(nodes.size(), kNone);
        std::vector<uint32_t> open;
        for (uint32_t k = 0; k < nodes.size(); ++k) {
            while (!open.empty() && nodes[open.back()].depth >= nodes[k].depth) {
                open.pop_back();
            }
            parent_[k] = open.empty() ? kNone : open.back();
            open.push_back(k);
        }
    }
    return parent_[position];
}

void PathIndex::NameBranch(const NodeTable& nodes, uint32_t begin, uint32_t end,
                           int32_t memberDepth) {
    // Marked before the walk so the table is built once per branch start.
    named_[begin] = 1;
    std::vector<uint32_t> members;
    bool elements = true;
    // Each taken node jumps to its branch end so its descendants are passed over; nodes Takes
    // rejects advance by one.
    for (uint32_t j = begin; j < end;) {
        if (!Takes(nodes, j)) {
            ++j;
            continue;
        }
        if (nodes[j].depth == memberDepth) {
            // The branch counts as an array while every member so far is named by its ordinal, the
            // first [0] and the third [2]; an empty branch also qualifies.
            elements = elements && IsElementName(nodes.Name(j), members.size());
            members.push_back(j);
        }
        j = BranchEnd(j);
    }
    if (elements) {
        elements_[begin] = std::move(members);
        return;
    }
    // Allocated on the first non-array wide branch, with kNone meaning no later member of that
    // name.
    if (nextSameName_.empty()) {
        nextSameName_.assign(nodes.size(), kNone);
    }
    auto& table = names_[begin];
    std::unordered_map<std::string_view, uint32_t> lastOfName;
    for (const uint32_t j : members) {
        const std::string_view name = nodes.Name(j);
        // The table keeps the first member of each name and the chain links each to the next, so
        // for members a, b, a at 300, 400, 500 the table maps a to 300 and nextSameName_[300] is
        // 500, keeping document order.
        auto [last, isNew] = lastOfName.try_emplace(name, j);
        if (isNew) {
            table.emplace(name, j);
        } else {
            nextSameName_[last->second] = j;
            last->second = j;
        }
    }
}

PathIndex::Frame PathIndex::Enter(const NodeTable& nodes, uint32_t begin, uint32_t end,
                                  int32_t memberDepth, std::string_view part) {
    // A branch of 256 positions or fewer is scanned from its start; for a wider one the name table
    // is built on first entry and the frame starts at the matching member.
    if (end - begin <= kNamedBranchSpan) {
        return Frame{begin, end, begin, false, false};
    }
    if (!named_[begin]) {
        NameBranch(nodes, begin, end, memberDepth);
    }
    if (const auto elements = elements_.find(begin); elements != elements_.end()) {
        // Names are unique here: only the element at the index can match.
        const int index = part.starts_with('[') ? JSON_取下标(part) : -1;
        const bool exact = index >= 0 && static_cast<size_t>(index) < elements->second.size() &&
                           part.ends_with(']');
        return Frame{begin, end, exact ? elements->second[static_cast<size_t>(index)] : kNone, true,
                     true};
    }
    // The frame starts at the first member named part, or at kNone when no member has that name.
    const auto& table = names_.at(begin);
    const auto hit = table.find(part);
    return Frame{begin, end, hit == table.end() ? kNone : hit->second, true, false};
}

uint32_t PathIndex::Next(const NodeTable& nodes, Frame& frame, int32_t memberDepth,
                         std::string_view part) const {
    // A named frame yields its cursor and moves it along the same-name chain, ending at kNone
    // after the last one or, when unique, after one hit.
    if (frame.named) {
        const uint32_t hit = frame.cursor;
        if (hit != kNone) {
            frame.cursor = frame.unique ? kNone : nextSameName_[hit];
        }
        return hit;
    }
    // A scanning frame moves its cursor past each taken node's branch before comparing, so a later
    // call resumes after the returned member's whole sub-tree.
    while (frame.cursor < frame.end) {
        const uint32_t j = frame.cursor;
        if (!Takes(nodes, j)) {
            ++frame.cursor;
            continue;
        }
        frame.cursor = BranchEnd(j);
        if (nodes[j].depth == memberDepth && nodes.Name(j) == part) {
            return j;
        }
    }
    return kNone;
}

uint32_t PathIndex::Find(const NodeTable& nodes, std::span<const std::string_view> parts,
                         size_t lowest) {
    const auto count = static_cast<uint32_t>(nodes.size());
    // A table of fewer than two nodes has nothing Takes accepts, since position 0 never takes
    // part.
    if (count < 2 || parts.empty()) {
        return kNone;
    }
    // Resume from the deepest level whose parts above it are those of the previous lookup.
    size_t shared = 0;
    while (shared < parts.size() && shared < lastParts_.size() &&
           parts[shared] == lastParts_[shared]) {
        ++shared;
    }
    // The resume level is capped by the levels the previous lookup recorded and by the last part,
    // since the snapshot's top frame must serve a part of this path; after list, [7], mid the
    // lookup list, [7], title shares two parts and, if the previous walk reached level 2, starts
    // there.
    size_t resume = std::min({shared, recordedLevels_, parts.size() - 1});
    lastParts_.assign(parts.begin(), parts.end());
    if (firstDescent_.size() < parts.size()) {
        firstDescent_.resize(parts.size());
    }
    // frames_[i] walks the candidates for parts[i]; its members have depth i + 2.
    if (resume == 0) {
        frames_.clear();
        // Level 0 covers everything after position 0, with members of depth 2.
        frames_.push_back(Enter(nodes, 1, count, 2, parts[0]));
    } else {
        // The snapshot's top frame was entered for the old part at this level, so it is entered
        // again with this lookup's part; the frames below keep their progress through the shared
        // parts.
        frames_ = firstDescent_[resume];
        Frame& top = frames_.back();
        top = Enter(nodes, top.begin, top.end, static_cast<int32_t>(resume + 2), parts[resume]);
    }
    // Snapshots above the resume level belong to other parts and are overwritten as this walk
    // first reaches each deeper level.
    recordedLevels_ = resume;
    while (!frames_.empty()) {
        const size_t level = frames_.size() - 1;
        const auto memberDepth = static_cast<int32_t>(level + 2);
        // An exhausted frame is popped and the walk continues with the next candidate one level
        // up.
        const uint32_t hit = Next(nodes, frames_.back(), memberDepth, parts[level]);
        if (hit == kNone) {
            frames_.pop_back();
            continue;
        }
        if (level + 1 == parts.size()) {
            if (hit >= lowest) {
                return hit;
            }
            continue;  // below the lowest accepted node: nothing under it can match either
        }
        // A hit with nothing in its branch cannot hold the next part, so its frame goes on to
        // another candidate.
        if (hit + 1 < BranchEnd(hit)) {
            frames_.push_back(
                Enter(nodes, hit + 1, BranchEnd(hit), memberDepth + 1, parts[level + 1]));
            // Only the first descent to each level is saved, while the walk above it has consumed
            // just the parts above that level.
            if (level + 1 > recordedLevels_) {
                recordedLevels_ = level + 1;
                firstDescent_[level + 1] = frames_;
            }
        }
    }
    return kNone;
}

}  // namespace corvane::json_detail
