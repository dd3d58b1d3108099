/*
 * Keeps every node's name and value as offset-length ranges of one shared text pool. Keep is the
 * only writer of the pool: SetName, SetValue and Store pass their texts through it, and a text
 * that already lies inside the pool reuses its bytes. Record and Records copy ranges back out into
 * owning JSON节点 values. Assign clears the table and rebuilds it from such records.
 */
#include "web/json/json_node_table.h"

#include <functional>

namespace corvane::json_detail {

NodeTable::Range NodeTable::Keep(std::string_view text) {
    // An empty text writes nothing and maps to {0, 0}, which Name and Value read back as an empty
    // view.
    if (text.empty()) {
        return Range{0, 0};
    }
    const char* pool = pool_.data();
    // Pool bytes never change once written, so a text from the pool can be shared as it is.
    if (std::less_equal<const char*>()(pool, text.data()) &&
        std::less<const char*>()(text.data(), pool + pool_.size())) {
        return Range{static_cast<uint32_t>(text.data() - pool), static_cast<uint32_t>(text.size())};
    }
    const auto start = static_cast<uint32_t>(pool_.size());
    pool_.append(text);
    return Range{start, static_cast<uint32_t>(text.size())};
}

void NodeTable::SetName(StoredNode& node, std::string_view text) {
    const Range range = Keep(text);
    node.nameStart = range.start;
    node.nameLength = range.length;
}

void NodeTable::SetValue(StoredNode& node, std::string_view text) {
    const Range range = Keep(text);
    node.valueStart = range.start;
    node.valueLength = range.length;
}

// The texts are copied into owning strings, so the record stays valid after the pool grows or is
// cleared.
JSON节点 NodeTable::Record(size_t k) const {
    const StoredNode& node = nodes_[k];
    return JSON节点{std::string(Name(node)), std::string(Value(node)), node.depth, node.type,
                    node.parentKind};
}

std::vector<JSON节点> NodeTable::Records(size_t begin, size_t end) const {
    std::vector<JSON节点> records;
    // Expects begin <= end <= size(); the difference is used directly as the reserve count.
    records.reserve(end - begin);
    for (size_t k = begin; k < end; ++k) {
        records.push_back(Record(k));
    }
    return records;
}

StoredNode NodeTable::Store(const JSON节点& record) {
    StoredNode node;
    SetName(node, record.名称);
    SetValue(node, record.值);
    node.depth = record.层级;
    node.type = record.类型;
    node.parentKind = record.父类型;
    return node;
}

void NodeTable::Assign(const std::vector<JSON节点>& records) {
    // Each record owns its strings, so clearing the old pool first loses no text.
    Clear();
    nodes_.reserve(records.size());
    for (const JSON节点& record : records) {
        nodes_.push_back(Store(record));
    }
}

void NodeTable::Reserve(size_t nodes, size_t textBytes) {
    nodes_.reserve(nodes);
    pool_.reserve(textBytes);
}

// Clears the pool as well, so any view returned by Name or Value becomes invalid.
void NodeTable::Clear() {
    nodes_.clear();
    pool_.clear();
}

}  // namespace corvane::json_detail
