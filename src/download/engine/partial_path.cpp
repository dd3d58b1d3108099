#include "download/engine/partial_path.h"

#include <cstdint>
#include <cstdio>

#include "platform/code_page.h"

namespace corvane {
namespace {

// Bytes of the final name kept in the partial's name; with the hash and the suffix the name
// stays well inside the 255 bytes file systems allow, also once it is UTF-8.
constexpr size_t kKeptNameBytes = 120;

uint64_t HashOfPath(std::string_view path) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : path) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

// The partial's path without its suffix.
std::string PartialStem(std::string_view finalPath) {
    size_t nameStart = 0;
    for (size_t i = 0; i < finalPath.size(); i += GbCharacterLength(finalPath, i)) {
        if (finalPath[i] == '\\') {
            nameStart = i + 1;
        }
    }
    const std::string_view name = finalPath.substr(nameStart);
    std::string stem(finalPath.substr(0, nameStart));
    stem += INCOMPLETE_FOLDER;
    stem += '\\';
    for (size_t i = 0; i < name.size();) {
        const size_t length = GbCharacterLength(name, i);
        if (i + length > kKeptNameBytes) {
            break;  // whole characters only: a cut one would not convert to UTF-8
        }
        if (length == 1 && name[i] == '.') {
            stem += '_';
        } else {
            stem.append(name.substr(i, length));
        }
        i += length;
    }
    char hash[24];
    std::snprintf(hash, sizeof hash, "-%016llx",
                  static_cast<unsigned long long>(HashOfPath(finalPath)));
    return stem + hash;
}

}  // namespace

std::string PartialPathFor(std::string_view finalPath) {
    return PartialStem(finalPath) + std::string(PARTIAL_SUFFIX);
}

std::string ControlPathFor(std::string_view finalPath) {
    return PartialStem(finalPath) + std::string(CONTROL_SUFFIX);
}

std::string IncompleteFolderOf(std::string_view downloadFolder) {
    std::string folder(downloadFolder);
    if (!folder.ends_with('\\')) {
        folder += '\\';
    }
    return folder + std::string(INCOMPLETE_FOLDER);
}

}  // namespace corvane
