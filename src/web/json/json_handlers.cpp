// The parser's state handlers: what each state does with one byte, node creation and the
// closing of containers.
#include "web/json/json_document.h"
#include "web/json/json_messages.h"

#include <charconv>
#include <string>

namespace corvane {
namespace {

using json_detail::ErrorMessage;
using json_detail::IsLeadByte;
using json_detail::IsTrailByte;
using json_detail::IsWhitespace;
using json_detail::WrappingIncrement;

}  // namespace

// Records the code and message, with the count of bytes processed so far as the position; a later
// error replaces an earlier one.
void JSON文档::RaiseError(int code, std::string message) {
    错误码_ = code;
    错误位置_ = 已处理字节数_;
    错误信息_ = std::move(message);
}

// On an empty table, returns a scratch node cleared on each call, so handlers can write to the
// last node without checking; such writes are lost.
json_detail::StoredNode& JSON文档::LastNode() {
    if (节点表_.empty()) {
        废弃节点_ = json_detail::StoredNode{};
        return 废弃节点_;
    }
    return 节点表_.back();
}

uint8_t JSON文档::TopState() const {
    return 状态栈_.empty() ? 0 : 状态栈_.back();
}

// Replaces the current state, pushing it only when the stack is empty, so a handler changes phase
// without adding a nesting level.
void JSON文档::SetTopState(uint8_t state) {
    if (状态栈_.empty()) {
        状态栈_.push_back(state);
    } else {
        状态栈_.back() = state;
    }
}

// The state stack and the node-number stack grow together in 新建节点 and shrink together here; either
// may already be empty.
void JSON文档::Pop() {
    if (!状态栈_.empty()) {
        状态栈_.pop_back();
    }
    if (!集_节点索引组.empty()) {
        集_节点索引组.pop_back();
    }
}

// Grows the vector with zeros on demand: depth 3 on a one-entry vector resizes it to four.
int32_t& JSON文档::Counter(std::vector<int32_t>& counters, int32_t depth) {
    if (depth < 0) {
        废弃计数_ = 0;  // a depth below 0 only follows a mangled table
        return 废弃计数_;
    }
    if (static_cast<size_t>(depth) >= counters.size()) {
        counters.resize(static_cast<size_t>(depth) + 1, 0);
    }
    return counters[static_cast<size_t>(depth)];
}

// Reads the member count from the counter of the current depth, resetting it to 0 for the next
// container at that depth, and writes it as "{ n }" or "[ n ]". The depth then drops, both stacks
// pop, and 分隔状态_ 1 marks a finished value.
void JSON文档::CloseContainer(bool isObject) {
    const int n = 取当前节点索引();
    if (n == 0) {
        return;
    }
    std::vector<int32_t>& counters = isObject ? 对象计数_ : 数组计数_;
    int32_t members = 0;
    if (当前层级_ >= 0 && static_cast<size_t>(当前层级_) < counters.size()) {
        members = counters[static_cast<size_t>(当前层级_)];
        counters[static_cast<size_t>(当前层级_)] = 0;
    }
    char value[32] = {isObject ? '{' : '[', ' '};
    char* end = std::to_chars(value + 2, value + sizeof(value) - 2, members).ptr;
    *end++ = ' ';
    *end++ = isObject ? '}' : ']';
    节点表_.SetValue(节点表_[static_cast<size_t>(n) - 1],
                     std::string_view(value, static_cast<size_t>(end - value)));
    当前层级_ -= 1;
    Pop();
    分隔状态_ = 1;
}

// The buffer, escapes still in written form, becomes the last node's value; the escape and
// double-byte flags are cleared for the next string.
void JSON文档::EndString() {
    节点表_.SetValue(LastNode(), 文本缓冲_);
    Pop();
    分隔状态_ = 1;
    转义待定_ = false;
    双字节待定_ = false;
}

// 1-based number of the node being filled, from the top of the node-number stack; 0 when the stack
// is empty or the number lies outside the table, which raises an error only in strict mode.
int JSON文档::取当前节点索引() {
    if (集_节点索引组.empty()) {
        if (严格_) {
            RaiseError(json_detail::kErrorNoCurrentNode,
                       ErrorMessage(json_detail::kErrorNoCurrentNode));
        }
        return 0;
    }
    const int32_t n = 集_节点索引组.back();
    if (n < 1 || static_cast<size_t>(n) > 节点表_.size()) {
        if (严格_) {
            RaiseError(json_detail::kErrorNodeOutOfRange,
                       ErrorMessage(json_detail::kErrorNodeOutOfRange));
        }
        return 0;
    }
    return n;
}

// Pushes the kind on the state stack, appends a blank record and pushes its 1-based number on the
// node-number stack, so the stacks stay in step until Pop.
void JSON文档::新建节点(uint8_t 种类) {
    TableChanged();
    const uint8_t parentState = TopState();
    状态栈_.push_back(种类);
    json_detail::StoredNode& node = 节点表_.Nodes().emplace_back();
    auto nameAsElement = [&](int32_t depth) {
        int32_t& counter = Counter(数组计数_, depth);
        WrappingIncrement(counter);
        char name[24];
        name[0] = '[';
        // The counter is incremented before use, so names start at "[0]": the third element gets
        // counter 3 and the name "[2]". Values and objects opened in the same array share this
        // counter.
        char* end =
            std::to_chars(name + 1, name + sizeof(name) - 1, static_cast<int64_t>(counter) - 1).ptr;
        *end++ = ']';
        节点表_.SetName(node, std::string_view(name, static_cast<size_t>(end - name)));
        node.parentKind = JSON父类型_数组;
    };
    if (种类 == k对象值_准备获取 && parentState == k方括号) {
        nameAsElement(当前层级_);
    } else if (种类 == k大括号) {
        node.type = JSON类型_对象;
        node.depth = 当前层级_;
        当前层级_ += 1;
        节点表_.SetValue(node, "{ 0 }");
        if (parentState == k方括号) {
            nameAsElement(node.depth);
        }
    } else if (种类 == k方括号) {
        node.type = JSON类型_数组;
        当前层级_ += 1;
        节点表_.SetValue(node, "[ 0 ]");
    } else if (种类 == k对象名_获取 && parentState == k大括号) {
        WrappingIncrement(Counter(对象计数_, 当前层级_));
        node.parentKind = JSON父类型_对象;
    }
    if (node.depth == 0) {
        node.depth = 当前层级_;
    }
    文本缓冲_.clear();
    集_节点索引组.push_back(static_cast<int32_t>(节点表_.size()));
    if (节点表_.size() > kMostJsonNodes) {
        // In either mode: the node is complete, so the state stays consistent, and the parse
        // stops at the next byte.
        RaiseError(json_detail::kErrorTooManyNodes,
                   ErrorMessage(json_detail::kErrorTooManyNodes, {std::to_string(kMostJsonNodes)}));
    }
}

// Handles a byte inside an object, between members. 分隔状态_ is 1 just after a member and 2 just
// after a comma; strict mode uses it to find missing or trailing commas.
void JSON文档::大括号(uint8_t 字节) {
    TableChanged();
    switch (字节) {
        case '"':
            if (严格_ && 分隔状态_ == 1) {
                return RaiseError(json_detail::kErrorMissingComma,
                                  ErrorMessage(json_detail::kErrorMissingComma));
            }
            名称无引号_ = false;
            return 新建节点(k对象名_获取);
        case '}':
        case ']':
            if (严格_ && 字节 == ']') {
                return RaiseError(json_detail::kErrorObjectClosedByBracket,
                                  ErrorMessage(json_detail::kErrorObjectClosedByBracket));
            }
            if (分隔状态_ == 2) {
                if (严格_) {
                    return RaiseError(json_detail::kErrorObjectTrailingComma,
                                      ErrorMessage(json_detail::kErrorObjectTrailingComma));
                }
                // A comma before the closer: a member with an empty name and no value.
                新建节点(k对象名_获取);
                名称无引号_ = true;
                // With 名称无引号_ set, the comma ends this empty bare name at once, giving the member
                // no value.
                对象名_获取(',');
            }
            return CloseContainer(true);
        case ',':
            if (分隔状态_ == 1) {
                分隔状态_ = 2;
                return;
            }
            if (严格_) {
                return RaiseError(json_detail::kErrorCommaWithoutMember,
                                  ErrorMessage(json_detail::kErrorCommaWithoutMember));
            }
            break;  // lenient: the comma starts a name
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            return;
        default:
            if (严格_) {
                return RaiseError(json_detail::kErrorBadMemberStart,
                                  ErrorMessage(json_detail::kErrorBadMemberStart));
            }
            break;
    }
    新建节点(k对象名_获取);
    // Any other byte starts a bare name holding that byte. A comma instead starts a name read like
    // a quoted one, which ends only at a quote or a line break.
    名称无引号_ = 字节 != ',';
    对象名_获取(字节);
}

void JSON文档::对象名_获取(uint8_t 字节) {
    TableChanged();
    if (名称无引号_ && (字节 == ',' || 字节 == '}' || 字节 == ']')) {
        // A bare name ended by a separator: the member has no value.
        节点表_.SetName(LastNode(), 文本缓冲_);
        SetTopState(k对象值_准备获取);
        // ']' is passed on as '}' because 对象值_准备获取 closes the enclosing object only for '}'.
        return 对象值_准备获取(字节 == ']' ? '}' : 字节);
    }
    if (严格_ && (字节 == '\t' || 字节 == '\n' || 字节 == '\r')) {
        return RaiseError(json_detail::kErrorControlInName,
                          ErrorMessage(json_detail::kErrorControlInName));
    }
    if (字节 == '"' || 字节 == '\n' || 字节 == '\r' || (名称无引号_ && 字节 == ':')) {
        节点表_.SetName(LastNode(), 文本缓冲_);
        // After a bare name the colon is already consumed, so the next byte goes to 对象值_等待冒号,
        // which in lenient mode takes it as the value.
        SetTopState(k对象值_等待冒号);
        return;
    }
    if (字节 == '\t') {
        // A tab is stored as the two characters \t, keeping the name in escaped form.
        文本缓冲_ += "\\t";
        return;
    }
    文本缓冲_.push_back(static_cast<char>(字节));
}

void JSON文档::对象值_等待冒号(uint8_t 字节) {
    TableChanged();
    if (字节 == ':') {
        return SetTopState(k对象值_准备获取);
    }
    if (IsWhitespace(字节)) {
        return;
    }
    if (严格_) {
        return RaiseError(json_detail::kErrorMissingColon,
                          ErrorMessage(json_detail::kErrorMissingColon));
    }
    SetTopState(k对象值_准备获取);
    对象值_准备获取(字节);
}

// Handles a byte inside an array, between elements. '{' opens an object element directly; any
// other value byte, '[' and '"' included, creates an element and hands the byte to 对象值_准备获取.
void JSON文档::方括号(uint8_t 字节) {
    TableChanged();
    switch (字节) {
        case '{':
            分隔状态_ = 0;
            return 新建节点(k大括号);
        case ']':
        case '}':
            if (严格_ && 字节 == '}') {
                return RaiseError(json_detail::kErrorArrayClosedByBrace,
                                  ErrorMessage(json_detail::kErrorArrayClosedByBrace));
            }
            if (分隔状态_ == 2) {
                if (严格_) {
                    return RaiseError(json_detail::kErrorArrayTrailingComma,
                                      ErrorMessage(json_detail::kErrorArrayTrailingComma));
                }
                // A comma before the closer: an empty element. It is ended with the array's own
                // closer even when a "}" arrived, which would otherwise close the enclosing
                // container as well.
                新建节点(k对象值_准备获取);
                对象值_准备获取(']');
            }
            return CloseContainer(false);
        case ',':
            if (严格_ && 分隔状态_ != 1) {
                return RaiseError(json_detail::kErrorCommaWithoutElement,
                                  ErrorMessage(json_detail::kErrorCommaWithoutElement));
            }
            if (分隔状态_ == 1) {
                分隔状态_ = 2;
                return;
            }
            新建节点(k对象值_准备获取);  // a comma with no element before it: an empty element
            return 对象值_准备获取(',');
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            return;
        default:
            if (严格_ && 分隔状态_ == 1) {
                return RaiseError(json_detail::kErrorMissingElementComma,
                                  ErrorMessage(json_detail::kErrorMissingElementComma));
            }
            新建节点(k对象值_准备获取);
            return 对象值_准备获取(字节);
    }
}

// Reads the first byte of a value whose node already exists: '{' or '[' turns that node into a
// container in place, '"' starts a string, a separator means no value, and any other byte starts a
// bare token.
void JSON文档::对象值_准备获取(uint8_t 字节) {
    TableChanged();
    switch (字节) {
        case '{':
            分隔状态_ = 0;
            文本缓冲_.clear();
            SetTopState(k大括号);
            LastNode().type = JSON类型_对象;
            当前层级_ += 1;
            return;
        case '[':
            分隔状态_ = 0;
            文本缓冲_.clear();
            LastNode().type = JSON类型_数组;
            SetTopState(k方括号);
            当前层级_ += 1;
            return;
        case ',':
        case '}':
        case ']': {
            if (严格_ && 分隔状态_ == 2) {
                const char found = static_cast<char>(字节);
                return RaiseError(
                    json_detail::kErrorMissingValue,
                    ErrorMessage(json_detail::kErrorMissingValue, {std::string_view(&found, 1)}));
            }
            // A missing value becomes null with empty value text; only '}' is forwarded to 大括号 to
            // close the enclosing object.
            json_detail::StoredNode& node = LastNode();
            node.type = JSON类型_空;
            node.valueLength = 0;
            Pop();
            if (字节 == '}') {
                大括号('}');
            }
            // A comma leaves another member or element expected; anything else counts as a
            // completed value.
            分隔状态_ = 字节 == ',' ? 2 : 1;
            return;
        }
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            return;
        case '"':
            分隔状态_ = 0;
            文本缓冲_.clear();
            LastNode().type = JSON类型_文本;
            SetTopState(k对象值_获取文本);
            return;
        default:
            分隔状态_ = 0;
            文本缓冲_.clear();
            文本缓冲_.push_back(static_cast<char>(字节));
            SetTopState(k对象值_获取其他);
            return;
    }
}

// Spaces and tabs inside a bare token are dropped, so "1 2" reads as "12"; a separator or line
// break ends it and sets the node's type.
void JSON文档::对象值_获取其他(uint8_t 字节) {
    TableChanged();
    switch (字节) {
        case ' ':
        case '\t':
            return;
        case ',':
        case '}':
        case ']':
        case '\n':
        case '\r':
            break;
        default:
            文本缓冲_.push_back(static_cast<char>(字节));
            return;
    }
    std::string value = 文本缓冲_;
    json_detail::StoredNode& node = LastNode();
    if (JSON_是否数值(value)) {
        node.type = JSON类型_数值;
    } else {
        if (!严格_) {
            // Lenient mode lower-cases the token, so "TRUE" is a logic value; an unknown token is
            // stored lower-cased too.
            value = json_detail::LowerAscii(value);
        }
        if (value == "true" || value == "false") {
            node.type = JSON类型_逻辑;
        } else if (value == "null" || (value.empty() && !严格_)) {
            node.type = JSON类型_空;
        } else if (严格_) {
            node.type = JSON类型_未定;
            return RaiseError(json_detail::kErrorUnknownToken,
                              ErrorMessage(json_detail::kErrorUnknownToken, {value}));
        } else {
            node.type = JSON类型_未定;
        }
    }
    节点表_.SetValue(node, value);
    uint8_t closer = 字节;
    // The closer is checked against the container just below this value's state on the stack.
    // Lenient mode swaps a wrong closer for the right one, so "[1}" closes the array.
    if ((字节 == '}' || 字节 == ']') && 状态栈_.size() >= 2) {
        const uint8_t enclosing = 状态栈_[状态栈_.size() - 2];
        const uint8_t expected = enclosing == k大括号 ? '}' : enclosing == k方括号 ? ']' : 字节;
        if (expected != 字节) {
            if (严格_) {
                const char received = static_cast<char>(字节);
                const char wanted = static_cast<char>(expected);
                return RaiseError(
                    json_detail::kErrorMismatchedCloser,
                    ErrorMessage(json_detail::kErrorMismatchedCloser,
                                 {json_detail::ContainerWord(enclosing == k大括号),
                                  std::string_view(&received, 1), std::string_view(&wanted, 1)}));
            }
            closer = expected;
        }
    }
    // The value's state is popped first, so the closer reaches the container's own handler.
    Pop();
    if (closer == '}') {
        大括号('}');
    } else if (closer == ']') {
        方括号(']');
    }
    分隔状态_ = 字节 == ',' ? 2 : 1;
}

// Collects a quoted value into 文本缓冲_, keeping escapes in written form and tracking whether the
// last byte was an unpaired backslash or a lead byte.
void JSON文档::对象值_获取文本(uint8_t 字节) {
    TableChanged();
    if (双字节待定_) {
        双字节待定_ = false;
        if (IsTrailByte(字节)) {
            // The second byte of a character, even when it equals a backslash.
            文本缓冲_.push_back(static_cast<char>(字节));
            return;
        }
    }
    // A quote ends the string unless an odd run of backslashes precedes it.
    if (字节 == '"' && !转义待定_) {
        return EndString();
    }
    if (严格_ && (字节 == '\t' || 字节 == '\n' || 字节 == '\r')) {
        return RaiseError(json_detail::kErrorControlInString,
                          ErrorMessage(json_detail::kErrorControlInString));
    }
    // In lenient mode a line break ends an unclosed string.
    if (字节 == '\n' || 字节 == '\r') {
        return EndString();
    }
    if (字节 == '\t') {
        文本缓冲_ += "\\t";
        转义待定_ = false;  // the value now ends in "t"
        return;
    }
    文本缓冲_.push_back(static_cast<char>(字节));
    if (字节 == '\\') {
        // Toggling makes backslashes cancel in pairs: after two backslashes the next quote ends
        // the string, after one it does not.
        转义待定_ = !转义待定_;
    } else {
        转义待定_ = false;
        // A lead byte marks the next byte for the trail-byte test, which runs before any special
        // meaning is given to it.
        双字节待定_ = IsLeadByte(字节);
    }
}

}  // namespace corvane
