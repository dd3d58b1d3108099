#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The URL's host in lower case. mainDomain keeps only the last two labels; keepPort keeps a
// ":port" after the host.
[[nodiscard]] std::string HostOfUrl(std::string_view url, bool mainDomain = false,
                                    bool keepPort = false);

// Every byte of the text's UTF-8 form as "%" and two upper-case hexadecimal digits; letters and
// digits included.
[[nodiscard]] std::string UrlEncodeUtf8(std::string_view text);

// The text without the callback name, its opening parenthesis and its last character. Cuts by
// length alone; a text too short for that gives the empty text.
[[nodiscard]] std::string UnwrapJsonp(std::string_view text, std::string_view callbackName);

}  // namespace corvane
