// Feeds hostile Set-Cookie values, cookie dates and cookie files to the cookie store's parsers.
// Whatever comes in, nothing crashes, a stored cookie never carries a control character into a
// Cookie header, and the cookie file reads back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/control_characters.h"
#include "platform/cookie.h"
#include "platform/cookie_store.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)corvane::ParseCookieDate(input);

    const auto url = corvane::ParseCookieUrl("https://a.b.vesk.example/x/y?q=1");
    Require(url.has_value());
    if (const auto cookie = corvane::ParseSetCookie(input, *url, 1700000000)) {
        Require(corvane::IsStorableCookie(*cookie) || cookie->expires != 0);
    }

    corvane::CookieStore store({}, [] { return int64_t{1700000000}; });
    store.StoreFromHeaders("https://a.b.vesk.example/x/y",
                           "HTTP/1.1 200 OK\r\nSet-Cookie: " + std::string(input) + "\r\n\r\n");
    Require(
        !corvane::HasControlCharacter(store.CookieTextFor("https://a.b.vesk.example/x/y", true)));

    // A cookie file written from what was read reads back to the same cookies.
    const auto cookies = corvane::ParseCookieFile(input);
    const std::string written = corvane::FormatCookieFile(cookies);
    Require(corvane::FormatCookieFile(corvane::ParseCookieFile(written)) == written);
    return 0;
}
