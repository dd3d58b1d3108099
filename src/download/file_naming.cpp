/*
 * Builds a song's file name from its title, singer and album, then makes it usable as a file name.
 * BuildFileName picks the pattern. SafeFileName replaces forbidden characters, stepping through
 * whole characters with GbCharacterLength. FitFileName cuts the name to leave room for the
 * extension and for numbering, falls back to the mid or a fixed name when nothing is left, and
 * escapes Windows device names. Names are GBK, but lengths are measured after conversion to UTF-8:
 * in bytes for Linux and in UTF-16 units otherwise.
 */
#include "download/file_naming.h"

#include <algorithm>

#include "platform/code_page.h"
#include "web/text_search.h"

namespace corvane {
namespace {

bool IsForbiddenInName(unsigned char c) {
    constexpr std::string_view kForbidden = "\\/:*?\"<>|";
    // Control characters below 0x20, DEL, and the nine characters Windows forbids in names.
    return c < 0x20 || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

void DropTrailingDotsAndSpaces(std::string& name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
}

// Matches after dropping trailing spaces and folding case: "con " and "Com3" are reserved, while
// "COM0" and "COM10" are not.
bool IsReservedDeviceName(std::string_view stem) {
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    std::string upper(stem);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") {
        return true;
    }
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// The length of a UTF-8 text as the file system counts it.
size_t NameLength(std::string_view utf8, NameRules rules) {
    // Linux limits count bytes; the other rules count UTF-16 code units.
    if (rules == NameRules::kLinux) {
        return utf8.size();
    }
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Only lead bytes are counted: "é" (2 bytes) is 1 unit, and a 4-byte character such as an
        // emoji is 2.
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;  // a four-byte sequence is a surrogate pair
        }
    }
    return units;
}

// The UTF-8 text cut after the last whole character that keeps it within limit.
std::string CutUtf8(std::string_view utf8, size_t limit, NameRules rules) {
    // Walks one character at a time, a lead byte plus its continuation bytes. With limit 3 in
    // UTF-16 units, "ab😀" grows 1, 2, then 4, so the result is "ab".
    size_t end = 0;
    size_t length = 0;
    while (end < utf8.size()) {
        size_t next = end + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) {
            ++next;
        }
        const size_t grown = length + NameLength(utf8.substr(end, next - end), rules);
        if (grown > limit) {
            break;
        }
        length = grown;
        end = next;
    }
    return std::string(utf8.substr(0, end));
}

}  // namespace

std::string FitFileName(std::string_view safeName, std::string_view extension, std::string_view mid,
                        NameRules rules) {
    std::string name(safeName);
    const std::string extensionUtf8 = GbkToUtf8(extension);
    const size_t room = kLongestFileName - kNumberingRoom;
    const size_t extensionLength = NameLength(extensionUtf8, rules);
    const std::string utf8 = GbkToUtf8(name);
    if (NameLength(utf8, rules) + extensionLength > room) {
        // room - min(room, extensionLength) cannot underflow: an extension longer than room gives
        // limit 0, an empty name, and so the fallback below.
        name = Utf8ToGbk(CutUtf8(utf8, room - std::min(room, extensionLength), rules));
        // Cutting can leave a trailing dot or space again.
        DropTrailingDotsAndSpaces(name);
    }
    if (name.empty()) {
        // A song needs a name the user can see: ".mp3" alone would be a hidden file.
        // Mids are letters and digits; anything else is not trusted with a name.
        const bool plainMid =
            !mid.empty() && mid.size() <= 64 && std::all_of(mid.begin(), mid.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            });
        name = plainMid ? std::string(mid) : std::string("未命名");
    }
    if (rules == NameRules::kWindows) {
        // The stem runs to the first dot, so "CON.live" becomes "CON_.live" and "nul" becomes
        // "nul_".
        const size_t stemEnd = std::min(name.find('.'), name.size());
        if (IsReservedDeviceName(std::string_view(name).substr(0, stemEnd))) {
            name = name.substr(0, stemEnd) + "_" + name.substr(stemEnd);
        }
    }
    return name;
}

std::string SafeFileName(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const size_t length = GbCharacterLength(name, at);
        // Only single-byte characters are tested, so a two-byte GBK character whose trail byte is
        // 0x5C ('\\') stays whole.
        if (length == 1 && IsForbiddenInName(static_cast<unsigned char>(name[at]))) {
            safe += '_';
        } else {
            safe.append(name.substr(at, length));
        }
        at += length;
    }
    // Windows drops trailing dots and spaces from names, which would make "a." and "a" one file;
    // a name of dots alone would otherwise name the folder or its parent.
    DropTrailingDotsAndSpaces(safe);
    return safe;
}

std::string BuildFileName(int nameType, std::string_view nameTemplate, const SongNameParts& song,
                          std::string_view mid, std::string_view extension, NameRules rules) {
    std::string name;
    // A nameType outside 1–5 gives an empty name, which FitFileName replaces with the mid or
    // "未命名".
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
            // Placeholders are replaced in this order, so a singer value containing "%歌曲名%" is
            // itself replaced by the title.
            name = ReplaceAll(nameTemplate, "%歌手%", song.singer);
            name = ReplaceAll(name, "%歌曲名%", song.title);
            name = ReplaceAll(name, "%专辑名%", song.album);
            break;
        default:
            break;
    }
    return FitFileName(SafeFileName(name), extension, mid, rules);
}

std::string BuildSavePath(std::string_view folder, std::string_view name,
                          std::string_view extension) {
    std::string path(folder);
    // Backslash is the separator; an empty folder gives a path that starts with "\\".
    if (!path.ends_with('\\')) {
        path += '\\';
    }
    path.append(name);
    path.append(extension);
    return path;
}

}  // namespace corvane
