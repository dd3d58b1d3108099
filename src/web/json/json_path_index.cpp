#include "web/json/json_path_index.h"

namespace corvane::json_detail {
namespace {

// Branches spanning more nodes than this get a name table; smaller ones are scanned.
constexpr uint32_t kNamedBranchSpan = 256;

}  // namespace

void PathIndex::Invalidate() {
    if (!valid_) {
        return;
    }
    valid_ = false;
    names_.clear();
    named_.clear();
    nextSameName_.clear();
}

void PathIndex::Build(const std::vector<JSON节点>& nodes) {
    Invalidate();
    const auto count = static_cast<uint32_t>(nodes.size());
    parent_.assign(count, kNone);
    end_.assign(count, count);
    branchEnd_.assign(count, count);
    std::vector<uint32_t> open;
    std::vector<uint32_t> openBranches;
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t depth = nodes[k].层级;
        while (!open.empty() && nodes[open.back()].层级 >= depth) {
            end_[open.back()] = k;
            open.pop_back();
        }
        parent_[k] = open.empty() ? kNone : open.back();
        open.push_back(k);
        if (!Takes(nodes, k)) {
            continue;
        }
        while (!openBranches.empty() && nodes[openBranches.back()].层级 >= depth) {
            branchEnd_[openBranches.back()] = k;
            openBranches.pop_back();
        }
        openBranches.push_back(k);
    }
    named_.assign(static_cast<size_t>(count) + 1, 0);
    valid_ = true;
}

void PathIndex::NameBranch(const std::vector<JSON节点>& nodes, uint32_t begin, uint32_t end,
                           int32_t memberDepth) {
    if (nextSameName_.empty()) {
        nextSameName_.assign(nodes.size(), kNone);
    }
    auto& table = names_[begin];
    std::unordered_map<std::string_view, uint32_t> lastOfName;
    for (uint32_t j = begin; j < end;) {
        if (!Takes(nodes, j)) {
            ++j;
            continue;
        }
        if (nodes[j].层级 == memberDepth) {
            const std::string_view name = nodes[j].名称;
            auto [last, isNew] = lastOfName.try_emplace(name, j);
            if (isNew) {
                table.emplace(name, j);
            } else {
                nextSameName_[last->second] = j;
                last->second = j;
            }
        }
        j = branchEnd_[j];
    }
    named_[begin] = 1;
}

PathIndex::Frame PathIndex::Enter(const std::vector<JSON节点>& nodes, uint32_t begin, uint32_t end,
                                  int32_t memberDepth, std::string_view part) {
    if (end - begin <= kNamedBranchSpan) {
        return Frame{begin, end, begin, false};
    }
    if (!named_[begin]) {
        NameBranch(nodes, begin, end, memberDepth);
    }
    const auto& table = names_.at(begin);
    const auto hit = table.find(part);
    return Frame{begin, end, hit == table.end() ? kNone : hit->second, true};
}

uint32_t PathIndex::Next(const std::vector<JSON节点>& nodes, Frame& frame, int32_t memberDepth,
                         std::string_view part) const {
    if (frame.named) {
        const uint32_t hit = frame.cursor;
        if (hit != kNone) {
            frame.cursor = nextSameName_[hit];
        }
        return hit;
    }
    while (frame.cursor < frame.end) {
        const uint32_t j = frame.cursor;
        if (!Takes(nodes, j)) {
            ++frame.cursor;
            continue;
        }
        frame.cursor = branchEnd_[j];
        if (nodes[j].层级 == memberDepth && nodes[j].名称 == part) {
            return j;
        }
    }
    return kNone;
}

uint32_t PathIndex::Find(const std::vector<JSON节点>& nodes,
                         std::span<const std::string_view> parts, size_t lowest) {
    const auto count = static_cast<uint32_t>(nodes.size());
    if (count < 2 || parts.empty()) {
        return kNone;
    }
    // frames[i] walks the candidates for parts[i]; its members have depth i + 2.
    std::vector<Frame> frames;
    frames.reserve(parts.size());
    frames.push_back(Enter(nodes, 1, count, 2, parts[0]));
    while (!frames.empty()) {
        const size_t level = frames.size() - 1;
        const auto memberDepth = static_cast<int32_t>(level + 2);
        const uint32_t hit = Next(nodes, frames.back(), memberDepth, parts[level]);
        if (hit == kNone) {
            frames.pop_back();
            continue;
        }
        if (level + 1 == parts.size()) {
            if (hit >= lowest) {
                return hit;
            }
            continue;  // below the lowest accepted node: nothing under it can match either
        }
        if (hit + 1 < branchEnd_[hit]) {
            frames.push_back(
                Enter(nodes, hit + 1, branchEnd_[hit], memberDepth + 1, parts[level + 1]));
        }
    }
    return kNone;
}

}  // namespace corvane::json_detail
