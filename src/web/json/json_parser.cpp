// The byte-at-a-time parser: feeding bytes, whole texts and automatic completion. The state
// handlers are in json_handlers.cpp.
#include "web/json/json_document.h"
#include "web/json/json_messages.h"

#include <algorithm>
#include <string>

namespace corvane {
namespace {

using json_detail::ErrorMessage;
using json_detail::IsLeadByte;
using json_detail::IsTrailByte;
using json_detail::IsWhitespace;
using json_detail::WrappingIncrement;

std::string_view UpToFirstZero(std::string_view text) {
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

}  // namespace

int JSON文档::解析(std::string_view 文本, bool 严格, bool 顶级命名) {
    return 解析字节集(UpToFirstZero(文本), 严格, 顶级命名);
}

int JSON文档::解析字节集(std::string_view 字节集, bool 严格, bool 顶级命名) {
    初始化();
    严格_ = 严格;
    // A node takes a few dozen bytes of text in real replies, and the texts of the nodes take
    // about as many bytes as the reply. Reserving that much saves regrowth copies; pages that
    // stay unused are never touched. The caps keep a huge text from asking for a huge block.
    constexpr size_t kMostNodesReserved = size_t{1} << 21;
    constexpr size_t kMostTextReserved = size_t{64} << 20;
    节点表_.Reserve(std::min(字节集.size() / 8, kMostNodesReserved),
                    std::min(字节集.size(), kMostTextReserved));
    (void)加入json字节集(字节集, std::nullopt, 顶级命名);
    补全结束符();
    return 错误码_;
}

int JSON文档::加入json文本(std::string_view 文本, std::optional<bool> 严格,
                           std::optional<bool> 顶级命名) {
    return 加入json字节集(UpToFirstZero(文本), 严格, 顶级命名);
}

int JSON文档::加入json字节集(std::string_view 字节集, std::optional<bool> 严格,
                             std::optional<bool> 顶级命名) {
    TableChanged();
    if (节点表_.empty()) {
        顶级命名_ = 顶级命名.value_or(false);
    }
    if (严格.has_value()) {
        严格_ = *严格;
    }
    size_t i = 0;
    while (i < 字节集.size()) {
        if (错误位置_ != 0) {
            补全结束符();
            return 错误码_;
        }
        if (!状态栈_.empty()) {
            const size_t taken = FeedRun(字节集, i);
            if (taken > 0) {
                i += taken;
                continue;
            }
        }
        FeedByte(static_cast<uint8_t>(字节集[i]));
        ++i;
    }
    if (错误码_ != 0) {
        补全结束符();
    }
    return 错误码_;
}

// Takes a run of bytes that the handler of the top state would only append to the token, in
// one step: the plain bytes of a string value (printable ASCII other than the quote and the
// backslash, and whole double-byte characters), of a quoted member name, or of a bare value.
// Exactly what the handler would do byte by byte; 0 when the next byte needs the handler.
size_t JSON文档::FeedRun(std::string_view bytes, size_t start) {
    size_t end = start;
    switch (状态栈_.back()) {
        case k对象值_获取文本:
            if (转义待定_ || 双字节待定_) {
                return 0;
            }
            while (end < bytes.size()) {
                const auto byte = static_cast<uint8_t>(bytes[end]);
                if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
                    ++end;
                } else if (IsLeadByte(byte) && end + 1 < bytes.size() &&
                           IsTrailByte(static_cast<uint8_t>(bytes[end + 1]))) {
                    end += 2;
                } else {
                    break;
                }
            }
            break;
        case k对象名_获取:
            if (名称无引号_) {
                return 0;
            }
            while (end < bytes.size()) {
                const char byte = bytes[end];
                if (byte == '"' || byte == '\t' || byte == '\n' || byte == '\r') {
                    break;
                }
                ++end;
            }
            break;
        case k对象值_获取其他:
            while (end < bytes.size()) {
                const char byte = bytes[end];
                if (byte == ',' || byte == '}' || byte == ']' || byte == ' ' || byte == '\t' ||
                    byte == '\n' || byte == '\r') {
                    break;
                }
                ++end;
            }
            break;
        default:
            return 0;
    }
    const size_t taken = end - start;
    if (taken > 0) {
        文本缓冲_.append(bytes.substr(start, taken));
        // No line feed or carriage return in the run: every byte counts as a column.
        已处理字节数_ = static_cast<int32_t>(static_cast<uint32_t>(已处理字节数_) + taken);
        列_ = static_cast<int32_t>(static_cast<uint32_t>(列_) + taken);
    }
    return taken;
}

void JSON文档::FeedByte(uint8_t byte) {
    if (byte == '\n') {
        WrappingIncrement(行_);
        列_ = 0;
    } else if (byte != '\r') {
        WrappingIncrement(列_);
    }
    WrappingIncrement(已处理字节数_);

    if (!状态栈_.empty()) {
        switch (状态栈_.back()) {
            case k大括号:
                return 大括号(byte);
            case k方括号:
                return 方括号(byte);
            case k对象名_获取:
                return 对象名_获取(byte);
            case k对象值_等待冒号:
                return 对象值_等待冒号(byte);
            case k对象值_准备获取:
                return 对象值_准备获取(byte);
            case k对象值_获取文本:
                return 对象值_获取文本(byte);
            case k对象值_获取其他:
                return 对象值_获取其他(byte);
            default:
                return;
        }
    }
    if (节点表_.empty()) {
        if (byte == '{' || byte == '[') {
            json_detail::StoredNode root;
            root.depth = 1;
            root.type = byte == '{' ? JSON类型_对象 : JSON类型_数组;
            节点表_.Nodes().push_back(root);
            集_节点索引组.assign(2, 1);  // a base entry and the root's own
            当前层级_ = 2;
            分隔状态_ = 0;
            状态栈_.push_back(byte == '{' ? k大括号 : k方括号);
        } else if (byte == '"' && 顶级命名_) {
            // Named members without enclosing braces: an object without a node of its own.
            分隔状态_ = 0;
            状态栈_.push_back(k大括号);
            当前层级_ = 1;
            新建节点(k对象名_获取);
        } else if (严格_ && !IsWhitespace(byte)) {
            RaiseError(json_detail::kErrorBadStart, ErrorMessage(json_detail::kErrorBadStart));
        }
        return;  // leading junk such as a JSONP name is skipped in lenient mode
    }
    if (!IsWhitespace(byte)) {
        RaiseError(json_detail::kErrorAfterEnd, ErrorMessage(json_detail::kErrorAfterEnd));
    }
}

bool JSON文档::补全结束符() {
    if (节点表_.empty()) {
        return false;
    }
    TableChanged();
    const bool strict = 严格_;
    严格_ = false;
    const size_t keep = 顶级命名_ && 节点表_[0].parentKind == JSON父类型_对象 ? 1 : 0;
    const size_t open = 状态栈_.size() > keep ? 状态栈_.size() - keep : 0;
    for (size_t step = 0; step < open && 状态栈_.size() > keep; ++step) {
        switch (状态栈_.back()) {
            case k大括号:
                大括号('}');
                break;
            case k方括号:
                方括号(']');
                break;
            case k对象值_获取其他:
                对象值_获取其他('\r');
                break;
            case k对象名_获取:
                if (转义待定_) {
                    对象名_获取('\\');
                }
                对象名_获取('"');
                break;
            case k对象值_等待冒号:
                对象值_等待冒号(':');
                break;
            case k对象值_准备获取:
                对象值_准备获取('\r');  // ignored: a member cut after its colon stays open
                break;
            case k对象值_获取文本:
                if (转义待定_) {
                    对象值_获取文本('\\');
                }
                对象值_获取文本('"');
                break;
            default:
                break;
        }
    }
    严格_ = strict;
    return open > 0;
}

}  // namespace corvane
