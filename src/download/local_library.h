#pragma once

#include <cstdint>
#include <functional>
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

// The completed list: a view of the song files in the download folder.
class LocalLibrary {
public:
    // pump runs after each file while scanning, so that the window stays responsive.
    LocalLibrary(ListModel& list, std::function<void()> pump = {});

    // Clears the list and fills it from the folder. A scan asked for while one runs (from inside
    // pump) is done once the running one ends, instead of nesting.
    void ScanLocalLibrary(std::string_view folder);

    // The question asked before deleting the selected row's file; empty when no row is selected.
    [[nodiscard]] std::string DeleteQuestion() const;

    // Deletes the selected row's file (folder, "\", name, ".", type) and its row. False when
    // there is no selection or the file cannot be deleted; the row then stays.
    [[nodiscard]] bool DeleteSelectedFile(std::string_view folder);

private:
    ListModel& list_;
    std::function<void()> pump_;
    bool scanning_ = false;
    bool rescanWanted_ = false;
};

}  // namespace corvane
