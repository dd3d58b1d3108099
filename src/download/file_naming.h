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

// The file name without extension for a naming type: 1 title, 2 singer-title, 3 title-singer,
// 4 title-singer-album, 5 the template with "%歌手%", "%歌曲名%", "%专辑名%" replaced in that
// order; any other type gives the empty text. The result is made safe as a single file name.
[[nodiscard]] std::string BuildFileName(int nameType, std::string_view nameTemplate,
                                        const SongNameParts& song);

// A name that cannot leave its folder: path separators, characters that Windows forbids in
// names and control characters become "_", and trailing dots and spaces are dropped. Double-byte
// characters are kept whole, so a trail byte that happens to be "\" or "|" is left alone.
[[nodiscard]] std::string SafeFileName(std::string_view name);

// folder, "\" (unless the folder already ends with one), name and extension.
[[nodiscard]] std::string BuildSavePath(std::string_view folder, std::string_view name,
                                        std::string_view extension);

}  // namespace corvane
