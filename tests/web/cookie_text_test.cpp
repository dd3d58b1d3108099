#include "web/cookie_text.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(MergeCookies, ReturnedItemsWinAndDeletedOnesVanish) {
    const struct {
        const char* kept;
        const char* returned;
        const char* merged;
    } cases[] = {
        {"a=1; b=2", "b=3; c=deleted", "b=3; a=1"},
        {"x = 1", "", "x=1"},
        {"a=1;a=2", "", "a=1"},  // the first kept item of a name wins
        {"", "a=1;a=2", "a=1; a=2"},
        {"", "a=1;a=1", "a=1"},  // duplicates removed
        {"", "", ""},
        {"a=1;", "", "a=1"},             // no empty last item
        {"a=1;;b=2", "", "a=1; ; b=2"},  // an empty item survives once
        {"a=1;;b=2;;c=3", "", "a=1; ; b=2; c=3"},
        {"uin=o01; skey=@x", "skey=deleted", "uin=o01"},  // deleted by the reply
        {"uin=deleted; p=1", "", "p=1"},                  // deleted in the kept text
        {"bare; a=1", "bare", "bare; a=1"},               // a bare word is its own name
    };
    for (const auto& c : cases) {
        std::string kept = c.kept;
        std::string returned = c.returned;
        EXPECT_EQ(MergeCookies(kept, returned), c.merged) << c.kept << " + " << c.returned;
        EXPECT_EQ(kept, c.merged) << "kept is rewritten to the result";
    }
}

TEST(MergeCookies, RewritesReturnedWithoutSpaces) {
    std::string kept;
    std::string returned = "a = 1; b=2";
    MergeCookies(kept, returned);
    EXPECT_EQ(returned, "a=1;b=2");
}

TEST(CookieText, NameAndDuplicates) {
    EXPECT_EQ(CookieName(" uin = o123"), "uin");
    EXPECT_EQ(CookieName("  bare  "), "bare");
    EXPECT_EQ(CookieName("a=b=c"), "a");
    EXPECT_EQ(RemoveDuplicateItems("a; b; a; B", "; "), "a; b; B");
    EXPECT_EQ(RemoveDuplicateItems("", "; "), "");
}

}  // namespace
}  // namespace corvane
