/*
 * Byte-level checks on document text: a loose number test, a parser for plain or bracketed
 * indexes, and helpers that lower ASCII letters, drop spaces and spell element names.
 */
#include "web/json/json_text_rules.h"

#include <cstdint>

namespace corvane {
namespace {

bool IsDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

bool JSON_是否数值(std::string_view 文本) {
    if (文本.empty() || (文本[0] != '-' && !IsDigit(文本[0]))) {
        return false;
    }
    bool seenPoint = false;
    bool seenExponent = false;
    const size_t last = 文本.size() - 1;
    for (size_t i = 1; i < 文本.size(); ++i) {
        const char byte = 文本[i];
        if (IsDigit(byte)) {
            continue;
        }
        // A point is allowed once, before any exponent and not as the last byte, so 1.5 passes and
        // 1.5. fails.
        if (byte == '.' && !seenPoint && !seenExponent && i != last) {
            seenPoint = true;
            continue;
        }
        // An exponent needs its sign and at least one byte after it, so 1e+5 passes and 1e+ fails;
        // any later byte must be a digit, since neither a point nor another exponent is accepted
        // past it.
        if ((byte == 'e' || byte == 'E') && !seenExponent && last - i >= 2 &&
            (文本[i + 1] == '+' || 文本[i + 1] == '-')) {
            seenExponent = true;
            ++i;  // the sign
            continue;
        }
        return false;
    }
    return true;
}

int JSON_取下标(std::string_view 文本) {
    if (文本.empty()) {
        return -1;
    }
    if (!IsDigit(文本.front())) {
        // A bracketed form loses its first and last byte only when it has room for a digit and
        // does not end in one, so [12] gives 12 and [12 gives -1.
        if (文本.size() < 3 || IsDigit(文本.back())) {
            return -1;
        }
        文本 = 文本.substr(1, 文本.size() - 2);
    }
    // Zero alone is allowed, 012 is not.
    if (文本.empty() || (文本.size() > 1 && 文本[0] == '0')) {
        return -1;
    }
    int64_t value = 0;
    for (const char byte : 文本) {
        if (!IsDigit(byte)) {
            return -1;
        }
        value = value * 10 + (byte - '0');
        // The 64-bit sum is checked after each digit, so 2147483648 gives -1 before anything can
        // overflow.
        if (value > INT32_MAX) {
            return -1;
        }
    }
    return static_cast<int>(value);
}

namespace json_detail {

std::string LowerAscii(std::string_view text) {
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i) {
        const auto byte = static_cast<unsigned char>(result[i]);
        // A lead byte followed by a trail byte is stepped over together with it, so the trail byte
        // is never lowered.
        if (IsLeadByte(byte) && i + 1 < result.size() &&
            IsTrailByte(static_cast<unsigned char>(result[i + 1]))) {
            ++i;
        } else if (byte >= 'A' && byte <= 'Z') {
            result[i] = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return result;
}

std::string WithoutSpaces(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char byte : text) {
        if (byte != ' ') {
            result.push_back(byte);
        }
    }
    return result;
}

std::string ElementName(long long index) {
    return "[" + std::to_string(index) + "]";
}

}  // namespace json_detail
}  // namespace corvane
