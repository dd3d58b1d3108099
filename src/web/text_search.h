#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Byte-wise text routines shared by the request routines and the service client. Positions are
// 1-based byte positions and a search that finds nothing gives -1.
namespace corvane {

// Position of needle in text, searching from start (below 1 means 1); -1 when not found.
// ignoreCase folds ASCII letters only.
[[nodiscard]] long long FindText(std::string_view text, std::string_view needle,
                                 long long start = 1, bool ignoreCase = false);

// The text between the first left delimiter at or after start and the next right delimiter;
// empty when either is missing. "#引号" in a delimiter stands for a double quote.
[[nodiscard]] std::string TextBetween(std::string_view text, std::string_view left,
                                      std::string_view right, long long start = 1,
                                      bool ignoreCase = false);

// The text without ASCII spaces and full-width spaces (A1 A1) at both ends.
[[nodiscard]] std::string TrimSpaces(std::string_view text);

// The text without any ASCII or full-width space.
[[nodiscard]] std::string RemoveAllSpaces(std::string_view text);

// The pieces between delimiters, empty ones included; a text that ends with the delimiter gives
// no empty last piece and an empty text gives none.
[[nodiscard]] std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);

// The pieces one after another, as one text.
[[nodiscard]] std::string JoinTexts(std::initializer_list<std::string_view> pieces);

// Every occurrence of from replaced by to.
[[nodiscard]] std::string ReplaceAll(std::string_view text, std::string_view from,
                                     std::string_view to);

}  // namespace corvane
