/*
 * Tags songs through an outside module that is loaded once and called through one function, Visit.
 * With write off it only counts the fields the file lacks (InspectSongFile); with write on it also
 * fills them (FillMissingTags). SongFormatOfName picks the format from the extension. Tag texts go
 * to the module converted from GBK to UTF-8, and the path goes as UTF-8.
 */
#include "download/song_tags.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "download/tags/taglib_writer.h"
#include "platform/code_page.h"
#include "platform/program_modules.h"
#include "platform/shared_library.h"

namespace corvane {
namespace {

// TagLib works in a module of its own, opened the first time a song is tagged; nullptr when it
// cannot be opened, in which case no file is touched.
VisitSongTagsCall TaggingModule() {
    // The static is set up once, on first use; a module that fails to load stays nullptr for the
    // rest of the process, with no retry.
    static const VisitSongTagsCall visit = [] {
        SharedLibrary module(ProgramModuleFile(CORVANE_TAGS_MODULE).string());
        VisitSongTagsCall found = nullptr;
        (void)module.Find("CorvaneVisitSongTags", found);  // stays loaded for the process
        return found;
    }();
    return visit;
}

int FormatCode(SongFormat format) {
    switch (format) {
        case SongFormat::kMp3:
            return kTagFormatMp3;
        case SongFormat::kFlac:
            return kTagFormatFlac;
        case SongFormat::kApe:
            return kTagFormatApe;
        case SongFormat::kNone:
            break;
    }
    // kNone has no code and gives 0, though Visit never passes it.
    return 0;
}

// The number of missing fields, or -1 when the file is not audio of its format.
int Visit(const std::filesystem::path& path, SongFormat format, const SongTags& tags, bool write,
          bool& saved) {
    const VisitSongTagsCall visit = TaggingModule();
    if (visit == nullptr || format == SongFormat::kNone) {
        return -1;
    }
    const std::string title = GbkToUtf8(tags.title);
    const std::string artist = GbkToUtf8(tags.artist);
    const std::string album = GbkToUtf8(tags.album);
    const std::u8string pathText = path.u8string();
    const std::string utf8Path(pathText.begin(), pathText.end());
    int wasSaved = 0;
    // The write flag goes as 1 or 0; wasSaved tells whether the module saved the file.
    const int missing = visit(utf8Path.c_str(), FormatCode(format), title.c_str(), artist.c_str(),
                              album.c_str(), write ? 1 : 0, &wasSaved);
    saved = wasSaved != 0;
    return missing;
}

}  // namespace

SongFormat SongFormatOfName(std::string_view name) {
    // Only the last dot counts, so "a.mp3.flac" is FLAC; case is ignored, so ".MP3" is MP3; a name
    // without a dot is kNone.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return SongFormat::kNone;
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "mp3") {
        return SongFormat::kMp3;
    }
    if (extension == "flac") {
        return SongFormat::kFlac;
    }
    if (extension == "ape") {
        return SongFormat::kApe;
    }
    return SongFormat::kNone;
}

TagNeed InspectSongFile(const std::filesystem::path& file, SongFormat format,
                        const SongTags& tags) {
    bool saved = false;
    const int missing = Visit(file, format, tags, false, saved);
    return missing < 0    ? TagNeed::kNotAudio
           : missing == 0 ? TagNeed::kNothingMissing
                          : TagNeed::kFieldsMissing;
}

bool FillMissingTags(const std::filesystem::path& file, SongFormat format, const SongTags& tags) {
    bool saved = false;
    const int missing = Visit(file, format, tags, true, saved);
    // Success means nothing was missing, or fields were missing and the module reports a save; -1
    // (no module, or not audio) always fails.
    return missing == 0 || (missing > 0 && saved);
}

}  // namespace corvane
