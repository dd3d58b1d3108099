/*
 * Implements the lifetime members of JSON文档 and a few read-only queries over its parser state and
 * node table. Copy and move carry every parser field, so a document in the middle of a fed parse
 * continues where its source stopped. The path index 索引_ is never transferred; Index() rebuilds it
 * lazily on the next query. A move leaves its source reset through 初始化, and every reset or
 * move-assignment drops the index through TableChanged.
 */
#include "web/json/json_document.h"

#include <utility>

namespace corvane {

JSON文档::JSON文档() = default;
JSON文档::~JSON文档() = default;

// Copies are deep: the tables are values. The index is not copied; each copy builds its own.
JSON文档::JSON文档(const JSON文档& other)
    : 节点表_(other.节点表_),
      集_节点索引组(other.集_节点索引组),
      状态栈_(other.状态栈_),
      数组计数_(other.数组计数_),
      对象计数_(other.对象计数_),
      当前层级_(other.当前层级_),
      转义待定_(other.转义待定_),
      文本缓冲_(other.文本缓冲_),
      名称无引号_(other.名称无引号_),
      严格_(other.严格_),
      已处理字节数_(other.已处理字节数_),
      错误位置_(other.错误位置_),
      错误码_(other.错误码_),
      错误信息_(other.错误信息_),
      分隔状态_(other.分隔状态_),
      顶级命名_(other.顶级命名_),
      行_(other.行_),
      列_(other.列_),
      双字节待定_(other.双字节待定_) {}

// The copy is built first, so a copy that throws leaves *this untouched before the noexcept move
// takes over.
JSON文档& JSON文档::operator=(const JSON文档& other) {
    if (this != &other) {
        JSON文档 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSON文档::JSON文档(JSON文档&& other) noexcept
    : 节点表_(std::move(other.节点表_)),
      集_节点索引组(std::move(other.集_节点索引组)),
      状态栈_(std::move(other.状态栈_)),
      数组计数_(std::move(other.数组计数_)),
      对象计数_(std::move(other.对象计数_)),
      当前层级_(other.当前层级_),
      转义待定_(other.转义待定_),
      文本缓冲_(std::move(other.文本缓冲_)),
      名称无引号_(other.名称无引号_),
      严格_(other.严格_),
      已处理字节数_(other.已处理字节数_),
      错误位置_(other.错误位置_),
      错误码_(other.错误码_),
      错误信息_(std::move(other.错误信息_)),
      分隔状态_(other.分隔状态_),
      顶级命名_(other.顶级命名_),
      行_(other.行_),
      列_(other.列_),
      双字节待定_(other.双字节待定_) {
    other.初始化();
}

JSON文档& JSON文档::operator=(JSON文档&& other) noexcept {
    if (this != &other) {
        节点表_ = std::move(other.节点表_);
        集_节点索引组 = std::move(other.集_节点索引组);
        状态栈_ = std::move(other.状态栈_);
        数组计数_ = std::move(other.数组计数_);
        对象计数_ = std::move(other.对象计数_);
        当前层级_ = other.当前层级_;
        转义待定_ = other.转义待定_;
        文本缓冲_ = std::move(other.文本缓冲_);
        名称无引号_ = other.名称无引号_;
        严格_ = other.严格_;
        已处理字节数_ = other.已处理字节数_;
        错误位置_ = other.错误位置_;
        错误码_ = other.错误码_;
        错误信息_ = std::move(other.错误信息_);
        分隔状态_ = other.分隔状态_;
        顶级命名_ = other.顶级命名_;
        行_ = other.行_;
        列_ = other.列_;
        双字节待定_ = other.双字节待定_;
        // The moved-in table no longer matches any index built for the old one, so that index is
        // invalidated.
        TableChanged();
        other.初始化();
    }
    return *this;
}

void JSON文档::初始化() {
    节点表_.Clear();
    集_节点索引组.clear();
    状态栈_.clear();
    数组计数_.clear();
    对象计数_.clear();
    当前层级_ = 0;
    转义待定_ = false;
    文本缓冲_.clear();
    名称无引号_ = false;
    严格_ = false;
    已处理字节数_ = 0;
    错误位置_ = 0;
    错误码_ = 0;
    错误信息_.clear();
    分隔状态_ = 0;
    顶级命名_ = false;
    行_ = 0;
    列_ = 0;
    双字节待定_ = false;
    TableChanged();
}

int JSON文档::取节点数() const {
    return static_cast<int>(节点表_.size());
}

// Each out pointer may be null to skip that value; the return is the error code, 0 for none.
int JSON文档::取错误信息(std::string* 信息, int* 位置, int* 行, int* 列) const {
    if (信息 != nullptr) {
        *信息 = 错误信息_;
    }
    if (位置 != nullptr) {
        *位置 = 错误位置_;
    }
    if (行 != nullptr) {
        *行 = 行_;
    }
    if (列 != nullptr) {
        *列 = 列_;
    }
    return 错误码_;
}

bool JSON文档::是否完整() const {
    if (节点表_.empty()) {
        return false;
    }
    if (状态栈_.empty()) {
        return true;
    }
    // An open state stack still counts as complete in top-level naming mode when only the
    // outermost state remains and the first node's parent kind is object.
    return 状态栈_.size() == 1 && 顶级命名_ && 节点表_[0].parentKind == JSON父类型_对象;
}

json_detail::PathIndex& JSON文档::Index() const {
    // The index is built on demand from the current table; const queries can build it because 索引_
    // is mutable.
    if (!索引_.Valid()) {
        索引_.Build(节点表_);
    }
    return 索引_;
}

}  // namespace corvane
