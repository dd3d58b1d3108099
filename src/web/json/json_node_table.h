#pragma once

#include "web/json/json_node.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::json_detail {

// A node as the document keeps it. Its name and value are ranges of the table's text pool, so a
// reply of half a million nodes is held in two allocations instead of a million strings.
struct StoredNode {
    uint32_t nameStart = 0;
    uint32_t nameLength = 0;
    uint32_t valueStart = 0;
    uint32_t valueLength = 0;
    int32_t depth = 0;
    int32_t type = JSON类型_未定;
    uint8_t parentKind = JSON父类型_根;
};

// The node table: records in document order and the pool their texts live in. The pool only
// grows; a text that is replaced leaves its old bytes behind until the table is cleared.
class NodeTable {
public:
    [[nodiscard]] size_t size() const { return nodes_.size(); }
    [[nodiscard]] bool empty() const { return nodes_.empty(); }
    [[nodiscard]] StoredNode& operator[](size_t k) { return nodes_[k]; }
    [[nodiscard]] const StoredNode& operator[](size_t k) const { return nodes_[k]; }
    [[nodiscard]] StoredNode& back() { return nodes_.back(); }
    [[nodiscard]] std::vector<StoredNode>& Nodes() { return nodes_; }
    [[nodiscard]] const std::vector<StoredNode>& Nodes() const { return nodes_; }

    [[nodiscard]] std::string_view Name(const StoredNode& node) const {
        return std::string_view(pool_).substr(node.nameStart, node.nameLength);
    }
    [[nodiscard]] std::string_view Value(const StoredNode& node) const {
        return std::string_view(pool_).substr(node.valueStart, node.valueLength);
    }
    [[nodiscard]] std::string_view Name(size_t k) const { return Name(nodes_[k]); }
    [[nodiscard]] std::string_view Value(size_t k) const { return Value(nodes_[k]); }

    // The node may be any record, also one outside the table. A text that already lies in the
    // pool is referred to, not copied.
    void SetName(StoredNode& node, std::string_view text);
    void SetValue(StoredNode& node, std::string_view text);

    [[nodiscard]] JSON节点 Record(size_t k) const;
    [[nodiscard]] std::vector<JSON节点> Records(size_t begin, size_t end) const;
    // A stored node holding the record's texts (appended to the pool).
    [[nodiscard]] StoredNode Store(const JSON节点& record);
    // Replaces the whole table by the records.
    void Assign(const std::vector<JSON节点>& records);

    void Reserve(size_t nodes, size_t textBytes);
    void Clear();

private:
    struct Range {
        uint32_t start;
        uint32_t length;
    };
    [[nodiscard]] Range Keep(std::string_view text);

    std::vector<StoredNode> nodes_;
    std::string pool_;
};

}  // namespace corvane::json_detail
