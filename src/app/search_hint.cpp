/*
 * Picks the search box's new text on focus changes: a click clears the hint, and leaving restores
 * it only when the box is empty and nobody is signed in.
 */
#include "app/search_hint.h"

namespace corvane {

std::optional<std::string> SearchTextAfterClick(std::string_view text) {
    if (text == kSearchHint) {
        return std::string();
    }
    return std::nullopt;
}

std::optional<std::string> SearchTextAfterLeaving(std::string_view text, bool loggedIn) {
    if (text.empty() && !loggedIn) {
        return std::string(kSearchHint);
    }
    return std::nullopt;
}

}  // namespace corvane
