/*
 * Turns the parser's numeric error codes into readable messages in the program's code page. Format
 * gives each code a UTF-8 template, and Slots says what fills each of its %s placeholders.
 * ErrorMessage converts the template once with Utf8ToGbk and then walks it byte by byte, putting
 * quotes, CR LF or the caller's values into the placeholders in order. A code that neither switch
 * knows gives an empty message. ContainerWord converts its word the same way for use as a value of
 * error 62.
 */
#include "web/json/json_messages.h"

#include "platform/code_page.h"

#include <string_view>

namespace corvane::json_detail {
namespace {

// Formats are kept as UTF-8 and converted when an error is raised, so they are right whatever
// code page the compiler writes plain literals in. “ and ” become A1 B0 and A1 B1.
std::u8string_view Format(int code) {
    // Any code not listed falls to the default and gets an empty template, so ErrorMessage then
    // returns an empty string.
    switch (code) {
        case kErrorAfterEnd:
            return u8"JSON代码已经完毕，所有对象括号已匹配完毕，若要重新解析请先初始化。%s调用方法:"
                   u8"加入json字节集()";
        case kErrorBadStart:
            return u8"JSON代码起始文本应该以大括号%s{%s或者方括号%s[%s开头%s调用方法:"
                   u8"加入json字节集()";
        case kErrorMissingComma:
            return u8"对象间的成员需要以逗号%s,%s隔开。%s调用方法:大括号()";
        case kErrorObjectClosedByBracket:
            return u8"对象结束符无法匹配，不应该为：],而应该为：}%s调用方法:大括号()";
        case kErrorCommaWithoutMember:
            return u8"对象%s{ "
                   u8"}%s内定义了成员但该成员没有给定名称,或者是多给了逗号%s,%s%s调用方法:大括号()";
        case kErrorBadMemberStart:
            return u8"对象大括号内%s{ }%s后面仅仅可以出现空字符或者引号%s%s%s%s调用方法:大括号()";
        case kErrorObjectTrailingComma:
            return u8"对象结束时发现多给了逗号：%s,%s，或者是成员未命名与赋值。%s调用方法:大括号()";
        case kErrorControlInName:
            return u8"成员名中不允许出现换行、回车、制表符(请用 \\r \\n \\t "
                   u8"代替)%s调用方法:对象名_获取()";
        case kErrorMissingColon:
            return u8"成员值前缺少冒号%s:%s，成员名后只允许出现冒号。%s调用方法:对象值_等待冒号()";
        case kErrorArrayClosedByBrace:
            return u8"数组结束符无法匹配，不应该为：},而应该为：]%s调用方法:方括号()";
        case kErrorMissingElementComma:
            return u8"数组成员间缺少逗号分隔%s调用方法:方括号()";
        case kErrorCommaWithoutElement:
            return u8"获取对象值时发现成员结束符%s, "
                   u8"%s，不允许成员值全空(空类型请赋予%snull%s)%s调用方法:方括号()";
        case kErrorArrayTrailingComma:
            return u8"数组结束时发现多给了逗号：%s,%s，或者是成员未赋值，注意：不允许成员值全空("
                   u8"空类型请赋予%snull%s)。%s调用方法:方括号()";
        case kErrorMissingValue:
            return u8"获取对象值时发现成员结束符%s%s%s，不允许成员值全空(空类型请赋予%snull%s)%"
                   u8"s调用方法:对象值_准备获取()";
        case kErrorUnknownToken:
            return u8"成员值类型无法确定，可能缺少引号或者大小写错误，("
                   u8"注意：逻辑型\\空null类型只接受小写)，错误值：%s%s调用方法:对象值_获取其他()";
        case kErrorMismatchedCloser:
            return u8"%s结束符无法匹配，不应该为：%s,而应该为：%s%s调用方法:对象值_获取其他()";
        case kErrorControlInString:
            return u8"文本中不允许包含回车、换行、制表符，应分别用\\r \\n \\t "
                   u8"代替%s调用方法:对象值_获取文本()";
        case kErrorNoCurrentNode:
            return u8"JSON顶级节点命名模式下,对象匹配结束后不应该出现字符:%s}%s%s调用方法:"
                   u8"取当前节点索引()";
        case kErrorNodeOutOfRange:
            return u8"严重错误！因为%s集_节点索引组[]%"
                   u8"s数组所记录的的结束符对应的节点超出了类中节点的最大值。%s可能原因：调用了%"
                   u8"s取全部节点_交换变量()%"
                   u8"s方法或其他交互变量的方法后没有再次调用该方法进行还原交换的变量所致。 "
                   u8"%s调用方法:取当前节点索引()";
        case kErrorTooManyNodes:
            return u8"节点数超过上限%s，文本过大或已损坏%s调用方法:新建节点()";
        default:
            return u8"";
    }
}

// Which placeholders of a format are filled by the caller's values ("v"); the others take the
// opening quote ("<"), the closing quote (">"), a double quote ("q") or CR LF ("n").
std::string_view Slots(int code) {
    // Each string must have one letter per %s in the matching Format entry, in order. For example,
    // error 51 has six placeholders and "<v><>n" puts the caller's byte between quotes, then
    // quotes around null, then CR LF.
    switch (code) {
        case kErrorAfterEnd:
        case kErrorObjectClosedByBracket:
        case kErrorControlInName:
        case kErrorArrayClosedByBrace:
        case kErrorMissingElementComma:
        case kErrorControlInString:
            return "n";
        case kErrorBadStart:
            return "<><>n";
        case kErrorMissingComma:
        case kErrorObjectTrailingComma:
        case kErrorMissingColon:
        case kErrorNoCurrentNode:
            return "<>n";
        case kErrorCommaWithoutMember:
        case kErrorCommaWithoutElement:
        case kErrorArrayTrailingComma:
            return "<><>n";
        case kErrorBadMemberStart:
            return "<><q>n";
        case kErrorMissingValue:
            return "<v><>n";
        case kErrorUnknownToken:
        case kErrorTooManyNodes:
            // Error 61 puts the offending token first; error 91 puts the node limit first.
            return "vn";
        case kErrorMismatchedCloser:
            // The three values are the container word, the byte found and the closer expected,
            // then CR LF.
            return "vvvn";
        case kErrorNodeOutOfRange:
            return "<>n<>n";
        default:
            return "";
    }
}

// The only route from the UTF-8 literals to the code page the rest of the program uses.
std::string Internal(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}

}  // namespace

// Values are used only by 'v' slots, left to right. Missing values leave their placeholders empty,
// and values beyond the last 'v' slot are ignored.
std::string ErrorMessage(int code, std::initializer_list<std::string_view> values) {
    const std::u8string_view format8 = Format(code);
    const std::string format =
        Internal(std::string_view(reinterpret_cast<const char*>(format8.data()), format8.size()));
    // The quote characters are converted once per call, so each quote placeholder only appends
    // bytes.
    const std::string openQuote = Internal("\xE2\x80\x9C");
    const std::string closeQuote = Internal("\xE2\x80\x9D");
    const std::string_view slots = Slots(code);
    auto value = values.begin();
    size_t slot = 0;
    std::string message;
    // The 16 extra bytes are headroom for the substitutions, not a limit; the string still grows
    // if the values are longer.
    message.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size(); ++i) {
        // "%s" is plain ASCII and never the trail of a double-byte character in these formats.
        if (format[i] != '%' || i + 1 >= format.size() || format[i + 1] != 's') {
            message.push_back(format[i]);
            continue;
        }
        // Skips the 's', so the loop's own increment moves past the whole placeholder.
        ++i;
        // A placeholder beyond the end of the slot string is treated as a value slot.
        const char kind = slot < slots.size() ? slots[slot] : 'v';
        ++slot;
        switch (kind) {
            case '<':
                message += openQuote;
                break;
            case '>':
                message += closeQuote;
                break;
            case 'q':
                message.push_back('"');
                break;
            case 'n':
                message += "\r\n";
                break;
            default:
                if (value != values.end()) {
                    message.append(*value);
                    ++value;
                }
        }
    }
    return message;
}

}  // namespace corvane::json_detail

namespace corvane::json_detail {

// The word is converted on each call, so the bytes always match those of ErrorMessage.
std::string ContainerWord(bool object) {
    const std::u8string_view word = object ? u8"对象" : u8"数组";
    return Internal(std::string_view(reinterpret_cast<const char*>(word.data()), word.size()));
}

}  // namespace corvane::json_detail
