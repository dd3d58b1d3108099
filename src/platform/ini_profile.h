#pragma once

#include <span>
#include <string>
#include <string_view>

// An INI file read and written with the rules of Windows private profiles: section and key
// names match without regard to case, values are trimmed, and other lines are left alone.
namespace corvane {

// The longest value a read returns, in bytes.
inline constexpr size_t kMaxProfileValueLength = 10239;

// The value of key in section of the file at internalPath. A missing file, section or key gives
// defaultValue; a key present with an empty value gives the empty text.
[[nodiscard]] std::string ReadProfileString(std::string_view internalPath, std::string_view section,
                                            std::string_view key, std::string_view defaultValue);

// Sets key in section to value, creating the file, its folder, the section or the key as
// needed and keeping every other line as it was. The file is replaced atomically.
[[nodiscard]] bool WriteProfileString(std::string_view internalPath, std::string_view section,
                                      std::string_view key, std::string_view value);

struct ProfileEntry {
    std::string_view key;
    std::string_view value;
};

// Sets several keys of one section in a single replacement of the file: all are written or
// none. Every other line keeps its bytes. Refused, with failure saying why: a key or value
// holding a control character (a line break would write lines of its own), and a file that
// exists but cannot be read (writing would throw its other lines away).
[[nodiscard]] bool WriteProfileStrings(std::string_view internalPath, std::string_view section,
                                       std::span<const ProfileEntry> entries,
                                       std::string* failure = nullptr);

}  // namespace corvane
