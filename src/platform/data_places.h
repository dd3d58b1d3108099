#pragma once

#include <string>

// Where the program keeps its settings, its sign-in and, by default, its songs. A copy in a
// folder it can write to is portable: everything lives beside it. An installed copy (a system
// folder such as /usr/bin) follows the desktop's base-directory rules instead.
namespace corvane {

enum class DataMode { Portable, Installed };

// Every place as an internal path without a trailing "\".
struct DataPlaces {
    DataMode mode = DataMode::Portable;
    std::string programFolder;          // the folder of the executable
    std::string settingsFile;           // musicsetting.ini
    std::string dataFolder;             // cookies.txt and the browser profile
    std::string defaultDownloadFolder;  // where songs go until the settings name a folder
};

// The desktop's base folders as the environment gives them; empty when unset.
struct DesktopFolders {
    std::string home;           // HOME
    std::string xdgConfigHome;  // XDG_CONFIG_HOME
    std::string xdgDataHome;    // XDG_DATA_HOME
};

// The portable layout: data\musicsetting.ini, data\ and downsong\ beside the program.
[[nodiscard]] DataPlaces PortablePlaces(const std::string& programFolder);

// Decided once at start-up. Portable when a file named "portable" lies beside the program or
// its folder can be written to (a folder under /usr never counts: the package manager owns
// it, even where root could write); installed otherwise, with the settings in
// <config>\corvane\musicsetting.ini, the sign-in in <data>\corvane and songs in the user's music
// folder under "Corvane". <config> and <data> are XDG_CONFIG_HOME and XDG_DATA_HOME, or
// ~/.config and ~/.local/share when they are unset or not absolute. Windows copies are always
// portable.
[[nodiscard]] DataPlaces DecideDataPlaces(const std::string& programFolder,
                                          const DesktopFolders& desktop);

// The installed layout, whether or not the program folder could be written to.
[[nodiscard]] DataPlaces InstalledPlaces(const std::string& programFolder,
                                         const DesktopFolders& desktop);

// The desktop folders of this process's environment.
[[nodiscard]] DesktopFolders DesktopFoldersFromEnvironment();

// The user's music folder: XDG_MUSIC_DIR from <config>/user-dirs.dirs ("$HOME/..." or an
// absolute path), else ~/Music. An internal path.
[[nodiscard]] std::string UserMusicFolder(const DesktopFolders& desktop);

}  // namespace corvane
