#pragma once

#include <string_view>

namespace corvane {

// Whether a domain (lower case, no leading dot) is a public suffix such as "com" or "co.uk",
// under which anyone can register a name, by the list browsers use (libpsl with the system's
// public-suffix list). A cookie for such a domain would go to every site below it.
[[nodiscard]] bool IsPublicSuffix(std::string_view domain);

}  // namespace corvane
