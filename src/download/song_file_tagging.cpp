#include "download/song_file_tagging.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "download/engine/partial_path.h"
#include "download/engine/task_file.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace corvane {
namespace {

// Puts the file's bytes on the disk before its rename is.
bool SyncFile(const std::filesystem::path& file) {
#ifdef _WIN32
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool synced = ::FlushFileBuffers(handle) != 0;
    ::CloseHandle(handle);
    return synced;
#else
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
#endif
}

}  // namespace

std::string TaggingCopyPath(std::string_view internalPath) {
    size_t nameStart = 0;
    for (size_t i = 0; i < internalPath.size(); i += GbCharacterLength(internalPath, i)) {
        if (internalPath[i] == '\\') {
            nameStart = i + 1;
        }
    }
    std::string folder(internalPath.substr(0, nameStart));
    const std::string incomplete = std::string(INCOMPLETE_FOLDER) + "\\";
    if (!folder.ends_with("\\" + incomplete) && folder != incomplete) {
        folder += incomplete;
    }
    return folder + std::string(internalPath.substr(nameStart)) + ".tagging";
}

TaggingResult TagSongFile(std::string_view internalPath, const SongTags& tags) {
    const SongFormat format = SongFormatOfName(internalPath);
    const std::filesystem::path file = NativePath(internalPath);
    if (format == SongFormat::kNone ||
        InspectSongFile(file, format, tags) != TagNeed::kFieldsMissing) {
        return TaggingResult::kUntouched;
    }
    const std::string copyPath = TaggingCopyPath(internalPath);
    const std::filesystem::path copy = NativePath(copyPath);
    std::error_code error;
    std::filesystem::create_directories(copy.parent_path(), error);
    const bool tagged =
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing,
                                   error) &&
        FillMissingTags(copy, format, tags) &&
        // Only a copy that reads back whole, with every field, may take the song's place.
        InspectSongFile(copy, format, tags) == TagNeed::kNothingMissing && SyncFile(copy) &&
        MoveFileOver(copyPath, internalPath);
    if (!tagged) {
        std::filesystem::remove(copy, error);
        return TaggingResult::kFailed;
    }
    return TaggingResult::kTagged;
}

}  // namespace corvane
