// Feeds hostile bytes to the plain http client's two parsers. As a reply, cut into pieces where
// the first bytes say: nothing crashes and no body outgrows its limit. As an address and as a
// Location value: the request target that would go on the wire always starts with "/" and holds
// no space, control byte or line break, so no address can split a request.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/http_reply_reader.h"
#include "platform/plain_http_url.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void RequireSafeTarget(const corvane::PlainHttpUrl& url) {
    Require(url.target.starts_with('/'));
    Require(std::none_of(url.target.begin(), url.target.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F;
    }));
    Require(url.host.find_first_of("\r\n @/") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    constexpr size_t kLimit = 300;
    corvane::HttpReplyReader reader(kLimit, kLimit);
    const size_t first = size > 0 ? std::min<size_t>(data[0], size) : 0;
    const size_t second = size > 1 ? std::min<size_t>(first + data[1], size) : first;
    reader.Feed(input.substr(0, first));
    reader.Feed(input.substr(first, second - first));
    reader.Feed(input.substr(second));
    reader.End();
    if (reader.HeadRead()) {
        (void)reader.Header("location");
    }
    Require(reader.TakeBody().size() <= kLimit);

    if (const auto url = corvane::ParsePlainHttpUrl(input)) {
        RequireSafeTarget(*url);
    }
    const auto base = corvane::ParsePlainHttpUrl("http://h:81/a/b?q");
    Require(base.has_value());
    if (const auto next = corvane::ParsePlainHttpUrl(corvane::ResolveLocation(*base, input))) {
        RequireSafeTarget(*next);
    }
    return 0;
}
