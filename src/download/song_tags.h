#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// The title, artist and album written into a downloaded song: the cells of the row it was
// downloaded from, as internal texts. An empty text writes no field.
struct SongTags {
    std::string title;
    std::string artist;
    std::string album;
};

// The tag kinds this program writes, by the song file's extension: ID3v2.3 with UTF-16 texts
// (TIT2, TPE1, TALB) for MP3, Vorbis comments (TITLE, ARTIST, ALBUM) for FLAC, APEv2 items
// (Title, Artist, Album) for Monkey's Audio.
enum class SongFormat { kNone, kMp3, kFlac, kApe };

// The format of a file name by its extension, without regard to case; kNone for other names.
[[nodiscard]] SongFormat SongFormatOfName(std::string_view name);

enum class TagNeed {
    kNotAudio,        // the file cannot be opened as its format, or holds no audio
    kNothingMissing,  // every field to write is there already
    kFieldsMissing,
};

// What the file at the native path needs, read as format; nothing is written.
[[nodiscard]] TagNeed InspectSongFile(const std::filesystem::path& file, SongFormat format,
                                      const SongTags& tags);

// Writes into the file, in place, every field of tags that it lacks; fields it has, with any
// text, are kept as they are. False when the file cannot be opened as its format or the write
// fails, in which case the file may be half written: callers work on a copy.
[[nodiscard]] bool FillMissingTags(const std::filesystem::path& file, SongFormat format,
                                   const SongTags& tags);

}  // namespace corvane
