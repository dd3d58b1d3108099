#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Writes the bytes to a temporary file beside the target, flushes it and renames it over the
// target, so that a crash leaves either the old file or the new one, never half of one.
// Creates the target's folder when it is missing.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The whole content of a file, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace corvane
