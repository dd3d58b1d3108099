#pragma once

#include <string>
#include <string_view>

// Cookie texts: items "name=value" (or a bare word) separated by ";" with or without a space.
namespace corvane {

// The item's text before its first "=", trimmed; the whole item trimmed when it has no "=".
[[nodiscard]] std::string CookieName(std::string_view item);

// Keeps a cookie text up to date with the cookies a reply returned: the returned items first, in
// their order, then the kept items whose names the reply did not set; items whose value is
// "deleted" vanish. Both arguments are rewritten without spaces; kept receives the result too.
std::string MergeCookies(std::string& kept, std::string& returned);

// The text with repeated items (exact, case-sensitive) removed, the first of each kept.
[[nodiscard]] std::string RemoveDuplicateItems(std::string_view text, std::string_view separator);

}  // namespace corvane
