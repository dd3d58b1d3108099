/*
 * Lists a folder's regular files and turns the song files among them into rows for a ListModel.
 * Each row holds a number, base name, size text, type, lyric mark and the full path, which sits in
 * the hidden kSongPathColumn. LocalLibrary remembers the last scanned folder_ and every name in it
 * (names_), so AddOrUpdateFile, DeleteSongFile and ChangedOutside can work without a new scan.
 * scanning_ and rescanWanted_ fold a scan, add or delete that arrives from inside pump_ into one
 * more pass of the running scan.
 */
#include "download/local_library.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "download/download_queue.h"
#include "platform/paths.h"

namespace corvane {

std::vector<std::string> ListFiles(std::string_view folder, bool withFolder) {
    std::vector<std::string> names;
    std::string prefix(folder);
    // The prefix always ends in one "\", so with withFolder each entry becomes folder + "\" +
    // name, even when the folder was given without one.
    if (!prefix.ends_with('\\')) {
        prefix += '\\';
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(NativePath(prefix), error);
    // An error on opening ends the loop before it starts, so a missing or unreadable folder gives
    // an empty list; an error while stepping ends it early with the names found so far.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
        // typeError is not checked: an entry whose type cannot be read fails is_regular_file and
        // is skipped.
        if (entries->is_directory(typeError) || !entries->is_regular_file(typeError)) {
            continue;
        }
        const std::string name = InternalPath(entries->path().filename());
        names.push_back(withFolder ? prefix + name : name);
    }
    return names;
}

std::string BaseName(std::string_view path) {
    const auto slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot of the last element counts: "a.b.mp3" gives "a.b", and a name without a
    // dot comes back whole.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

int64_t FileSizeKb(std::string_view path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(path), error);
    if (error) {
        return -1;
    }
    // Rounds up to whole KB: 0 bytes gives 0, 1 to 1024 bytes give 1, and 1025 bytes give 2.
    return static_cast<int64_t>((size + 1023) / 1024);
}

std::string SizeTextOfKb(int64_t kilobytes) {
    const double megabytes = static_cast<double>(kilobytes) / 1024.0;
    // For example, 1536 KB is 1.5 MB, printed as "1.50", trimmed to "1.5" and returned as "1.5M";
    // 2048 KB gives "2M".
    const double rounded = std::round(megabytes * 100.0) / 100.0;  // halves away from zero
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", rounded);
    std::string shortest(text);
    // Zeros are dropped only while they trail, so "10.00" becomes "10." and then "10", never "1".
    while (shortest.ends_with('0')) {
        shortest.pop_back();
    }
    if (shortest.ends_with('.')) {
        shortest.pop_back();
    }
    // The -1 of a missing file gives -1/1024, which rounds to "-0.00" and trims to "-0", so it
    // shows as "0M".
    if (shortest == "-0") {
        shortest = "0";
    }
    return shortest + "M";
}

std::string FileSizeText(std::string_view path) {
    return SizeTextOfKb(FileSizeKb(path));
}

std::string SongTypeOfName(std::string_view name) {
    // The extension may stand anywhere in the name, and the first match in the order mp3, ape,
    // flac wins: "x.mp3.flac" gives "mp3". The test is case-sensitive, so ".MP3" gives empty.
    for (const char* type : {"mp3", "ape", "flac"}) {
        if (name.find(std::string(".") + type) != std::string_view::npos) {
            return type;
        }
    }
    return {};
}

namespace {

// The path a row remembers: the folder as the settings give it, "\\" and the name (a folder
// that ends with "\\" gets a doubled one, which the file system accepts).
std::string SongPath(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// Only trailing backslashes are ignored; letter case and "/" against "\" still make two folders
// differ.
bool SameFolder(std::string_view a, std::string_view b) {
    while (a.ends_with('\\')) {
        a.remove_suffix(1);
    }
    while (b.ends_with('\\')) {
        b.remove_suffix(1);
    }
    return a == b;
}

// The row of one file of the folder, numbered number; nullopt for a file that is no song or is
// gone since it was listed.
std::optional<ListRow> SongRow(const std::string& folder, const std::string& name, int number) {
    const std::string type = SongTypeOfName(name);
    if (type.empty()) {
        return std::nullopt;
    }
    const std::string path = SongPath(folder, name);
    const int64_t kilobytes = FileSizeKb(path);
    // A file that vanished between listing and sizing gets no row.
    if (kilobytes < 0) {
        return std::nullopt;
    }
    const std::string base = BaseName(name);
    ListRow row;
    row.cells = {std::to_string(number),
                 base,
                 SizeTextOfKb(kilobytes),
                 type,
                 PathExists(folder + "\\" + base + ".lrc") ? "有歌词" : "无歌词",
                 path};
    return row;
}

}  // namespace

LocalLibrary::LocalLibrary(ListModel& list, std::function<void()> pump)
    : list_(list), pump_(std::move(pump)) {}

void LocalLibrary::ScanLocalLibrary(std::string_view folder) {
    // A call from inside pump_ only asks for one more pass of the outer loop, which rereads the
    // folder.
    if (scanning_) {
        rescanWanted_ = true;
        return;
    }
    scanning_ = true;
    // The selection is taken by path before the rows change, so it can be found again in the new
    // rows.
    const std::optional<SongFile> selected = SelectedSong();
    std::vector<ListRow> rows;
    int selectedRow = -1;
    // Rows are built locally and put in with a single ReplaceRows, so the list never shows a
    // half-done scan.
    do {
        rescanWanted_ = false;
        rows.clear();
        selectedRow = -1;
        folder_ = std::string(folder);
        names_.clear();
        for (std::string& name : ListFiles(folder_, false)) {
            if (pump_) {
                pump_();
            }
            // Numbers come from the rows made so far, so files that are not songs use up no
            // number.
            std::optional<ListRow> row = SongRow(folder_, name, static_cast<int>(rows.size()) + 1);
            if (row) {
                if (selected && selected->path == row->cells[kSongPathColumn]) {
                    selectedRow = static_cast<int>(rows.size());
                }
                rows.push_back(std::move(*row));
            }
            // Every listed name goes into names_, song or not, so ChangedOutside can compare it
            // with a full listing.
            names_.insert(std::move(name));
        }
    } while (rescanWanted_);
    // selectedRow stays -1 when the earlier selection's file is no longer listed.
    list_.ReplaceRows(std::move(rows), selectedRow);
    scanned_ = true;
    scanning_ = false;
}

void LocalLibrary::AddOrUpdateFile(std::string_view path) {
    if (scanning_) {
        // The running scan may have listed the folder before the file came.
        rescanWanted_ = true;
        return;
    }
    const auto slash = path.rfind('\\');
    // Only a file directly in the last scanned folder is taken; a path without "\" is ignored.
    if (slash == std::string_view::npos || !SameFolder(path.substr(0, slash), folder_)) {
        return;
    }
    std::string name(path.substr(slash + 1));
    const std::string songPath = SongPath(folder_, name);
    // The name is checked before it goes into names_, so a file that is not there is not counted
    // as known.
    if (!PathExists(songPath)) {
        return;  // not there after all: a full scan shows it when it comes
    }
    // Only a name the folder held already can have a row to bring up to date.
    if (!names_.insert(name).second) {
        for (int row = 0; row < list_.RowCount(); ++row) {
            if (list_.Row(row).cells[kSongPathColumn] != songPath) {
                continue;
            }
            if (const std::optional<ListRow> fresh = SongRow(folder_, name, row + 1)) {
                for (int column = 1; column < kSongPathColumn; ++column) {
                    (void)list_.SetCell(row, column, fresh->cells[static_cast<size_t>(column)]);
                }
            }
            return;
        }
    }
    // A new row is numbered after the last one and goes at the end; for a file that is not a song,
    // only names_ records it.
    if (std::optional<ListRow> row = SongRow(folder_, name, list_.RowCount() + 1)) {
        list_.AddRow(std::move(*row));
    }
}

bool LocalLibrary::ChangedOutside() const {
    if (folder_.empty()) {
        return false;
    }
    // The listing has no duplicate names, so equal counts plus every listed name being known means
    // both sets are equal.
    const std::vector<std::string> names = ListFiles(folder_, false);
    if (names.size() != names_.size()) {
        return true;
    }
    for (const std::string& name : names) {
        if (!names_.contains(name)) {
            return true;
        }
    }
    return false;
}

std::optional<SongFile> LocalLibrary::SelectedSong() const {
    const int row = list_.SelectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    // Column 1 is the base name the row shows.
    return SongFile{list_.Cell(row, kSongPathColumn), list_.Cell(row, 1)};
}

std::string LocalLibrary::DeleteQuestion(const SongFile& song) {
    return "确定从硬盘中删除歌曲 " + song.name + " 吗？";
}

bool LocalLibrary::DeleteSongFile(const std::string& path) {
    std::error_code error;
    // remove gives false when nothing was there, so a file already gone also counts as a failure
    // and the list stays unchanged.
    if (path.empty() || !std::filesystem::remove(NativePath(path), error) || error) {
        return false;
    }
    const auto slash = path.rfind('\\');
    if (slash != std::string::npos &&
        SameFolder(std::string_view(path).substr(0, slash), folder_)) {
        // Forgetting the name keeps this deletion from looking like an outside change to
        // ChangedOutside.
        names_.erase(path.substr(slash + 1));
    }
    for (int row = 0; row < list_.RowCount(); ++row) {
        if (list_.Cell(row, kSongPathColumn) == path) {
            list_.RemoveRow(row);
            // Only the first row with that path is removed; the rows after it are numbered again
            // to close the gap.
            DownloadQueue::RenumberRows(list_);
            break;
        }
    }
    if (scanning_) {
        // The running scan may have listed the file before it went.
        rescanWanted_ = true;
    }
    return true;
}

}  // namespace corvane
