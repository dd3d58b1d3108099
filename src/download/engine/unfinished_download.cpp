/*
 * Finds unfinished downloads by scanning a download folder's incomplete subfolder for control
 * files. Each one is parsed, and only those recorded for that same place whose partial still
 * exists are kept. ReadUnfinishedDownload gives nullopt for a file that cannot be read or parsed,
 * and fills writtenBytes through WrittenBytesOf from the record and BLOCK_SIZE.
 */
#include "download/engine/unfinished_download.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "download/engine/block_layout.h"
#include "download/engine/partial_path.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace corvane {

std::optional<UnfinishedDownload> ReadUnfinishedDownload(const std::string& controlPath) {
    const auto text = ReadWholeFile(NativePath(controlPath));
    if (!text) {
        return std::nullopt;
    }
    auto record = ParseControlRecord(*text);
    if (!record) {
        return std::nullopt;
    }
    UnfinishedDownload download;
    download.controlPath = controlPath;
    download.writtenBytes = WrittenBytesOf(*record, BLOCK_SIZE);
    download.record = std::move(*record);
    return download;
}

std::vector<UnfinishedDownload> FindUnfinishedDownloads(const std::string& downloadFolder) {
    std::vector<UnfinishedDownload> found;
    std::error_code error;
    const std::filesystem::path folder = NativePath(IncompleteFolderOf(downloadFolder));
    // With the error_code overloads, a missing folder or a failed step ends the scan quietly with
    // what was found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& file = it->path();
        if (file.extension() != std::string(CONTROL_SUFFIX) || !it->is_regular_file(error)) {
            continue;
        }
        RemoveStaleTemporaries(file);  // saves that a killed program left half made
        auto download = ReadUnfinishedDownload(InternalPath(file));
        if (!download) {
            continue;
        }
        // A record that names another place (a control file copied or moved here) is not this
        // folder's download.
        std::error_code ignored;
        // Compares the files themselves, not path spellings; when the comparison fails, the record
        // is skipped.
        if (!std::filesystem::equivalent(NativePath(ControlPathFor(download->record.finalPath)),
                                         file, ignored)) {
            continue;
        }
        // Only the control file is removed; there is no partial to remove.
        if (!PathExists(PartialPathFor(download->record.finalPath))) {
            std::filesystem::remove(file, ignored);
            continue;
        }
        found.push_back(std::move(*download));
    }
    // Sorting by final path makes the order independent of directory order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.record.finalPath < b.record.finalPath; });
    return found;
}

bool DiscardUnfinishedDownload(const UnfinishedDownload& download) {
    std::error_code error;
    // Both removes are tried even when the first fails; a file already gone is no error, so it
    // counts as removed.
    std::filesystem::remove(NativePath(PartialPathFor(download.record.finalPath)), error);
    const bool partialGone = !error;
    std::filesystem::remove(NativePath(download.controlPath), error);
    return partialGone && !error;
}

}  // namespace corvane
