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
    if (!prefix.ends_with('\\')) {
        prefix += '\\';
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(NativePath(prefix), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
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
    return static_cast<int64_t>((size + 1023) / 1024);
}

std::string SizeTextOfKb(int64_t kilobytes) {
    const double megabytes = static_cast<double>(kilobytes) / 1024.0;
    const double rounded = std::round(megabytes * 100.0) / 100.0;  // halves away from zero
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", rounded);
    std::string shortest(text);
    while (shortest.ends_with('0')) {
        shortest.pop_back();
    }
    if (shortest.ends_with('.')) {
        shortest.pop_back();
    }
    if (shortest == "-0") {
        shortest = "0";
    }
    return shortest + "M";
}

std::string FileSizeText(std::string_view path) {
    return SizeTextOfKb(FileSizeKb(path));
}

std::string SongTypeOfName(std::string_view name) {
    for (const char* type : {"mp3", "ape", "flac"}) {
        if (name.find(std::string(".") + type) != std::string_view::npos) {
            return type;
        }
    }
    return {};
}

LocalLibrary::LocalLibrary(ListModel& list, std::function<void()> pump)
    : list_(list), pump_(std::move(pump)) {}

void LocalLibrary::ScanLocalLibrary(std::string_view folder) {
    if (scanning_) {
        rescanWanted_ = true;
        return;
    }
    scanning_ = true;
    const std::optional<SongFile> selected = SelectedSong();
    do {
        rescanWanted_ = false;
        list_.Clear();
        const std::string folderText(folder);
        for (const std::string& name : ListFiles(folderText, false)) {
            if (pump_) {
                pump_();
            }
            const std::string type = SongTypeOfName(name);
            if (type.empty()) {
                continue;
            }
            const std::string path = folderText + "\\" + name;
            const int64_t kilobytes = FileSizeKb(path);
            if (kilobytes < 0) {
                continue;  // gone since it was listed
            }
            const std::string base = BaseName(name);
            ListRow row;
            row.cells = {std::to_string(list_.RowCount() + 1),
                         base,
                         SizeTextOfKb(kilobytes),
                         type,
                         PathExists(folderText + "\\" + base + ".lrc") ? "有歌词" : "无歌词",
                         path};
            const int added = list_.AddRow(std::move(row));
            if (selected && selected->path == path) {
                list_.SelectRow(added);
            }
        }
    } while (rescanWanted_);
    scanning_ = false;
}

std::optional<SongFile> LocalLibrary::SelectedSong() const {
    const int row = list_.SelectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    return SongFile{list_.Cell(row, kSongPathColumn), list_.Cell(row, 1)};
}

std::string LocalLibrary::DeleteQuestion(const SongFile& song) {
    return "确定从硬盘中删除歌曲 " + song.name + " 吗？";
}

bool LocalLibrary::DeleteSongFile(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::remove(NativePath(path), error) || error) {
        return false;
    }
    for (int row = 0; row < list_.RowCount(); ++row) {
        if (list_.Cell(row, kSongPathColumn) == path) {
            list_.RemoveRow(row);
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
