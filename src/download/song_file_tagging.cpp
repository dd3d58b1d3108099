#include "download/song_file_tagging.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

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

// Audio kept after the tags in the part of the file that TagLib is given, so that it finds the
// first MPEG frames it checks.
constexpr uint64_t kAudioInHead = 65536;

// Reads length bytes at offset; false when the file is shorter.
bool ReadAt(std::ifstream& in, uint64_t offset, char* out, size_t length) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(out, static_cast<std::streamsize>(length)));
}

// The size of an ID3v2 tag at offset, 0 when there is none.
uint64_t Id3v2Size(std::ifstream& in, uint64_t offset) {
    std::array<unsigned char, 10> header{};
    if (!ReadAt(in, offset, reinterpret_cast<char*>(header.data()), header.size()) ||
        header[0] != 'I' || header[1] != 'D' || header[2] != '3') {
        return 0;
    }
    const uint64_t body = (header[6] & 0x7Fu) << 21 | (header[7] & 0x7Fu) << 14 |
                          (header[8] & 0x7Fu) << 7 | (header[9] & 0x7Fu);
    return 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0);
}

// How many bytes from the start of the song hold every tag written for its format, with some
// audio after them: up to the end of the ID3v2 tag (MP3) or of the metadata blocks (FLAC), and
// kAudioInHead more. TagLib tags a copy of only these, since it rewrites whatever follows the
// place where a tag grows; the rest of the file is then appended unchanged. The whole file for
// Monkey's Audio, whose APE tag is at its end, and when the layout cannot be followed.
uint64_t HeadBytes(std::ifstream& in, SongFormat format, uint64_t size) {
    uint64_t audioStart = Id3v2Size(in, 0);
    if (format == SongFormat::kFlac) {
        std::array<unsigned char, 4> block{};
        if (!ReadAt(in, audioStart, reinterpret_cast<char*>(block.data()), 4) ||
            std::string_view(reinterpret_cast<const char*>(block.data()), 4) != "fLaC") {
            return size;
        }
        audioStart += 4;
        for (bool last = false; !last;) {
            if (!ReadAt(in, audioStart, reinterpret_cast<char*>(block.data()), 4)) {
                return size;
            }
            last = (block[0] & 0x80) != 0;
            audioStart += 4 + (uint64_t{block[1]} << 16 | uint64_t{block[2]} << 8 | block[3]);
        }
    } else if (format != SongFormat::kMp3) {
        return size;
    }
    return std::min(size, audioStart + kAudioInHead);
}

// Appends bytes [from, to) of in to out.
bool CopyBytes(std::ifstream& in, uint64_t from, uint64_t to, std::ofstream& out) {
    std::vector<char> buffer(1 << 20);
    in.clear();
    in.seekg(static_cast<std::streamoff>(from));
    while (from < to) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - from));
        if (!in.read(buffer.data(), static_cast<std::streamsize>(length)) ||
            !out.write(buffer.data(), static_cast<std::streamsize>(length))) {
            return false;
        }
        from += length;
    }
    return static_cast<bool>(out.flush());
}

// The tagged copy: the head of the song tagged by TagLib, then the rest of the song as it is.
bool MakeTaggedCopy(const std::filesystem::path& file, const std::filesystem::path& copy,
                    SongFormat format, const SongTags& tags) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) {
        return false;
    }
    const uint64_t head = HeadBytes(in, format, size);
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        if (!out || !CopyBytes(in, 0, head, out)) {
            return false;
        }
    }
    if (!FillMissingTags(copy, format, tags)) {
        return false;
    }
    std::ofstream out(copy, std::ios::binary | std::ios::app);
    return out && CopyBytes(in, head, size, out);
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
    return TagSongFile(internalPath, tags, SongFormatOfName(internalPath));
}

TaggingResult TagSongFile(std::string_view internalPath, const SongTags& tags, SongFormat format) {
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
        MakeTaggedCopy(file, copy, format, tags) &&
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
