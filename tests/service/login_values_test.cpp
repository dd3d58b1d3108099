#include "service/login_values.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ComputeGtk, KnownTokens) {
    EXPECT_EQ(ComputeGtk("abc"), "193485963");
    EXPECT_EQ(ComputeGtk("@"), "177637");
    EXPECT_EQ(ComputeGtk(""), "5381");
    // Long keys wrap around 32 bits and stay non-negative.
    const std::string token = ComputeGtk("@" + std::string(64, 'z'));
    EXPECT_LE(std::stoll(token), 0x7FFFFFFFLL);
}

TEST(ParseLoginCookie, TakesUinAndKey) {
    const struct {
        const char* cookie;
        const char* uin;
        const char* keyText;  // the key g_tk is computed from, "@" included
    } cases[] = {
        {"pgv=1; uin=o0012345; skey=@AbCdEfGhI; p=2", "12345", "@AbCdEfGhI"},
        {"x=1; uin=o0001234; skey=@k;", "1234", "@k"},
        {"x=1; uin=o00001234; skey=@k;", "01234", "@k"},  // at most three zeros go
        {"uin=o0012345; skey=@k;", "", "@k"},             // no space before the first item
        {"x=1; uin=o123; skey=@LastNine9", "123", "@LastNine9"},
        {"x=1; uin=o123; skey=@Short", "123", "@ey=@Short"},  // the last nine characters
        {"", "", "@"},
    };
    for (const auto& c : cases) {
        const LoginValues values = ParseLoginCookie(c.cookie);
        EXPECT_EQ(values.uin, c.uin) << c.cookie;
        EXPECT_EQ(values.g_tk, ComputeGtk(c.keyText)) << c.cookie;
    }
}

}  // namespace
}  // namespace corvane
