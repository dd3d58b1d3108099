#include "download/file_naming.h"

#include "platform/code_page.h"
#include "web/text_search.h"

namespace corvane {
namespace {

bool IsForbiddenInName(unsigned char c) {
    constexpr std::string_view kForbidden = "\\/:*?\"<>|";
    return c < 0x20 || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string SafeFileName(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const size_t length = GbCharacterLength(name, at);
        if (length == 1 && IsForbiddenInName(static_cast<unsigned char>(name[at]))) {
            safe += '_';
        } else {
            safe.append(name.substr(at, length));
        }
        at += length;
    }
    // Windows drops trailing dots and spaces from names, which would make "a." and "a" one file;
    // a name of dots alone would otherwise name the folder or its parent.
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) {
        safe.pop_back();
    }
    return safe;
}

std::string BuildFileName(int nameType, std::string_view nameTemplate, const SongNameParts& song) {
    std::string name;
    switch (nameType) {
        case 1:
            name = song.title;
            break;
        case 2:
            name = song.singer + "-" + song.title;
            break;
        case 3:
            name = song.title + "-" + song.singer;
            break;
        case 4:
            name = song.title + "-" + song.singer + "-" + song.album;
            break;
        case 5:
            name = ReplaceAll(nameTemplate, "%歌手%", song.singer);
            name = ReplaceAll(name, "%歌曲名%", song.title);
            name = ReplaceAll(name, "%专辑名%", song.album);
            break;
        default:
            break;
    }
    return SafeFileName(name);
}

std::string BuildSavePath(std::string_view folder, std::string_view name,
                          std::string_view extension) {
    std::string path(folder);
    if (!path.ends_with('\\')) {
        path += '\\';
    }
    path.append(name);
    path.append(extension);
    return path;
}

}  // namespace corvane
