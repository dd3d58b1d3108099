#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The song values a file name is built from, as the list row shows them.
struct SongNameParts {
    std::string title;
    std::string singer;
    std::string album;
};

// Which file system's rules a name must follow: how its length is counted and which names are
// reserved.
enum class NameRules { kLinux, kWindows };
#ifdef _WIN32
inline constexpr NameRules kNativeNameRules = NameRules::kWindows;
#else
inline constexpr NameRules kNativeNameRules = NameRules::kLinux;
#endif

// The longest file name: bytes of UTF-8 on Linux, UTF-16 units on Windows.
inline constexpr size_t kLongestFileName = 255;
// Kept free in a built name for the " (2)" that a second download of the same name gets.
inline constexpr size_t kNumberingRoom = 8;

// The file name without extension for a naming type: 1 title, 2 singer-title, 3 title-singer,
// 4 title-singer-album, 5 the template with "%歌手%", "%歌曲名%", "%专辑名%" replaced in that
// order; any other type gives the empty text. The result is made safe as a single file name
// (SafeFileName), then fitted (FitFileName) so that it can be created with the extension.
[[nodiscard]] std::string BuildFileName(int nameType, std::string_view nameTemplate,
                                        const SongNameParts& song, std::string_view mid,
                                        std::string_view extension,
                                        NameRules rules = kNativeNameRules);

// A safe name fitted to the file system: empty (nothing but dots and spaces was left) becomes
// the song's mid, or "未命名" without a plain one (letters and digits); on Windows a reserved
// device name (CON, NUL, COM1,
// ...) before the first "." gets "_"; a name that with the extension and the numbering room is
// longer than the file system allows is cut at a whole character.
[[nodiscard]] std::string FitFileName(std::string_view safeName, std::string_view extension,
                                      std::string_view mid, NameRules rules = kNativeNameRules);

// A name that cannot leave its folder: path separators, characters that Windows forbids in
// names and control characters become "_", and trailing dots and spaces are dropped. Double-byte
// characters are kept whole, so a trail byte that happens to be "\" or "|" is left alone.
[[nodiscard]] std::string SafeFileName(std::string_view name);

// folder, "\" (unless the folder already ends with one), name and extension.
[[nodiscard]] std::string BuildSavePath(std::string_view folder, std::string_view name,
                                        std::string_view extension);

}  // namespace corvane
