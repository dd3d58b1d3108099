#pragma once

#include <string>
#include <string_view>

#include "download/song_tags.h"

namespace corvane {

enum class TaggingResult {
    kTagged,     // the fields the file lacked are in it now
    kUntouched,  // not a song file, not audio of its format, or nothing was missing
    kFailed,     // TagLib could not write the tags; the file is as it was
};

// Fills in the tags that the song file at the internal path lacks, without a moment in which its
// name holds a half-written file: the tags go into a copy in the download folder's .incomplete
// folder, which is put on the disk and then renamed over the file. Whatever happens, the audio
// stays byte for byte and a file that cannot be tagged is left exactly as it was. Used on the
// whole download before or right after it takes its final name.
[[nodiscard]] TaggingResult TagSongFile(std::string_view internalPath, const SongTags& tags);
// The same for a file of the given format whatever its name says, such as a download's partial.
[[nodiscard]] TaggingResult TagSongFile(std::string_view internalPath, const SongTags& tags,
                                        SongFormat format);

// Where TagSongFile makes its copy of the file at the internal path: "<name>.tagging" in the
// .incomplete folder beside it, or beside it when it is in such a folder already.
[[nodiscard]] std::string TaggingCopyPath(std::string_view internalPath);

}  // namespace corvane
