#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Who may read a file the program writes. Private files (the sign-in) are the owner's alone,
// and so is a folder created for them.
enum class FileAccess { kShared, kPrivate };

// Writes the bytes to a temporary file beside the target, flushes it and renames it over the
// target, so that a crash leaves either the old file or the new one, never half of one.
// Creates the target's folder when it is missing. The temporary is created afresh, never
// through a link an attacker placed. On failure the old file is untouched and failure, when
// given, says why.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       FileAccess access = FileAccess::kShared,
                                       std::string* failure = nullptr);

// Removes the temporaries of target that a process which no longer runs left behind.
void RemoveStaleTemporaries(const std::filesystem::path& target);

// Makes an existing file the owner's alone (0600) and its folder too (0700).
void MakePrivate(const std::filesystem::path& file);

// The whole content of a file, or nothing when it cannot be read; missing, when given, tells
// whether that is because there is no such file.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& file,
                                                       bool* missing = nullptr);

}  // namespace corvane
