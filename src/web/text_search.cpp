/*
 * Byte-level text helpers that count positions from 1. FindText returns a 1-based position or -1,
 * and TextBetween chains two FindText calls to cut the text between two delimiters. The rest trim
 * or remove ASCII spaces and the two-byte kFullWidthSpace, split and join texts, and replace exact
 * matches.
 */
#include "web/text_search.h"

#include "platform/code_page.h"

namespace corvane {
namespace {

constexpr std::string_view kFullWidthSpace = "\xA1\xA1";

// Only A to Z change, so other bytes compare exactly even when case is ignored.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Callers keep at + needle.size() within text.
bool MatchesAt(std::string_view text, size_t at, std::string_view needle, bool ignoreCase) {
    for (size_t i = 0; i < needle.size(); ++i) {
        const char a = text[at + i];
        const char b = needle[i];
        if (ignoreCase ? FoldAscii(a) != FoldAscii(b) : a != b) {
            return false;
        }
    }
    return true;
}

}  // namespace

long long FindText(std::string_view text, std::string_view needle, long long start,
                   bool ignoreCase) {
    // Starts below 1 count as 1; a start past the last byte plus one, or a needle longer than what
    // remains, finds nothing, and an empty needle is found at the start, so FindText of abc, an
    // empty needle and 4 gives 4.
    if (start < 1) {
        start = 1;
    }
    const auto from = static_cast<unsigned long long>(start - 1);
    if (from > text.size() || needle.size() > text.size() - from) {
        return -1;
    }
    if (!ignoreCase) {
        // Searching abcabc for c from start 4 begins at byte offset 3 and returns 6.
        const auto at = text.find(needle, from);
        return at == std::string_view::npos ? -1 : static_cast<long long>(at) + 1;
    }
    // Ignoring case tries every byte offset in turn, comparing byte by byte.
    for (size_t at = from; at + needle.size() <= text.size(); ++at) {
        if (MatchesAt(text, at, needle, true)) {
            return static_cast<long long>(at) + 1;
        }
    }
    return -1;
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start, bool ignoreCase) {
    // Either delimiter may spell a double quote as #引号.
    const std::string quoteMarker = "#引号";
    const std::string leftDelimiter = ReplaceAll(left, quoteMarker, "\"");
    const std::string rightDelimiter = ReplaceAll(right, quoteMarker, "\"");
    long long p = FindText(text, leftDelimiter, start, ignoreCase);
    if (p == -1) {
        return {};
    }
    // The right delimiter is searched from just after the left one: for a[x]b with [ and ], p
    // becomes 3, q is 4 and the result is x; a missing delimiter and an empty gap both give an
    // empty text.
    p += static_cast<long long>(leftDelimiter.size());
    const long long q = FindText(text, rightDelimiter, p, ignoreCase);
    if (q == -1) {
        return {};
    }
    return std::string(text.substr(static_cast<size_t>(p - 1), static_cast<size_t>(q - p)));
}

std::string TrimSpaces(std::string_view text) {
    for (;;) {
        // Any mix of ASCII spaces and kFullWidthSpace pairs is removed from each end, compared
        // byte by byte.
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with(kFullWidthSpace)) {
            text.remove_prefix(2);
        } else {
            break;
        }
    }
    for (;;) {
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
        } else if (text.ends_with(kFullWidthSpace)) {
            text.remove_suffix(2);
        } else {
            break;
        }
    }
    return std::string(text);
}

std::string RemoveAllSpaces(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Stepping by whole characters keeps the A1 trail byte of one character and the A1 lead
        // of the next from pairing up as a space.
        const size_t length = GbCharacterLength(text, i);
        // A character is dropped only when it is a single ASCII space or exactly kFullWidthSpace.
        if (text[i] != ' ' && text.substr(i, length) != kFullWidthSpace) {
            result.append(text.substr(i, length));
        }
        i += length;
    }
    return result;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    // An empty text gives no pieces and an empty delimiter the whole text as one piece.
    if (text.empty()) {
        return pieces;
    }
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t from = 0;
    for (;;) {
        const auto at = text.find(delimiter, from);
        if (at == std::string_view::npos) {
            // Empty pieces between delimiters are kept but an empty last piece is not: a, CR LF,
            // CR LF, b, CR LF splits into a, an empty piece and b.
            if (from < text.size()) {
                pieces.emplace_back(text.substr(from));
            }
            return pieces;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + delimiter.size();
    }
}

std::string JoinTexts(std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (const std::string_view piece : pieces) {
        length += piece.size();
    }
    std::string text;
    // Reserves the total length once before appending.
    text.reserve(length);
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    // An empty pattern returns the text unchanged.
    if (from.empty()) {
        return std::string(text);
    }
    size_t position = 0;
    for (;;) {
        const auto at = text.find(from, position);
        if (at == std::string_view::npos) {
            result.append(text.substr(position));
            return result;
        }
        result.append(text.substr(position, at - position));
        result.append(to);
        // Matches are replaced left to right without overlap, so aaa with aa replaced by b gives
        // ba.
        position = at + from.size();
    }
}

}  // namespace corvane
