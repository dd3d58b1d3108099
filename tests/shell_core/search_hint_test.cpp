/*
 * Tests the rules for the search box hint text and for the question asked before exit while
 * downloads remain.
 */
#include "app/search_hint.h"

#include <gtest/gtest.h>

#include "app/app_state.h"

namespace corvane {
namespace {

// Copied into a std::string so the cases can append to it.
const std::string kHint(kSearchHint);

TEST(SearchHint, ClickEmptiesOnlyTheExactHint) {
    // Only the exact hint is emptied; nullopt means the text stays as it is, so the hint with a
    // trailing space is kept.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {kHint, ""},
        {kHint + " ", std::nullopt},
        {"周杰伦", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, after] : cases) {
        EXPECT_EQ(SearchTextAfterClick(text), after) << text;
    }
}

TEST(SearchHint, LeavingRestoresTheHintOnlyWhenEmptyAndSignedOut) {
    struct Case {
        std::string text;
        bool loggedIn;
        std::optional<std::string> after;
    };
    // A lone space counts as typed text, so the hint is not restored.
    const Case cases[] = {
        {"", false, kHint},
        {"", true, std::nullopt},
        {"typed", false, std::nullopt},
        {"typed", true, std::nullopt},
        {" ", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchTextAfterLeaving(c.text, c.loggedIn), c.after) << c.text << c.loggedIn;
    }
}

TEST(ExitQuestion, EveryDownloadRowCountsWhateverItsState) {
    AppState state;
    EXPECT_FALSE(ExitNeedsQuestion(state.lists.download));
    // The state column text does not matter: one row in the download list is enough to ask, and an
    // empty list never asks.
    for (const char* stateText : {"已暂停", "等待下载", "正在下载"}) {
        state.lists.download.Clear();
        state.lists.download.AddRow({{"1", "a.mp3", stateText, "3MB", "10%", "7"}});
        EXPECT_TRUE(ExitNeedsQuestion(state.lists.download)) << stateText;
    }
}

}  // namespace
}  // namespace corvane
