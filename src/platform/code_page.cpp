#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace corvane {
namespace {

std::string_view UpToFirstZero(std::string_view text) {
    const auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// One conversion with iconv; a sequence that cannot be converted is replaced by "?" and the
// conversion goes on after it, as the system conversion does with its default character.
std::string Convert(const char* to, const char* from, std::string_view input) {
    input = UpToFirstZero(input);
    std::string output;
    if (input.empty()) {
        return output;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return output;
    }
    output.reserve(input.size() * 2);
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, out - buffer);
        if (rc != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ: an invalid or unmappable sequence; EINVAL: a sequence cut short at the end.
        output.push_back('?');
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* out = buffer;
    size_t outLeft = sizeof(buffer);
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.append(buffer, out - buffer);
    iconv_close(cd);
    return std::string(UpToFirstZero(output));
}

}  // namespace

size_t GbCharacterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x81 || lead == 0xFF || at + 1 >= text.size()) {
        return 1;
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second >= 0x30 && second <= 0x39) {
        return at + 3 < text.size() ? 4 : 1;
    }
    return 2;
}

std::string GbkToUtf8(std::string_view text) {
    return Convert("UTF-8", "GB18030", text);
}

std::string Utf8ToGbk(std::string_view text) {
    return Convert("GB18030", "UTF-8", text);
}

}  // namespace corvane
