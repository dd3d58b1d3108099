#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Type codes of a node.
enum : int32_t {
    JSON类型_未定 = 0,  // a bare token that is neither a number, a boolean nor null
    JSON类型_数值 = 1,
    JSON类型_文本 = 2,
    JSON类型_逻辑 = 3,
    JSON类型_对象 = 4,
    JSON类型_数组 = 5,
    JSON类型_空 = 6,  // null, or a member whose value was missing
};

// Parent kinds of a node.
enum : uint8_t {
    JSON父类型_根 = 0,
    JSON父类型_对象 = 4,
    JSON父类型_数组 = 5,
};

// One object member, array element or root container of a document, in document order.
struct JSON节点 {
    std::string 名称;  // member name as written (escapes kept), "[i]" for an element
    std::string 值;    // scalar text as written, or "{ N }" / "[ N ]" once a container closed
    int32_t 层级 = 0;  // the root has depth 1
    int32_t 类型 = JSON类型_未定;
    uint8_t 父类型 = JSON父类型_根;

    bool operator==(const JSON节点&) const = default;
};

}  // namespace corvane
