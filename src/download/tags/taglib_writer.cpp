#include "download/tags/taglib_writer.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

// TagLib's side of song tagging, built as a module of its own that the program opens the first
// time it tags a song, so that TagLib is not loaded at every start.
namespace {

// The title, artist and album to write, as UTF-8; an empty text writes no field.
struct Utf8Tags {
    std::array<std::string_view, 3> values;
};

// One field by the names each tag kind gives it, and its place in Utf8Tags.
struct Field {
    const char* id3Frame;
    const char* vorbisName;
    const char* apeName;
    size_t index;
};
constexpr std::array<Field, 3> kFields = {{
    {"TIT2", "TITLE", "Title", 0},
    {"TPE1", "ARTIST", "Artist", 1},
    {"TALB", "ALBUM", "Album", 2},
}};

bool HasAudio(const TagLib::AudioProperties* properties) {
    return properties != nullptr && properties->sampleRate() > 0 && properties->channels() > 0;
}

// Visits the fields to write that the file lacks; returns how many there were.
template <typename Lacks, typename Write>
int EachMissingField(const Utf8Tags& tags, Lacks lacks, Write write) {
    int missing = 0;
    for (const Field& field : kFields) {
        const std::string_view value = tags.values[field.index];
        if (!value.empty() && lacks(field)) {
            ++missing;
            write(field, TagLib::String(std::string(value), TagLib::String::UTF8));
        }
    }
    return missing;
}

// An MPEG file must start its audio with a frame right after an ID3v2 tag at its start (or at
// its first byte): TagLib otherwise searches the whole file for something that looks like a
// frame and finds one in random bytes now and then.
bool Mp3StartsWithFrame(TagLib::MPEG::File& file) {
    long audioStart = 0;
    if (file.hasID3v2Tag()) {
        audioStart = static_cast<long>(file.ID3v2Tag()->header()->completeTagSize());
    }
    return file.firstFrameOffset() == audioStart;
}

int Mp3(const std::filesystem::path& path, const Utf8Tags& tags, bool write, bool& saved) {
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || !HasAudio(file.audioProperties()) || !Mp3StartsWithFrame(file)) {
        return -1;
    }
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    const int missing = EachMissingField(
        tags,
        [&](const Field& field) {
            const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[field.id3Frame];
            return std::none_of(frames.begin(), frames.end(), [](const TagLib::ID3v2::Frame* f) {
                return !f->toString().isEmpty();
            });
        },
        [&](const Field& field, const TagLib::String& value) {
            if (!write) {
                return;
            }
            tag->removeFrames(field.id3Frame);
            auto* frame =
                new TagLib::ID3v2::TextIdentificationFrame(field.id3Frame, TagLib::String::UTF16);
            frame->setText(value);
            tag->addFrame(frame);
        });
    if (write && missing > 0) {
        // Only the ID3v2 tag, as version 2.3; an ID3v1 or APE tag the file has stays untouched.
        saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                          TagLib::File::DoNotDuplicate);
    }
    return missing;
}

int Flac(const std::filesystem::path& path, const Utf8Tags& tags, bool write, bool& saved) {
    TagLib::FLAC::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || !HasAudio(file.audioProperties())) {
        return -1;
    }
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    const int missing = EachMissingField(
        tags,
        [&](const Field& field) {
            const auto& map = comment->fieldListMap();
            const auto found = map.find(field.vorbisName);
            return found == map.end() || found->second.toString("").isEmpty();
        },
        [&](const Field& field, const TagLib::String& value) {
            if (write) {
                comment->addField(field.vorbisName, value, true);
            }
        });
    if (write && missing > 0) {
        saved = file.save();
    }
    return missing;
}

int Ape(const std::filesystem::path& path, const Utf8Tags& tags, bool write, bool& saved) {
    TagLib::APE::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || !HasAudio(file.audioProperties())) {
        return -1;
    }
    TagLib::APE::Tag* tag = file.APETag(true);
    const int missing = EachMissingField(
        tags,
        [&](const Field& field) {
            // Item keys compare without regard to case; TagLib keeps them upper-cased.
            const auto& map = tag->itemListMap();
            const auto found = map.find(TagLib::String(field.apeName).upper());
            return found == map.end() || found->second.toString().isEmpty();
        },
        [&](const Field& field, const TagLib::String& value) {
            if (write) {
                tag->addValue(field.apeName, value, true);
            }
        });
    if (write && missing > 0) {
        saved = file.save();
    }
    return missing;
}

}  // namespace

extern "C" int CorvaneVisitSongTags(const char* utf8Path, int format, const char* title,
                                    const char* artist, const char* album, int write, int* saved) {
    const std::string_view pathText(utf8Path);
    const std::filesystem::path nativePath(std::u8string(pathText.begin(), pathText.end()));
    const Utf8Tags tags{{title, artist, album}};
    bool wasSaved = false;
    int missing = -1;
    switch (format) {
        case kTagFormatMp3:
            missing = Mp3(nativePath, tags, write != 0, wasSaved);
            break;
        case kTagFormatFlac:
            missing = Flac(nativePath, tags, write != 0, wasSaved);
            break;
        case kTagFormatApe:
            missing = Ape(nativePath, tags, write != 0, wasSaved);
            break;
        default:
            break;
    }
    *saved = wasSaved ? 1 : 0;
    return missing;
}
