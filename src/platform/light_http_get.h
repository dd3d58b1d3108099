#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The body of a plain GET of url, following redirects; nothing on any failure, an error status
// included, as HttpGetBytes gives. A plain http address is read over a socket of our own, so
// that a start-up check of such an address never needs the full transport and its TLS stack;
// an https address, given or reached through a redirect, and any address that is not http go
// through HttpGetBytes with extraCaFile.
[[nodiscard]] std::optional<std::string> LightHttpGet(std::string_view url,
                                                      std::string_view extraCaFile = {});

}  // namespace corvane
