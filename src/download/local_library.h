#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
// by then.
class LocalLibrary {
public:
    // pump runs after each file while scanning, so that the window stays responsive.
    LocalLibrary(ListModel& list, std::function<void()> pump = {});

    // Clears the list and fills it from the folder; the selected file stays selected when it is
    // listed again. A scan asked for while one runs (from inside pump) is done once the running
    // one ends, instead of nesting.
    void ScanLocalLibrary(std::string_view folder);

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
};

}  // namespace corvane
