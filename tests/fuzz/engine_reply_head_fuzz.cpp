// Feeds hostile reply headers to the engine's header parsing. Whatever a server sends, nothing
// crashes, and a Content-Range that is accepted is one the engine can write by: ordered, inside
// the file, and without negative numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "download/engine/reply_head.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckRange(const corvane::ContentRange& range) {
    Require(range.first >= 0);
    Require(range.first <= range.last);
    Require(range.last < range.total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto range = corvane::ParseContentRange(input)) {
        CheckRange(*range);
    }
    corvane::ReplyHeadParser parser;
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = input.find('\n', start);
        parser.AddLine(input.substr(start, end == std::string_view::npos ? end : end - start + 1));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    const corvane::ReplyHead& head = parser.Head();
    Require(head.contentLength >= -1);
    if (head.contentRange) {
        CheckRange(*head.contentRange);
    }
    return 0;
}
