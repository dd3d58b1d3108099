#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_model.h"

namespace corvane {

// The names of the regular files directly in a folder (internal path), in the order the file
// system gives them; withFolder puts the folder and "\" before each.
[[nodiscard]] std::vector<std::string> ListFiles(std::string_view folder, bool withFolder);

// The last element of a path without its extension (the last "." and what follows).
[[nodiscard]] std::string BaseName(std::string_view path);

// The size in KB rounded up, -1 when the file does not exist.
[[nodiscard]] int64_t FileSizeKb(std::string_view path);

// FileSizeKb / 1024 rounded to two decimals (halves away from zero), shortest form, "M".
[[nodiscard]] std::string FileSizeText(std::string_view path);
[[nodiscard]] std::string SizeTextOfKb(int64_t kilobytes);

// "mp3", "ape" or "flac" by the first of ".mp3", ".ape", ".flac" the name contains; empty when
// the file is no song.
[[nodiscard]] std::string SongTypeOfName(std::string_view name);

// The song file of a completed-list row: the full path it was listed from, and its shown name.
struct SongFile {
    std::string path;
    std::string name;
};

// The completed list's hidden column that holds each row's full path.
inline constexpr int kSongPathColumn = 5;

// The completed list: a view of the song files in the download folder. Each row remembers the
// file it was made from, so that a delete removes exactly that file, whatever the settings say
// by then. The rows are always those a full scan of the folder would give; only files added
// since the last full scan may come in another order (last).
class LocalLibrary {
public:
    // pump runs after each file while scanning, so that the window stays responsive.
    LocalLibrary(ListModel& list, std::function<void()> pump = {});

    // Rebuilds the list from the folder, putting the new rows in place at once; the selected
    // file stays selected when it is listed again. A scan asked for while one runs (from inside
    // pump) is done once the running one ends, instead of nesting.
    void ScanLocalLibrary(std::string_view folder);

    // A file the program has just put into the folder (a finished download): its row is added,
    // or brought up to date when the file was listed already. Nothing happens for a file that
    // is no song or lies elsewhere than directly in the folder of the last scan.
    void AddOrUpdateFile(std::string_view path);
    // Whether a full scan has filled the list yet.
    [[nodiscard]] bool Scanned() const { return scanned_; }

    // Whether the folder now holds other file names than the last scan found and the program
    // added since: a change made by something else, which only a full scan shows.
    [[nodiscard]] bool ChangedOutside() const;

    // The file of the selected row.
    [[nodiscard]] std::optional<SongFile> SelectedSong() const;

    // The question asked before deleting a song file.
    [[nodiscard]] static std::string DeleteQuestion(const SongFile& song);

    // Deletes the file at path and the row that shows it, if one still does. False when the file
    // cannot be deleted; the list then stays as it is.
    [[nodiscard]] bool DeleteSongFile(const std::string& path);

private:
    ListModel& list_;
    std::function<void()> pump_;
    bool scanning_ = false;
    bool rescanWanted_ = false;
    bool scanned_ = false;
    std::string folder_;           // of the last scan
    std::set<std::string> names_;  // every file of it, song or not, and the files added since
};

}  // namespace corvane
