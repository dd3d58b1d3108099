/*
 * Parses and combines cookie texts made of ';'-separated items, naming each item by the trimmed
 * text before its first '='.
 */
#include "web/cookie_text.h"

#include <algorithm>
#include <vector>

#include "web/text_search.h"

namespace corvane {

std::string CookieName(std::string_view item) {
    const auto equals = item.find('=');
    return TrimSpaces(equals == std::string_view::npos ? item : item.substr(0, equals));
}

std::string MergeCookies(std::string& kept, std::string& returned) {
    // Spaces are stripped first, so "a=1; b=2" splits on ';' into "a=1" and "b=2", and names
    // compare without padding.
    kept = RemoveAllSpaces(kept);
    returned = RemoveAllSpaces(returned);
    std::vector<std::string> merged = SplitText(returned, ";");
    for (std::string& keptItem : SplitText(kept, ";")) {
        // A kept item appended here takes part in the test for the kept items after it, so only
        // the first kept item of a name survives.
        const std::string name = CookieName(keptItem);
        const bool setByReply = std::any_of(merged.begin(), merged.end(), [&](const auto& item) {
            return CookieName(item) == name;
        });
        if (!setByReply) {
            merged.push_back(std::move(keptItem));
        }
    }
    std::string joined;
    for (const std::string& item : merged) {
        // An item such as "sid=deleted" is dropped only after merging, so a reply that deletes a
        // cookie also hides a kept item of that name.
        if (!item.ends_with("=deleted")) {
            joined += item;
            joined += "; ";
        }
    }
    if (!joined.empty()) {
        joined.resize(joined.size() - 2);
    }
    // This pass removes exact repeats, such as two identical returned items, which the name test
    // above does not catch.
    kept = RemoveDuplicateItems(joined, "; ");
    return kept;
}

std::string RemoveDuplicateItems(std::string_view text, std::string_view separator) {
    std::vector<std::string> kept;
    for (std::string& piece : SplitText(text, separator)) {
        if (std::find(kept.begin(), kept.end(), piece) == kept.end()) {
            kept.push_back(std::move(piece));
        }
    }
    std::string joined;
    for (const std::string& piece : kept) {
        joined += piece;
        joined += separator;
    }
    // The size check keeps an empty result from underflowing the trim.
    joined.resize(joined.size() >= separator.size() ? joined.size() - separator.size() : 0);
    return joined;
}

}  // namespace corvane
