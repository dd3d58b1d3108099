/*
 * Small helpers for download destinations, working on internal paths whose double-byte characters
 * are stepped over whole.
 */
#include "download/engine/destination_path.h"

#include "platform/code_page.h"

namespace corvane {

bool PathHasExtension(std::string_view internalPath) {
    bool dotSeen = false;
    for (size_t i = 0; i < internalPath.size(); i += GbCharacterLength(internalPath, i)) {
        const char c = internalPath[i];
        // A separator or a space clears an earlier dot: "a.b\song" and "a.b c" give false, while
        // "song.mp3" gives true.
        if (c == '\\' || c == '/' || c == ' ') {
            dotSeen = false;
        } else if (c == '.') {
            dotSeen = true;
        }
    }
    return dotSeen;
}

std::string FileNameFromText(std::string_view text) {
    std::string slashed(text);
    for (char& c : slashed) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::string_view name = slashed;
    if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (const size_t question = name.find('?'); question != std::string_view::npos) {
        name = name.substr(0, question);
    }
    return std::string(name);
}

std::optional<std::string> JoinFolderAndName(std::string_view folder, std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    std::string joined(folder);
    if (!joined.ends_with('\\')) {
        joined += '\\';
    }
    joined += name;
    return joined;
}

}  // namespace corvane
