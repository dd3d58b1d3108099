#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace corvane::json_detail {

// Error codes of the parser.
enum ErrorCode : int {
    kErrorAfterEnd = 1,
    kErrorBadStart = 2,
    kErrorMissingComma = 11,
    kErrorObjectClosedByBracket = 12,
    kErrorCommaWithoutMember = 13,
    kErrorBadMemberStart = 14,
    kErrorObjectTrailingComma = 15,
    kErrorControlInName = 21,
    kErrorMissingColon = 31,
    kErrorArrayClosedByBrace = 41,
    kErrorMissingElementComma = 42,
    kErrorCommaWithoutElement = 43,
    kErrorArrayTrailingComma = 44,
    kErrorMissingValue = 51,
    kErrorUnknownToken = 61,
    kErrorMismatchedCloser = 62,
    kErrorControlInString = 71,
    kErrorNoCurrentNode = 81,
    kErrorNodeOutOfRange = 82,
    kErrorTooManyNodes = 91,
};

// The message of an error code in the program's code page, its placeholders filled in order.
// The codes whose placeholders hold only quotes and CR LF need no values; 51, 61 and 62 take the
// values the parser found (the byte; the token; the kind, the byte and the expected closer).
[[nodiscard]] std::string ErrorMessage(int code,
                                       std::initializer_list<std::string_view> values = {});

}  // namespace corvane::json_detail

namespace corvane::json_detail {

// "对象" or "数组" in the program's code page, for the message of error 62.
[[nodiscard]] std::string ContainerWord(bool object);

}  // namespace corvane::json_detail
