#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths inside the program are internal texts with "\" between folders, as the program's
// routines join them. They become native paths only where the file system is touched.
namespace corvane {

// The native path of an internal path: "\" becomes the native separator and the text becomes
// UTF-8 (on Windows, UTF-16).
[[nodiscard]] std::filesystem::path NativePath(std::string_view internalPath);

// The internal path of a native path: the inverse of NativePath.
[[nodiscard]] std::string InternalPath(const std::filesystem::path& nativePath);

// The folder that holds the running executable, as an internal path without a trailing "\".
[[nodiscard]] std::string ProgramFolder();

// Whether a file or folder exists at the internal path.
[[nodiscard]] bool PathExists(std::string_view internalPath);

}  // namespace corvane
