/*
 * Works out where the program keeps its settings, its sign-in data and, by default, its songs:
 * either all beside the program or spread over the user's base folders. DecideDataPlaces picks the
 * layout from a marker file, whether the program folder can be written to and whether a home
 * folder is known, then PortablePlaces or InstalledPlaces fills in the paths. The installed layout
 * reads the base folders through BaseFolder and the music folder from user-dirs.dirs, and turns
 * each native result into an internal path before appending its own "\" parts.
 */
#include "platform/data_places.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane {
namespace {

// A base folder from the environment counts only when absolute, as the base-directory rules
// say; otherwise the default under the home folder.
std::string BaseFolder(const std::string& fromEnvironment, const DesktopFolders& desktop,
                       std::string_view defaultUnderHome) {
    // A relative or empty value is ignored rather than resolved, so an unset XDG_CONFIG_HOME and
    // one such as "cfg" both give the home folder plus the default, for example "/home/a/.config".
    if (!fromEnvironment.empty() && fromEnvironment.front() == '/') {
        return fromEnvironment;
    }
    return desktop.home + std::string(defaultUnderHome);
}

std::string ConfigHome(const DesktopFolders& desktop) {
    return BaseFolder(desktop.xdgConfigHome, desktop, "/.config");
}

std::string Internal(const std::string& nativeText) {
    return InternalPath(std::filesystem::path(nativeText));
}

bool FolderIsWritable(const std::string& internalFolder) {
#ifdef _WIN32
    (void)internalFolder;
    return true;
#else
    // AT_EACCESS checks with the effective user and group IDs, so the answer matches the rights
    // the process will actually write with.
    return faccessat(AT_FDCWD, NativePath(internalFolder).c_str(), W_OK, AT_EACCESS) == 0;
#endif
}

}  // namespace

DataPlaces PortablePlaces(const std::string& programFolder) {
    DataPlaces places;
    places.mode = DataMode::Portable;
    places.programFolder = programFolder;
    places.settingsFile = programFolder + "\\data\\musicsetting.ini";
    places.dataFolder = programFolder + "\\data";
    places.defaultDownloadFolder = programFolder + "\\downsong";
    return places;
}

DataPlaces DecideDataPlaces(const std::string& programFolder, const DesktopFolders& desktop) {
#ifdef _WIN32
    (void)desktop;
    return PortablePlaces(programFolder);
#else
    // Under /usr the package manager owns the folder, even where this user (root) could write.
    const bool systemFolder = NativePath(programFolder).string().starts_with("/usr/");
    // Any one of three conditions picks the portable layout: the marker file, a writable folder
    // outside /usr, or an empty HOME, which leaves the installed layout no base to build on. For
    // example, a writable /opt/corvane is portable, while /usr/bin run as root is installed unless
    // the marker is there.
    if (PathExists(programFolder + "\\portable") ||
        (FolderIsWritable(programFolder) && !systemFolder) || desktop.home.empty()) {
        return PortablePlaces(programFolder);
    }
    return InstalledPlaces(programFolder, desktop);
#endif
}

DataPlaces InstalledPlaces(const std::string& programFolder, const DesktopFolders& desktop) {
    DataPlaces places;
    places.mode = DataMode::Installed;
    places.programFolder = programFolder;
    places.settingsFile = Internal(ConfigHome(desktop)) + "\\corvane\\musicsetting.ini";
    places.dataFolder =
        Internal(BaseFolder(desktop.xdgDataHome, desktop, "/.local/share")) + "\\corvane";
    places.defaultDownloadFolder = UserMusicFolder(desktop) + "\\Corvane";
    return places;
}

DesktopFolders DesktopFoldersFromEnvironment() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string() : std::string(value);
    };
    // Unset variables become empty strings, which BaseFolder then treats as not absolute.
    return {variable("HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME")};
}

std::string UserMusicFolder(const DesktopFolders& desktop) {
    // Lines such as XDG_MUSIC_DIR="$HOME/Music"; the value is a quoted path, absolute or
    // starting with $HOME. A value that is the home folder itself means "no music folder".
    std::ifstream dirs(ConfigHome(desktop) + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        constexpr std::string_view key = "XDG_MUSIC_DIR=\"";
        // The line must begin with the key, end with a quote and hold at least one character after
        // the key, so the closing quote is never the opening one.
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) {
            // With HOME "/home/a", "$HOME/Music/" becomes "/home/a/Music/", and the loop below
            // trims it to "/home/a/Music"; "$HOME/" trims to "/home/a", equals the home folder and
            // is skipped.
            value = desktop.home + value.substr(5);
        }
        while (value.size() > 1 && value.back() == '/') {
            value.pop_back();
        }
        // The first line that passes wins; a missing or unreadable file yields no lines, so the
        // loop never runs.
        if (!value.empty() && value.front() == '/' && value != desktop.home &&
            value.find("/../") == std::string::npos) {
            return Internal(value);
        }
    }
    // The fallback when no line qualifies, converted to an internal path like the value above.
    return Internal(desktop.home + "/Music");
}

}  // namespace corvane
