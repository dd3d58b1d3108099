#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Whether the last name of an internal path has an extension: a "." after the last "\" with no
// space after it. GBK double-byte characters are stepped over whole, so a trail byte that
// happens to be "\" is not a separator.
[[nodiscard]] bool PathHasExtension(std::string_view internalPath);

// The file name in an address or a Content-Location value: "\" read as "/", what follows the
// last "/", cut at the first "?".
[[nodiscard]] std::string FileNameFromText(std::string_view text);

// folder, a "\" unless it already ends with one, and name. nullopt when name could not be a
// file's name inside folder (empty, "." or "..").
[[nodiscard]] std::optional<std::string> JoinFolderAndName(std::string_view folder,
                                                           std::string_view name);

}  // namespace corvane
